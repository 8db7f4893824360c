// What the conversion makes of a model read for it, as the readers' tests
// compare it: packed, normals at 30 degrees packed, OBJ text with fixed
// stamps (so two conversions are the same to the byte).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "meshpage/io/obj_writer.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "tests/support/scratch.h"

namespace testsupport {

inline std::string ConvertedObj(GonsA model, const Scratch& scratch) {
  model = PackAll(std::move(model));
  model = CalcPackedNormals(std::move(model), 30);
  const ObjStamps stamps{"2020/01/02 03:04:05", "obj_writer.cpp", "2020/01/02", "03:04:05", "meshpage"};
  EXPECT_TRUE(Export_OBJ(model, scratch.Join("out.qmo"), stamps));
  return scratch.Read("out.qmo");
}

}  // namespace testsupport
