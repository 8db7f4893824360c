// What the conversion makes of a model read for it, as the readers' tests
// compare it: packed, normals at 30 degrees packed, OBJ text with fixed
// stamps and without the lines of the time it was written (so two
// conversions are the same to the byte).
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
  std::string out = scratch.Read("out.qmo");
  for (size_t time = out.find("#\t\tTime"); time != std::string::npos; time = out.find("#\t\tTime", time))
    out.erase(time, out.find('\n', time) - time);
  return out;
}

}  // namespace testsupport
