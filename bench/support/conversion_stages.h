// The stages of a conversion after the reader, timed one by one as the driver
// runs them: the box, PackAll, CalcPackedNormals at 30 degrees, the faces
// made to draw as fans (CoverFacesByFans), Export_OBJ and the page. Each stage's time goes out as one line, with the peak memory
// after it; the caller adds the reading time it measured.
//
//   const double start = Now();
//   GonsA model = testsupport::ReadFile(STL_FileToGonsA, path);   // timed by the caller
//   const bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);
#pragma once
#include <cstdio>
#include <string>
#include <utility>

#include "bench/support/bench_clock.h"
#include "meshpage/io/obj_writer.h"
#include "meshpage/app/page_writer.h"
#include "meshpage/model/face_fans.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"

namespace bench {

inline void Stage(const char* what, double seconds) { std::printf("  %-30s %8.3f s\n", what, seconds); }

// Runs the stages on the model, prints the whole time since start and the
// result's first part; removes the written files. True when both were written.
inline bool RunConversionStages(GonsA model, const std::string& qmoPath, double start) {
  auto timed = [](const char* what, auto step) {
    const double t = Now();
    step();
    Stage(what, Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
  };
  bool written = false, paged = false;
  Box3d box;
  timed("GetBox (the read model's)", [&] { box = GetBox(model); });
  timed("PackAll", [&] { model = PackAll(std::move(model)); });
  timed("CalcPackedNormals 30 degrees", [&] { model = CalcPackedNormals(std::move(model), 30); });
  timed("CoverFacesByFans", [&] { model = CoverFacesByFans(std::move(model)); });
  timed("Export_OBJ (.qmo)", [&] { written = Export_OBJ(model, qmoPath); });
  timed("Export_HTML (page)", [&] { paged = Export_HTML(qmoPath, box); });
  std::printf("  %-30s %8.3f s%s\n", "whole conversion", Now() - start, written && paged ? "" : "  (write FAILED)");
  if (!model.empty()) {
    size_t vertices = 0, normals = 0, texCoords = 0, faces = 0;
    for (const auto& part : model) {
      vertices += part.vertices.size();
      normals += part.normals.size();
      texCoords += part.texCoords.size();
      faces += part.faces.size();
    }
    std::printf("  result: %zu parts, %zu vertices, %zu normals, %zu texture coordinates, %zu faces\n",
                model.size(), vertices, normals, texCoords, faces);
  }
  std::printf("  peak memory %.0f MiB\n", PeakMiB());
  std::remove(qmoPath.c_str());
  std::remove((qmoPath.substr(0, qmoPath.size() - 4) + ".html").c_str());
  return written && paged;
}

}  // namespace bench
