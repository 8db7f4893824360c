#include "meshpage/model/normals.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/progress.h"

namespace {

// What the crease test needs of one face, computed once per face.
struct FaceDirection {
  Vec3d unit;  // normalized face normal; zero stays zero
  DirectionClass codes;
};

// A corner at a vertex: its serial number (its normal's index) and its face.
struct VertexCorner {
  int32_t serial;
  uint32_t face;
};

[[gnu::always_inline]] inline Vec3d FaceNormal(const Face& face, const std::vector<Vec3d>& vertices) {
  Vec3d p0 = PointAt(vertices, face[0].vertex);
  Vec3d sum(0, 0, 0);
  Vec3d previous = p0 - p0;
  for (size_t k = 1; k < face.size(); ++k) {
    Vec3d current = PointAt(vertices, face[k].vertex) - p0;
    sum = sum + previous.Cross(current);
    previous = current;
  }
  return sum;
}

// The face's unit normal: zero for a face without area, and for one so large
// that the products overflow. Edges beyond about 1e77 give zero through
// Normalized already; beyond about 1e154 the cross products are infinities
// and the unit NaN, which the model text must never hold.
Vec3d FaceUnit(const Face& face, const std::vector<Vec3d>& vertices) {
  const Vec3d unit = FaceNormal(face, vertices).Normalized();
  return unit.IsFinite() ? unit : Vec3d(0, 0, 0);
}

bool Smooths(const FaceDirection& f, const FaceDirection& g, double threshold) {
  const bool sameClass = f.codes.direction == g.codes.direction || f.codes.plane == g.codes.plane;
  return sameClass && f.unit.Dot(g.unit) >= threshold;
}

// The normals of the corners at one vertex, given in serial order. The
// written calculation takes the corners in serial order over the whole
// part; for each corner k (face f) and each corner m at the same vertex
// (face g), when f and g smooth, it adds g's unit to k's sum and f's unit to
// m's sum, and where a face has several corners at the vertex it meets every
// pairing once per such corner. A sum still zero after its own corner's turn
// takes its face's unit. Only the corners at one vertex meet, so running
// these steps vertex by vertex adds the same terms in the same order.
// sums is working room.
void SmoothVertexAsWritten(const VertexCorner* corners, size_t n, const UnsetVector<FaceDirection>& directions,
                           double threshold, std::vector<Vec3d>& sums, Vec3d* normals) {
  sums.assign(n, Vec3d(0, 0, 0));
  for (size_t a = 0; a < n; ++a) {
    const FaceDirection& df = directions[corners[a].face];
    for (size_t e = 0; e < n;) {
      // The run of corners of e's face: consecutive, as faces come in order.
      size_t end = e + 1;
      while (end < n && corners[end].face == corners[e].face) ++end;
      const FaceDirection& dg = directions[corners[e].face];
      if (Smooths(df, dg, threshold)) {
        for (size_t repeat = e; repeat < end; ++repeat)
          for (size_t m = e; m < end; ++m) {
            sums[a] = sums[a] + dg.unit;
            sums[m] = sums[m] + df.unit;
          }
      }
      e = end;
    }
    if (sums[a] == Vec3d(0, 0, 0)) sums[a] = df.unit;
  }
  for (size_t a = 0; a < n; ++a) normals[corners[a].serial] = sums[a].Normalized();
}

// The same for the usual vertex: a few corners, each of another face. Then
// corner a's sum takes, in order: the units of the earlier corners b that
// smooth with it (added on b's turns), the units of all corners that smooth
// with it, its own twice (its own turn), and the units of the later ones
// (their turns). Each sum is built on its own, with the pairings tested once.
constexpr size_t kFewCorners = 16;

// Faces and vertices per block of the parallel passes.
constexpr size_t kBlock = 8192;

void SmoothVertex(const VertexCorner* corners, size_t n, const UnsetVector<FaceDirection>& directions,
                  double threshold, std::vector<Vec3d>& sums, Vec3d* normals) {
  bool distinctFaces = n <= kFewCorners;
  for (size_t a = 1; a < n && distinctFaces; ++a) distinctFaces = corners[a].face != corners[a - 1].face;
  if (!distinctFaces) return SmoothVertexAsWritten(corners, n, directions, threshold, sums, normals);

  const FaceDirection* d[kFewCorners];
  for (size_t a = 0; a < n; ++a) d[a] = &directions[corners[a].face];
  bool smooth[kFewCorners][kFewCorners];  // symmetric, as the test is
  for (size_t a = 0; a < n; ++a)
    for (size_t e = a; e < n; ++e) smooth[a][e] = smooth[e][a] = Smooths(*d[a], *d[e], threshold);
  for (size_t a = 0; a < n; ++a) {
    Vec3d sum(0, 0, 0);
    for (size_t b = 0; b < a; ++b)
      if (smooth[b][a]) sum = sum + d[b]->unit;
    for (size_t e = 0; e < n; ++e)
      if (smooth[a][e]) {
        sum = sum + d[e]->unit;
        if (e == a) sum = sum + d[a]->unit;
      }
    if (sum == Vec3d(0, 0, 0)) sum = d[a]->unit;
    for (size_t b = a + 1; b < n; ++b)
      if (smooth[b][a]) sum = sum + d[b]->unit;
    normals[corners[a].serial] = sum.Normalized();
  }
}

// Additions the written smoothing makes at the vertices begin..end: at each,
// its corner count times the sum of the squared runs of corners of one face
// (counting stops past the budget).
constexpr uint64_t kSmoothingBudget = uint64_t{1} << 27;

uint64_t SmoothingWork(const UnsetVector<VertexCorner>& corners, const std::vector<uint32_t>& start, size_t begin,
                       size_t end) {
  uint64_t work = 0;
  for (size_t v = begin; v < end; ++v) {
    const uint64_t n = start[v + 1] - start[v];
    uint64_t squares = 0;
    for (uint32_t e = start[v]; e < start[v + 1];) {
      uint32_t runEnd = e + 1;
      while (runEnd < start[v + 1] && corners[runEnd].face == corners[e].face) ++runEnd;
      squares += uint64_t{runEnd - e} * (runEnd - e);
      if (squares > kSmoothingBudget) return kSmoothingBudget + 1;
      e = runEnd;
    }
    // Saturating: a vertex of millions of corners would wrap the product.
    if (squares != 0 && n > kSmoothingBudget / squares) return kSmoothingBudget + 1;
    work += n * squares;
    if (work > kSmoothingBudget) return work;
  }
  return work;
}

// CalcNormal; with pack, the normals are then packed as PackNormals packs
// them, the smooth ones without a list of every corner's normal in the part.
bool CalcNormalAs(Gons& part, uint16_t creaseDegrees, bool pack) {
  if (part.faces.empty() || part.vertices.empty()) {
    if (pack) PackNormals(part);
    return false;
  }
  const bool flat = creaseDegrees == 0 || creaseDegrees >= 180;
  const double threshold = std::cos(creaseDegrees * kRadPerDeg + 0.0017453292519943296);

  FaceList& faces = part.faces;
  const std::vector<Vec3d>& vertices = part.vertices;
  const size_t faceCount = faces.size(), vertexCount = vertices.size();
  auto valid = [vertexCount](int32_t v) { return v >= 0 && static_cast<size_t>(v) < vertexCount; };

  ModelMeter meter("CalcNormal ...", static_cast<int>(2 * faceCount));
  size_t stepsLeft = 0;  // second-pass steps: one per face with corners

  if (flat) {
    std::vector<Vec3d> normals(faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
      if (faces[f].empty()) continue;
      normals[f] = FaceUnit(faces[f], vertices);
      meter.Step();
    }
    for (size_t f = 0; f < faceCount; ++f) {
      if (faces[f].empty()) continue;
      for (CornerIdx& c : faces[f]) c.normal = static_cast<int32_t>(f);
      meter.Step();
    }
    meter.Close();
    part.normals = std::move(normals);
    if (pack) PackNormals(part);
    return true;
  }

  // Face pass, on several threads in blocks of faces: corner serial numbers
  // (each block counts on from the corners of the blocks before it), the
  // number of corners at each vertex, and the face directions.
  const size_t blockCount = (faceCount + kBlock - 1) / kBlock;
  std::vector<uint64_t> blockSerial(blockCount + 1, 0), blockFaces(blockCount, 0);
  ParallelFor(faceCount, kBlock, [&](size_t begin, size_t end) {
    uint64_t corners = 0, withCorners = 0;
    for (size_t f = begin; f < end; ++f) {
      corners += faces[f].size();
      withCorners += !faces[f].empty();
    }
    blockSerial[begin / kBlock + 1] = corners;
    blockFaces[begin / kBlock] = withCorners;
  });
  for (size_t b = 0; b < blockCount; ++b) {
    blockSerial[b + 1] += blockSerial[b];
    stepsLeft += blockFaces[b];
  }
  const size_t serials = static_cast<size_t>(blockSerial[blockCount]);

  UnsetVector<FaceDirection> directions(faceCount);
  std::vector<uint32_t> vertexStart(vertexCount + 1, 0);
  ParallelFor(faceCount, kBlock, [&](size_t begin, size_t end) {
    auto serial = static_cast<int32_t>(blockSerial[begin / kBlock]);
    for (size_t f = begin; f < end; ++f) {
      Face& face = faces[f];
      if (face.empty()) {
        directions[f] = FaceDirection{};
        continue;
      }
      for (CornerIdx& c : face) {
        c.normal = serial++;
        if (valid(c.vertex)) std::atomic_ref<uint32_t>(vertexStart[c.vertex + 1]).fetch_add(1, std::memory_order_relaxed);
      }
      directions[f].unit = FaceUnit(face, vertices);
      directions[f].codes = ClassifyDirection(directions[f].unit);
    }
  });
  for (size_t f = 0; f < stepsLeft; ++f) meter.Step();
  for (size_t v = 0; v < vertexCount; ++v) vertexStart[v + 1] += vertexStart[v];

  // The corners at each vertex, on several threads: placed in any order, then
  // each vertex's own put in serial order. A corner outside the vertex list
  // takes its face's unit.
  // Each corner's normal: the part's list, or a working list to be packed.
  std::vector<Vec3d> partNormals;
  UnsetVector<Vec3d> working;
  if (pack)
    working.resize(serials);
  else
    partNormals.resize(serials);
  Vec3d* const normals = pack ? working.data() : partNormals.data();
  UnsetVector<VertexCorner> vertexCorners(vertexStart[vertexCount]);
  {
    std::vector<uint32_t> fill(vertexStart.begin(), vertexStart.end() - 1);
    ParallelFor(faceCount, kBlock, [&](size_t begin, size_t end) {
      for (size_t f = begin; f < end; ++f)
        for (const CornerIdx& c : faces[f]) {
          if (valid(c.vertex)) {
            const uint32_t slot = std::atomic_ref<uint32_t>(fill[c.vertex]).fetch_add(1, std::memory_order_relaxed);
            vertexCorners[slot] = {c.normal, static_cast<uint32_t>(f)};
          } else {
            normals[c.normal] = directions[f].unit.Normalized();
          }
        }
    });
  }
  const size_t vertexBlocks = (vertexCount + kBlock - 1) / kBlock;
  std::vector<uint64_t> blockWork(vertexBlocks, 0);
  ParallelFor(vertexCount, kBlock, [&](size_t begin, size_t end) {
    for (size_t v = begin; v < end; ++v)
      std::sort(vertexCorners.begin() + vertexStart[v], vertexCorners.begin() + vertexStart[v + 1],
                [](const VertexCorner& a, const VertexCorner& b) { return a.serial < b.serial; });
    blockWork[begin / kBlock] = SmoothingWork(vertexCorners, vertexStart, begin, end);
  });
  uint64_t work = 0;
  for (uint64_t w : blockWork) work += w;

  // The written smoothing meets every pair of corners at a vertex once per
  // corner of their faces there: a face that repeats one vertex n times costs
  // n^3 additions. A part (hostile or broken) whose pairings would exceed the
  // budget gets the flat result instead of running for hours.
  if (work > kSmoothingBudget) {
    DumpLine(TX("CalcNormal   too many corner pairings at one vertex: flat normals"));
    for (size_t f = 0; f < faceCount; ++f)
      for (CornerIdx& c : faces[f]) c.normal = static_cast<int32_t>(f);
    std::vector<Vec3d> flatNormals(faceCount);
    for (size_t f = 0; f < faceCount; ++f) flatNormals[f] = directions[f].unit;
    meter.Close();
    part.normals = std::move(flatNormals);
    if (pack) PackNormals(part);
    return true;
  }

  // Vertex pass, on several threads: each vertex sets the normals of its own
  // corners only.
  ParallelFor(vertexCount, kBlock, [&](size_t begin, size_t end) {
    std::vector<Vec3d> sums;
    for (size_t v = begin; v < end; ++v)
      SmoothVertex(vertexCorners.data() + vertexStart[v], vertexStart[v + 1] - vertexStart[v], directions,
                   threshold, sums, normals);
  });
  for (size_t f = 0; f < stepsLeft; ++f) meter.Step();
  meter.Close();
  if (!pack) {
    part.normals = std::move(partNormals);
    return true;
  }
  // The working lists go before the packing's own are made.
  UnsetVector<FaceDirection>().swap(directions);
  UnsetVector<VertexCorner>().swap(vertexCorners);
  std::vector<uint32_t>().swap(vertexStart);
  PackCornerNormals(part, working);
  return true;
}

}  // namespace

bool CalcNormal(Gons& part, uint16_t creaseDegrees) { return CalcNormalAs(part, creaseDegrees, false); }

GonsA CalcNormals(GonsA model, uint16_t creaseDegrees) {
  for (Gons& part : model) CalcNormal(part, creaseDegrees);
  return model;
}

GonsA CalcPackedNormals(GonsA model, uint16_t creaseDegrees) {
  for (Gons& part : model) CalcNormalAs(part, creaseDegrees, true);
  return model;
}
