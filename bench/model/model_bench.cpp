// Pipeline figures for the model core on a generated mesh of about a million
// triangles (a rolling height field):
// - the reader's step: triangle corners and facet normals through
//   PointIndex::FindOrAppend with limit 10000, as the STL reader does;
// - PackAll, CalcNormals at 30 degrees and PackAllNormals (the conversion
//   makes the last two in one step), on the reader-style model and on a model with every corner stored
//   per triangle (values repeat, texture coordinates too), and beside them
//   the conversion's check that every corner names values of its part and
//   every face has three corners or more (CornersNameTheirEntries: all a
//   clean model costs the step that leaves out faces naming no vertex or of
//   fewer corners);
// - PackAll with the hash index beside the tests' PackAllLinear on
//   about 100,000 triangles, and the bounded search against the linear one.
// Each result is summed into a digest, so two builds can be compared for
// bit-equal results.
//
// Usage: bench_model [triangles] [comparison triangles] [repeats]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bench/support/bench_clock.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/point_search.h"
#include "tests/support/meshpage/pack_reference.h"
#include "tests/support/meshpage/point_search_reference.h"

namespace {

using bench::Now;
using bench::PeakMiB;

double Seconds(double since) { return Now() - since; }

// FNV-1a over raw bytes: equal digests mean bit-equal results.
struct Digest {
  uint64_t h = 0xCBF29CE484222325ull;
  void Add(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  }
  template <class List>
  void AddList(const List& list) {
    const size_t n = list.size();
    Add(&n, sizeof n);
    if (n) Add(list.data(), n * sizeof(list[0]));
  }
};

uint64_t DigestOf(const GonsA& model) {
  Digest d;
  for (const Gons& g : model) {
    d.AddList(g.vertices);
    d.AddList(g.normals);
    d.AddList(g.texCoords);
    for (const Face& f : g.faces) d.AddList(f);
    for (const Polyline& l : g.lines) d.AddList(l);
  }
  return d.h;
}

Vec3d FieldPoint(int x, int y) {
  double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07) + (((x / 40) + (y / 40)) % 2) * 0.5;
  return Vec3d(x * 0.1, y * 0.1, z);
}

// Rounded to float, as a binary STL stores it.
Vec3d AsFloat(const Vec3d& p) { return {double(float(p.x)), double(float(p.y)), double(float(p.z))}; }

// side x side quads, two triangles each, with every triangle holding its own
// copies of its corner positions and texture coordinates.
GonsA MakeMesh(int side) {
  Gons part;
  part.SetName("surface");
  const size_t triangles = size_t(side) * side * 2;
  part.vertices.reserve(triangles * 3);
  part.texCoords.reserve(triangles * 3);
  part.faces.reserve(triangles);
  auto corner = [&](int x, int y) {
    part.vertices.push_back(FieldPoint(x, y));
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

// The same field as the STL reader builds it: float corners and facet
// normals, each looked up with limit 10000, one normal per facet.
struct Facet {
  Vec3d normal, a, b, c;
};

std::vector<Facet> MakeFacets(int side) {
  std::vector<Facet> facets;
  facets.reserve(size_t(side) * side * 2);
  auto facet = [&](const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    facets.push_back({AsFloat((b - a).Cross(c - a).Normalized()), AsFloat(a), AsFloat(b), AsFloat(c)});
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      facet(FieldPoint(x, y), FieldPoint(x + 1, y), FieldPoint(x + 1, y + 1));
      facet(FieldPoint(x, y), FieldPoint(x + 1, y + 1), FieldPoint(x, y + 1));
    }
  return facets;
}

GonsA ReadLikeStl(const std::vector<Facet>& facets) {
  constexpr uint32_t kLimit = 10000;
  PointIndex<Vec3d> vertices, normals;
  vertices.Reserve(facets.size());
  normals.Reserve(facets.size());
  Gons part;
  part.faces.reserve(facets.size());
  for (const Facet& f : facets) {
    const int32_t n = normals.FindOrAppend(f.normal, kLimit);
    const int32_t a = vertices.FindOrAppend(f.a, kLimit);
    const int32_t b = vertices.FindOrAppend(f.b, kLimit);
    const int32_t c = vertices.FindOrAppend(f.c, kLimit);
    part.faces.push_back(Face{{a, n, -1}, {b, n, -1}, {c, n, -1}});
  }
  part.vertices = vertices.Release();
  part.normals = normals.Release();
  GonsA model;
  model.push_back(std::move(part));
  return model;
}

size_t Triangles(const GonsA& model) {
  size_t n = 0;
  for (const Gons& g : model) n += g.faces.size();
  return n;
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

void Report(const char* what, size_t triangles, double seconds) {
  std::printf("  %-28s %8.3f s  %12.0f triangles/s\n", what, seconds, triangles / seconds);
}

struct PipelineTimes {
  double pack = 0, normals = 0, repack = 0;
  double Total() const { return pack + normals + repack; }
};

// The conversion's three steps on a copy of source, each handing its model
// on; the copy itself is not timed.
PipelineTimes RunPipeline(const GonsA& source, uint64_t& digest) {
  PipelineTimes times;
  GonsA model = source;
  double t = Now();
  model = PackAll(std::move(model));
  times.pack = Seconds(t);
  t = Now();
  model = CalcNormals(std::move(model), 30);
  times.normals = Seconds(t);
  t = Now();
  model = PackAllNormals(std::move(model));
  times.repack = Seconds(t);
  digest = DigestOf(model);
  return times;
}

void ReportPipeline(const char* what, const GonsA& source, int repeats) {
  const size_t triangles = Triangles(source);
  std::printf("%s: %zu triangles, %zu vertices, %zu normals, %zu texture coordinates; fastest of %d runs\n", what,
              triangles, source[0].vertices.size(), source[0].normals.size(), source[0].texCoords.size(), repeats);
  PipelineTimes best;
  uint64_t digest = 0;
  for (int i = 0; i < repeats; ++i) {
    uint64_t d = 0;
    PipelineTimes run = RunPipeline(source, d);
    if (i > 0 && d != digest) std::printf("  RESULTS DIFFER BETWEEN RUNS\n");
    digest = d;
    if (i == 0 || run.Total() < best.Total()) best = run;
  }
  Report("PackAll", triangles, best.pack);
  Report("CalcNormals 30 degrees", triangles, best.normals);
  Report("PackAllNormals", triangles, best.repack);
  Report("all three", triangles, best.Total());
  bool named = true;
  const double check = Fastest(repeats, [&] {
    for (const Gons& part : source) named = CornersNameTheirEntries(part, 3) && named;
  });
  Report(named ? "corner check" : "corner check (NOT NAMED)", triangles, check);
  std::printf("  result digest %016llx\n", static_cast<unsigned long long>(digest));
}

}  // namespace

// Figures are the fastest of a few runs, since other work on the machine
// only ever slows a run down.
int main(int argc, char** argv) {
  const int side = static_cast<int>(std::sqrt((argc > 1 ? std::atof(argv[1]) : 1e6) / 2) + 0.5);
  const int smallSide = static_cast<int>(std::sqrt((argc > 2 ? std::atof(argv[2]) : 1e5) / 2) + 0.5);
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;

  GonsA read;
  {
    const std::vector<Facet> facets = MakeFacets(side);
    std::printf("reader's search on %zu facets, fastest of %d runs\n", facets.size(), repeats);
    const double seconds = Fastest(repeats, [&] { read = ReadLikeStl(facets); });
    Report("with the faces", facets.size(), seconds);
    long long sum = 0;
    const double searchSeconds = Fastest(repeats, [&] {
      PointIndex<Vec3d> vertices, normals;
      vertices.Reserve(facets.size());
      normals.Reserve(facets.size());
      for (const Facet& f : facets)
        sum += normals.FindOrAppend(f.normal, 10000) + vertices.FindOrAppend(f.a, 10000) +
               vertices.FindOrAppend(f.b, 10000) + vertices.FindOrAppend(f.c, 10000);
    });
    Report("the searches alone", facets.size(), searchSeconds);
    std::printf("  result digest %016llx\n", static_cast<unsigned long long>(DigestOf(read)));
  }
  std::printf("  peak memory %.0f MiB\n", PeakMiB());
  ReportPipeline("pipeline on the reader's model", read, repeats);
  std::printf("  peak memory %.0f MiB\n", PeakMiB());
  read = GonsA();
  {
    const GonsA source = MakeMesh(side);
    ReportPipeline("pipeline on per-triangle corners", source, repeats);
  }
  std::printf("  peak memory %.0f MiB (the generated meshes, a copy and the working lists)\n", PeakMiB());

  const GonsA small = MakeMesh(smallSide);
  const size_t smallTriangles = Triangles(small);
  std::printf("PackAll on %zu triangles, side by side\n", smallTriangles);
  GonsA indexed, linear;
  double indexedSeconds = Fastest(repeats, [&] { indexed = PackAll(small); });
  Report("hash index", smallTriangles, indexedSeconds);
  double linearSeconds = Fastest(repeats, [&] { linear = PackAllLinear(small); });
  Report("linear search", smallTriangles, linearSeconds);
  bool same = DigestOf(indexed) == DigestOf(linear);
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
