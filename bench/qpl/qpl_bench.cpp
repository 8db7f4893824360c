// Figures for a whole qpl conversion: generated qpl files whose surfaces
// tessellate to about a million triangles are read (records, B-spline
// evaluation, grid tessellation, parts), packed, given normals at 30
// degrees, packed again and written as ".qmo" OBJ text with the page. Each
// stage is timed once; peak memory is the process's maximum resident size.
//
// Two files: many bicubic patches on a wavy field (4 x 4 control points,
// clamped knots, 36 quads each, every quad off its plane: 144 triangles), as
// a modeller writes a trimmed body; and one bicubic surface of side x side
// control points on the same field (a grid of the same size). Their curves
// go along: one cubic curve per patch row.
//
// Usage: bench_qpl [triangles] [folder for the files]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "bench/support/bench_clock.h"
#include "meshpage/app/page_writer.h"
#include "meshpage/io/obj_writer.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/readers_text/qpl.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;

double Field(double x, double y) { return 0.8 * std::sin(x * 0.9) * std::cos(y * 0.7) + 0.05 * x; }

void PutPoint(std::FILE* f, double x, double y) { std::fprintf(f, "%.6f,%.6f,%.6f\n", x, y, Field(x, y)); }

// side x side patches of 4 x 4 control points.
size_t WritePatches(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fprintf(f, "# generated patches\n");
  for (int py = 0; py < side; ++py) {
    std::fprintf(f, "M,3,3\nT,0 0 0 0 1 1 1 1,0 0 0 0 1 1 1 1\n");
    for (int px = 0; px < side; ++px) {
      std::fprintf(f, "C,4,4\n");
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) PutPoint(f, px * 3 + c, py * 3 + r);
    }
    // A curve along the row's lower edge.
    std::fprintf(f, "M,3,0\nT,0 0 0 0 1 1 1 1\n");
    for (int c = 0; c < 4; ++c) PutPoint(f, c * side, py * 3);
  }
  std::fclose(f);
  return size_t(side) * side * 144;
}

// One surface of side x side control points: side x side grid points.
size_t WriteSurface(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fprintf(f, "M,3,3\nT,");
  for (int pass = 0; pass < 2; ++pass) {
    for (int j = 0; j < side + 4; ++j) std::fprintf(f, "%d ", std::clamp(j - 3, 0, side - 3));
    std::fprintf(f, pass == 0 ? "," : "\n");
  }
  std::fprintf(f, "C,%d,%d\n", side, side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) PutPoint(f, c * 0.3, r * 0.3);
  std::fclose(f);
  return size_t(side - 1) * (side - 1) * 4;
}

void Stage(const char* what, double seconds) {
  std::printf("  %-30s %8.3f s   peak %5.0f MiB\n", what, seconds, PeakMiB());
}

size_t Triangles(const GonsA& model) {
  size_t n = 0;
  for (const Gons& part : model)
    for (const Face& f : part.faces) n += f.size() >= 3 ? f.size() - 2 : 0;
  return n;
}

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

bool Convert(const std::string& qplPath, const std::string& qmoPath) {
  // The reader's halves, then the entry as the driver calls it.
  double t = Now();
  {
    ModelSource source(qplPath);
    const std::vector<BSP> records = qpl_To_BSP(source);
    Stage("  qpl_To_BSP (records)", Now() - t);
    t = Now();
    size_t faces = 0;
    for (const BSP& r : records) faces += BSP_ToPLF(r).size();
    Stage("  BSP_ToPLF (tessellation)", Now() - t);
    std::printf("    %zu records, %zu elements\n", records.size(), faces);
  }
  const double start = Now();
  t = Now();
  GonsA model = testsupport::ReadFile(QPL_FileToGonsA, qplPath);
  Stage("read (QPL_FileToGonsA)", Now() - t);
  if (model.empty()) return false;
  size_t vertices = 0;
  for (const Gons& part : model) vertices += part.vertices.size();
  std::printf("    %zu parts, %zu triangles, %zu vertices after reading\n", model.size(), Triangles(model), vertices);
  t = Now();
  model = PackAll(std::move(model));
  Stage("PackAll", Now() - t);
  t = Now();
  model = CalcNormals(std::move(model), 30);
  Stage("CalcNormals 30 degrees", Now() - t);
  t = Now();
  model = PackAll(std::move(model));
  Stage("PackAll (normals merged)", Now() - t);
  t = Now();
  const bool written = Export_OBJ(model, qmoPath);
  Stage("Export_OBJ (.qmo)", Now() - t);
  t = Now();
  const bool paged = Export_HTML(qmoPath, GetBox(model));
  Stage("Export_HTML (page)", Now() - t);
  std::printf("  %-30s %8.3f s%s\n", "whole conversion", Now() - start, written && paged ? "" : "  (write FAILED)");
  std::remove(qmoPath.c_str());
  std::remove((qmoPath.substr(0, qmoPath.size() - 4) + ".html").c_str());
  return written && paged;
}

}  // namespace

int main(int argc, char** argv) {
  const double wanted = argc > 1 ? std::atof(argv[1]) : 1e6;
  const std::string folder = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TARNWELL_COMMON_DOCUMENTS", folder.c_str(), 1);
  bool ok = true;

  const std::string patches = folder + "/bench_qpl_patches.qpl";
  const int patchSide = static_cast<int>(std::sqrt(wanted / 144) + 0.5);
  const size_t patchTriangles = WritePatches(patches, patchSide);
  std::printf("%d x %d bicubic patches: %zu triangles from %.1f MB\n", patchSide, patchSide, patchTriangles,
              FileSize(patches) / 1e6);
  ok = Convert(patches, folder + "/bench_qpl_patches.qmo") && ok;
  std::remove(patches.c_str());

  const std::string surface = folder + "/bench_qpl_surface.qpl";
  const int side = static_cast<int>(std::sqrt(wanted / 4) + 1.5);
  const size_t surfaceTriangles = WriteSurface(surface, side);
  std::printf("one bicubic surface of %d x %d control points: %zu triangles from %.1f MB\n", side, side,
              surfaceTriangles, FileSize(surface) / 1e6);
  ok = Convert(surface, folder + "/bench_qpl_surface.qmo") && ok;
  std::remove(surface.c_str());
  return ok ? 0 : 1;
}
