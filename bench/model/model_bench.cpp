// Pipeline figures for the model core: PackAll, CalcNormals at 30 degrees and
// PackAll again on a generated mesh of about a million triangles (corners
// stored per triangle, as readers deliver them, so values repeat), then
// PackAll with the hash index beside PackAll with the linear search on about
// 100,000 triangles, and the reader-style bounded search (limit 10000).
//
// Usage: bench_model [triangles] [comparison triangles]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/point_search.h"

namespace {

// Wall-clock seconds (<chrono> does not build under the code page 932 options).
double Now() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double Seconds(double since) { return Now() - since; }

// Peak resident memory of this process in MiB, from the kernel's status file.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  return -1;
}

// A rolling height field of side x side quads, two triangles each, with
// every triangle holding its own copies of its corner positions and texture
// coordinates.
GonsA MakeMesh(int side) {
  Gons part;
  part.SetName("surface");
  const size_t triangles = size_t(side) * side * 2;
  part.vertices.reserve(triangles * 3);
  part.texCoords.reserve(triangles * 3);
  part.faces.reserve(triangles);
  auto point = [side](int x, int y) {
    double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07) + (((x / 40) + (y / 40)) % 2) * 0.5;
    return Vec3d(x * 0.1, y * 0.1, z);
  };
  auto corner = [&](int x, int y) {
    part.vertices.push_back(point(x, y));
    part.texCoords.push_back({double(x) / side, double(y) / side});
    int i = static_cast<int>(part.vertices.size()) - 1;
    return CornerIdx{i, -1, i};
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      part.faces.push_back({corner(x, y), corner(x + 1, y), corner(x + 1, y + 1)});
      part.faces.push_back({corner(x, y), corner(x + 1, y + 1), corner(x, y + 1)});
    }
  GonsA model;
  model.push_back(std::move(part));
  model.SetName("generated");
  return model;
}

size_t Triangles(const GonsA& model) {
  size_t n = 0;
  for (const Gons& g : model) n += g.faces.size();
  return n;
}

void Report(const char* what, size_t triangles, double seconds) {
  std::printf("  %-28s %8.3f s  %12.0f triangles/s\n", what, seconds, triangles / seconds);
}

struct PipelineTimes {
  double pack = 0, normals = 0, repack = 0;
  double Total() const { return pack + normals + repack; }
};

PipelineTimes RunPipeline(const GonsA& source, bool print) {
  PipelineTimes times;
  double t = Now();
  GonsA model = PackAll(source);
  times.pack = Seconds(t);
  t = Now();
  model = CalcNormals(model, 30);
  times.normals = Seconds(t);
  t = Now();
  model = PackAll(model);
  times.repack = Seconds(t);
  if (print)
    std::printf("  result: %zu vertices, %zu texture coordinates, %zu normals\n", model[0].vertices.size(),
                model[0].texCoords.size(), model[0].normals.size());
  return times;
}

template <class F>
double Fastest(int repeats, F run) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    double t = Now();
    run();
    best = std::min(best, Seconds(t));
  }
  return best;
}

}  // namespace

// Figures are the fastest of a few runs, since other work on the machine
// only ever slows a run down.
int main(int argc, char** argv) {
  const int side = static_cast<int>(std::sqrt((argc > 1 ? std::atof(argv[1]) : 1e6) / 2) + 0.5);
  const int smallSide = static_cast<int>(std::sqrt((argc > 2 ? std::atof(argv[2]) : 1e5) / 2) + 0.5);
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;

  const GonsA source = MakeMesh(side);
  const size_t triangles = Triangles(source);
  std::printf("pipeline on %zu triangles (%zu corner values), fastest of %d runs\n", triangles,
              source[0].vertices.size(), repeats);
  PipelineTimes best;
  for (int i = 0; i < repeats; ++i) {
    PipelineTimes run = RunPipeline(source, i == 0);
    if (i == 0 || run.Total() < best.Total()) best = run;
  }
  Report("PackAll", triangles, best.pack);
  Report("CalcNormals 30 degrees", triangles, best.normals);
  Report("PackAll (normals merged)", triangles, best.repack);
  Report("all three", triangles, best.Total());
  std::printf("  peak memory %.0f MiB (the generated mesh, its copies and the working lists)\n", PeakMiB());

  const GonsA small = MakeMesh(smallSide);
  const size_t smallTriangles = Triangles(small);
  std::printf("PackAll on %zu triangles, side by side\n", smallTriangles);
  GonsA indexed, linear;
  double indexedSeconds = Fastest(repeats, [&] { indexed = PackAll(small, PointSearch::Indexed); });
  Report("hash index", smallTriangles, indexedSeconds);
  double linearSeconds = Fastest(repeats, [&] { linear = PackAll(small, PointSearch::Linear); });
  Report("linear search", smallTriangles, linearSeconds);
  bool same = indexed[0].vertices == linear[0].vertices && indexed[0].texCoords == linear[0].texCoords &&
              indexed[0].faces == linear[0].faces;
  std::printf("  index %.1fx faster, results %s\n", linearSeconds / indexedSeconds, same ? "identical" : "DIFFER");

  // The STL reader's use: every corner position through the bounded search.
  const std::vector<Vec3d>& corners = small[0].vertices;
  std::printf("FindOrAppend with limit 10000 over %zu corner positions\n", corners.size());
  PointIndex<Vec3d> index;
  std::vector<Vec3d> list;
  long long sumIndexed = 0, sumLinear = 0;
  double boundedIndexed = Fastest(repeats, [&] {
    index = PointIndex<Vec3d>();
    index.Reserve(corners.size());
    sumIndexed = 0;
    for (const Vec3d& p : corners) sumIndexed += index.FindOrAppend(p, 10000);
  });
  double boundedLinear = Fastest(repeats, [&] {
    list.clear();
    sumLinear = 0;
    for (const Vec3d& p : corners) sumLinear += FindOrAppendPoint(list, p, 10000);
  });
  bool sameBounded = sumIndexed == sumLinear && index.Points() == list;
  std::printf("  hash index %.4f s, linear %.3f s, %.1fx, results %s (%zu points kept)\n", boundedIndexed,
              boundedLinear, boundedLinear / boundedIndexed, sameBounded ? "identical" : "DIFFER", list.size());
  return same && sameBounded ? 0 : 1;
}
