// Figures for a whole STL conversion: a generated binary STL of about a
// million triangles (a rolling height field, so corners repeat as in real
// meshes) is read, packed, given normals at 30 degrees, packed again and
// written as ".qmo" OBJ text. Each stage is timed once; peak memory is the
// process's maximum resident size. The temp and documents folders point into
// the bench folder, so the page's template and work files land there too.
//
// Then the same facets are converted as the program converts them (the
// normals redone) twice in turn: in one colour, and with words that alternate
// between two colours from facet to facet (two parts): the second must take
// at most twice the first's time.
//
// Usage: bench_stl [triangles] [folder for the files]
#include <algorithm>
#include <utility>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/support/bench_args.h"
#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/readers_text/stl.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;
using bench::Stage;

void PutFloat(std::vector<uint8_t>& out, double v) {
  const float f = static_cast<float>(v);
  uint8_t b[4];
  std::memcpy(b, &f, 4);
  out.insert(out.end(), b, b + 4);
}

void PutVec(std::vector<uint8_t>& out, const Vec3d& v) {
  PutFloat(out, v.x);
  PutFloat(out, v.y);
  PutFloat(out, v.z);
}

// side x side quads, two triangles each, written row by row; facet k has
// the attribute word words(k).
template <class Words>
size_t WriteStl(const std::string& path, int side, Words words) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const uint32_t count = static_cast<uint32_t>(side) * side * 2;
  std::vector<uint8_t> row(80, 0);
  const char title[] = "generated height field";
  std::memcpy(row.data(), title, sizeof title - 1);
  for (int i = 0; i < 4; ++i) row.push_back(static_cast<uint8_t>(count >> (8 * i)));
  auto point = [](int x, int y) {
    double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07) + (((x / 40) + (y / 40)) % 2) * 0.5;
    return Vec3d(x * 0.1, y * 0.1, z);
  };
  uint32_t k = 0;
  auto facet = [&](const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    PutVec(row, (b - a).Cross(c - a).Normalized());
    PutVec(row, a);
    PutVec(row, b);
    PutVec(row, c);
    const uint16_t word = words(k++);
    row.push_back(static_cast<uint8_t>(word & 0xFF));
    row.push_back(static_cast<uint8_t>(word >> 8));
  };
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      facet(point(x, y), point(x + 1, y), point(x + 1, y + 1));
      facet(point(x, y), point(x + 1, y + 1), point(x, y + 1));
    }
    std::fwrite(row.data(), 1, row.size(), f);
    row.clear();
  }
  std::fclose(f);
  return count;
}

// The same field as ASCII text, for the reading figure only.
size_t WriteAsciiStl(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  auto point = [](int x, int y) {
    double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07);
    return Vec3d(x * 0.1, y * 0.1, z);
  };
  auto facet = [&](const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    const Vec3d n = (b - a).Cross(c - a).Normalized();
    std::fprintf(f, "  facet normal %e %e %e\n    outer loop\n", n.x, n.y, n.z);
    for (const Vec3d& p : {a, b, c}) std::fprintf(f, "      vertex %e %e %e\n", p.x, p.y, p.z);
    std::fprintf(f, "    endloop\n  endfacet\n");
  };
  std::fprintf(f, "solid field\n");
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      facet(point(x, y), point(x + 1, y), point(x + 1, y + 1));
      facet(point(x, y), point(x + 1, y + 1), point(x, y + 1));
    }
  std::fprintf(f, "endsolid field\n");
  std::fclose(f);
  return size_t(side) * side * 2;
}

// The whole conversion of the file as the program runs it, in seconds.
double ConvertAsTheProgram(const std::string& stlPath, const std::string& qmoPath) {
  const double start = Now();
  GonsA model = testsupport::ReadFile(STL_FileToGonsA, stlPath, {.normalsRedone = true});
  std::printf("    %zu parts read\n", model.size());
  if (!bench::RunConversionStages(std::move(model), qmoPath, start)) return -1;
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ModelArgs args(argc, argv);
  const int side = args.side;
  const std::string stlPath = args.Path("bench_stl_input.stl");
  const std::string qmoPath = args.Path("bench_stl_output.qmo");

  const size_t triangles = WriteStl(stlPath, side, [](uint32_t) { return uint16_t{0}; });
  if (triangles == 0) {
    std::fprintf(stderr, "cannot write %s\n", stlPath.c_str());
    return 1;
  }
  std::printf("binary STL of %zu triangles (%.1f MB), peak before reading %.0f MiB\n", triangles,
              (84 + 50.0 * triangles) / 1e6, PeakMiB());

  // The reader's two halves, then the entry as the driver calls it.
  double t = Now();
  {
    ModelSource source(stlPath);
    StlSolid solid = ReadSTL(source);
    Stage("  ReadSTL", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
    t = Now();
    GonsA parts = STL_ToGonsA(solid);
    Stage("  STL_ToGonsA", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
  }
  const double start = Now();
  t = Now();
  GonsA model = testsupport::ReadFile(STL_FileToGonsA, stlPath);
  Stage("read (STL_FileToGonsA)", Now() - t);
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return 1;
  }
  std::printf("    %zu parts, %zu vertices, %zu normals after reading\n", model.size(), model[0].vertices.size(),
              model[0].normals.size());
  bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);
  std::remove(stlPath.c_str());

  // One colour against two in turn, each converted twice, alternately; the
  // better time of each.
  const std::string oneColour = args.Path("bench_stl_one_colour.stl"), turns = args.Path("bench_stl_turns.stl");
  WriteStl(oneColour, side, [](uint32_t) { return uint16_t{0x801F}; });
  WriteStl(turns, side, [](uint32_t k) { return uint16_t(k % 2 ? 0xFC00 : 0x801F); });
  double best[2] = {1e30, 1e30};
  for (int round = 0; round < 2; ++round) {
    for (int which = 0; which < 2; ++which) {
      std::printf("%s, round %d:\n", which ? "words alternating between two colours" : "one colour", round + 1);
      const double seconds = ConvertAsTheProgram(which ? turns : oneColour, qmoPath);
      ok = ok && seconds >= 0;
      best[which] = std::min(best[which], seconds);
    }
  }
  std::remove(oneColour.c_str());
  std::remove(turns.c_str());
  std::printf("whole conversion, normals redone: one colour %.3f s, alternating words %.3f s (%.2f times)\n",
              best[0], best[1], best[1] / best[0]);

  // ASCII reading on a fifth of the triangles.
  const std::string asciiPath = args.Path("bench_stl_ascii.stl");
  const int asciiSide = static_cast<int>(std::sqrt(args.triangles / 10) + 0.5);
  const size_t asciiTriangles = WriteAsciiStl(asciiPath, asciiSide);
  t = Now();
  ModelSource asciiSource(asciiPath);
  const StlSolid ascii = ReadSTL(asciiSource);
  std::printf("ASCII STL of %zu triangles: ReadSTL %.3f s, %zu facets\n", asciiTriangles, Now() - t,
              ascii.facets.size());
  std::remove(asciiPath.c_str());
  return ok ? 0 : 1;
}
