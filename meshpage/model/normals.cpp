#include "meshpage/model/normals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/progress.h"

namespace {

// What the crease test needs of one face.
struct FaceDirection {
  Vec3d unit;  // normalized face normal; zero stays zero
  DirectionClass codes;
};

// The face's unit normal: zero for a face without corners or area, and for
// one so large that the products overflow. Edges beyond about 1e77 give zero
// through Normalized already; beyond about 1e154 the cross products are
// infinities and the unit NaN, which the model text must never hold.
Vec3d FaceUnit(const Face& face, const std::vector<Vec3d>& vertices) {
  if (face.empty()) return Vec3d(0, 0, 0);
  const Vec3d unit = FaceNormal(face, vertices).Normalized();
  return unit.IsFinite() ? unit : Vec3d(0, 0, 0);
}

bool Smooths(const FaceDirection& f, const FaceDirection& g, double threshold) {
  const bool sameClass = f.codes.direction == g.codes.direction || f.codes.plane == g.codes.plane;
  return sameClass && f.unit.Dot(g.unit) >= threshold;
}

// The normals of the n corners at one vertex, given in corner order by their
// faces (a face with several corners there once per corner) and their
// faces' directions. The written calculation takes the corners in order
// over the whole part; for each corner k (face f) and each corner m at the
// same vertex (face g), when f and g smooth, it adds g's unit to k's sum and
// f's unit to m's sum, and where a face has several corners at the vertex it
// meets every pairing once per such corner. A sum still zero after its own
// corner's turn takes its face's unit. Only the corners at one vertex meet,
// so running these steps vertex by vertex adds the same terms in the same
// order. sums is working room.
void SmoothVertexAsWritten(const uint32_t* faces, size_t n, const FaceDirection* d, double threshold,
                           std::vector<Vec3d>& sums, Vec3d* normals) {
  sums.assign(n, Vec3d(0, 0, 0));
  for (size_t a = 0; a < n; ++a) {
    const FaceDirection& df = d[a];
    for (size_t e = 0; e < n;) {
      // The run of corners of e's face: consecutive, as faces come in order.
      size_t end = e + 1;
      while (end < n && faces[end] == faces[e]) ++end;
      const FaceDirection& dg = d[e];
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
  for (size_t a = 0; a < n; ++a) normals[a] = sums[a].Normalized();
}

// The same for the usual vertex: a few corners, each of another face. Then
// corner a's sum takes, in order: the units of the earlier corners b that
// smooth with it (added on b's turns), the units of all corners that smooth
// with it, its own twice (its own turn), and the units of the later ones
// (their turns). Each sum is built on its own, with the pairings tested once.
constexpr size_t kFewCorners = 16;

// Faces and vertices per block of the parallel passes, for long lists
// (BlockFor: shorter ones get smaller blocks).
constexpr size_t kBlock = 8192;

void SmoothVertex(const uint32_t* faces, size_t n, const FaceDirection* d, double threshold,
                  std::vector<Vec3d>& sums, Vec3d* normals) {
  bool distinctFaces = n <= kFewCorners;
  for (size_t a = 1; a < n && distinctFaces; ++a) distinctFaces = faces[a] != faces[a - 1];
  if (!distinctFaces) return SmoothVertexAsWritten(faces, n, d, threshold, sums, normals);

  bool smooth[kFewCorners][kFewCorners];  // symmetric, as the test is
  for (size_t a = 0; a < n; ++a)
    for (size_t e = a; e < n; ++e) smooth[a][e] = smooth[e][a] = Smooths(d[a], d[e], threshold);
  for (size_t a = 0; a < n; ++a) {
    Vec3d sum(0, 0, 0);
    for (size_t b = 0; b < a; ++b)
      if (smooth[b][a]) sum = sum + d[b].unit;
    for (size_t e = 0; e < n; ++e)
      if (smooth[a][e]) {
        sum = sum + d[e].unit;
        if (e == a) sum = sum + d[a].unit;
      }
    if (sum == Vec3d(0, 0, 0)) sum = d[a].unit;
    for (size_t b = a + 1; b < n; ++b)
      if (smooth[b][a]) sum = sum + d[b].unit;
    normals[a] = sum.Normalized();
  }
}

// Additions the written smoothing makes at the vertices begin..end: at each,
// its corner count times the sum of the squared runs of corners of one face
// (counting stops past the budget).
constexpr uint64_t kSmoothingBudget = uint64_t{1} << 27;

// The corners at each vertex by their faces, in corner order: the faces of
// vertex v are faces[start[v]] to faces[start[v + 1]]. The corners whose
// vertex is outside the vertex list gather at one more vertex after the last.
struct VertexFaces {
  std::vector<uint32_t> start;
  UnsetVector<uint32_t> faces;
};

uint64_t SmoothingWork(const VertexFaces& at, size_t begin, size_t end) {
  uint64_t work = 0;
  for (size_t v = begin; v < end; ++v) {
    const uint32_t first = at.start[v], last = at.start[v + 1];
    const uint64_t n = last - first;
    uint64_t squares = 0;
    for (uint32_t e = first; e < last;) {
      uint32_t runEnd = e + 1;
      while (runEnd < last && at.faces[runEnd] == at.faces[e]) ++runEnd;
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

// A vertex's corners mostly get a few distinct normals, so the vertex pass
// keeps each distinct one once, and the corners name their entry: a list of
// some normals per vertex in place of one normal per corner. Entries match
// to the bit (a NaN matches nothing), so every corner's own normal stays as
// calculated. The entries stand in the order of their first corners (a
// first pass marks those), as the pack takes them, in place.
struct NormalEntries {
  explicit NormalEntries(size_t corners) : firsts(corners) {}
  CornerMarks firsts;  // the corners (by serial number) that come first to their entry
  std::vector<Vec3d> values;
};

bool SameBits(const Vec3d& a, const Vec3d& b) { return a == b && std::memcmp(&a, &b, sizeof a) == 0; }

// A face of more corners than this finds its corner at a vertex through an
// index of its corners by vertex; a shorter one is searched from its start,
// which for a face of n corners met at n vertices would cost n * n steps.
constexpr size_t kLongFace = 64;

// The corners of each long face by their spots (vertex, or the spot of the
// corners outside the list) and then their places in the face.
using LongFaces = std::unordered_map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>>;

// Working room of one block of the vertex pass.
struct VertexRoom {
  std::vector<FaceDirection> directions;
  std::vector<Vec3d> sums, normals;
  std::vector<uint32_t> entryOf;  // each corner's entry among the vertex's own
  std::vector<uint32_t> placeOf;  // each entry's place in the list of all
};

// The entries of vertex v (the corners outside the vertex list when v is
// the vertex count): without fill, their first corners marked; with fill,
// their values written at their places and each corner's c.normal (its
// serial number until then) turned into its entry's place.
void VertexEntries(size_t v, const VertexFaces& at, const LongFaces& longFaces, FaceList& faces,
                   const UnsetVector<FaceDirection>& directions, double threshold, VertexRoom& room,
                   NormalEntries& entries, bool fill) {
  const uint32_t* corners = at.faces.data() + at.start[v];
  const size_t n = at.start[v + 1] - at.start[v];
  if (n == 0) return;
  const bool outside = v + 1 == at.start.size() - 1;
  room.normals.resize(n);
  if (outside) {
    for (size_t a = 0; a < n; ++a) room.normals[a] = directions[corners[a]].unit.Normalized();
  } else {
    room.directions.resize(n);
    for (size_t a = 0; a < n; ++a) room.directions[a] = directions[corners[a]];
    SmoothVertex(corners, n, room.directions.data(), threshold, room.sums, room.normals.data());
  }
  // Each value once; a vertex of many corners keeps one entry per corner
  // rather than search them all.
  room.entryOf.resize(n);
  size_t count = 0;
  for (size_t a = 0; a < n; ++a) {
    size_t e = count;
    if (n <= kFewCorners)
      for (size_t b = 0; b < a && e == count; ++b)
        if (SameBits(room.normals[a], room.normals[b])) e = room.entryOf[b];
    room.entryOf[a] = static_cast<uint32_t>(e);
    if (e == count) ++count;
  }
  room.placeOf.resize(count);
  const auto vertex = static_cast<int64_t>(v);
  auto atVertex = [&](int64_t i) { return outside ? i < 0 || i >= vertex : i == vertex; };
  size_t k = 0, made = 0, run = 0;
  for (size_t a = 0; a < n; ++a) {
    // The corner itself: the next one at the vertex in its face (the run-th
    // of the face's corners there).
    Face& face = faces[corners[a]];
    if (a == 0 || corners[a] != corners[a - 1]) k = 0, run = 0;
    if (face.size() > kLongFace) {
      const auto& byVertex = longFaces.at(corners[a]);
      const auto first = std::lower_bound(byVertex.begin(), byVertex.end(), std::pair<uint32_t, uint32_t>(v, 0));
      k = first[run++].second;
    } else {
      while (!atVertex(face[k].vertex)) ++k;
    }
    CornerIdx& c = face[k++];
    const uint32_t e = room.entryOf[a];
    if (e == made) {
      ++made;
      const auto serial = static_cast<uint32_t>(c.normal);
      if (!fill) {
        entries.firsts.Mark(serial);
        continue;
      }
      room.placeOf[e] = entries.firsts.Place(serial);
      entries.values[room.placeOf[e]] = room.normals[a];
    }
    if (fill) c.normal = static_cast<int32_t>(room.placeOf[e]);
  }
}

// The threshold of the smoothing: the crease angle plus 0.1 degree.
double SmoothingThreshold(uint16_t creaseDegrees) {
  return std::cos(creaseDegrees * kRadPerDeg + 0.0017453292519943296);
}

bool Flat(uint16_t creaseDegrees) { return creaseDegrees == 0 || creaseDegrees >= 180; }

// What the smoothing of a part came to.
enum class Smoothed { kEntries, kTooManyPairings };

// The smooth normals of a part with faces and vertices, without a meter or a
// message, so that it may run on any thread: the entries of each vertex in
// the order of their first corners, each corner's normal index naming its
// entry; with perCorner, each corner's own normal, numbered in corner order.
// A part whose pairings exceed the budget keeps nothing (its corners' normal
// indices are spoilt: the flat normals set them all again). steps: the faces
// with corners, the steps of each of the meter's two passes.
Smoothed SmoothEntries(Gons& part, double threshold, bool perCorner, std::vector<Vec3d>& normalsOut,
                       size_t& steps) {
  FaceList& faces = part.faces;
  const std::vector<Vec3d>& vertices = part.vertices;
  const size_t faceCount = faces.size(), vertexCount = vertices.size();
  auto valid = [vertexCount](int32_t v) { return v >= 0 && static_cast<size_t>(v) < vertexCount; };
  const size_t faceBlock = BlockFor(faceCount, kBlock);
  steps = 0;
  // Face pass, on several threads in blocks of faces: corner serial numbers
  // (each block counts on from the corners of the blocks before it), kept in
  // the corners' normal index for now, the number of corners at each vertex
  // (those outside the list at one more) and the face directions.
  const size_t blockCount = (faceCount + faceBlock - 1) / faceBlock;
  std::vector<uint64_t> blockSerial(blockCount + 1, 0), blockFaces(blockCount, 0);
  ParallelFor(faceCount, faceBlock, [&](size_t begin, size_t end) {
    uint64_t corners = 0, withCorners = 0;
    for (size_t f = begin; f < end; ++f) {
      corners += faces[f].size();
      withCorners += !faces[f].empty();
    }
    blockSerial[begin / faceBlock + 1] = corners;
    blockFaces[begin / faceBlock] = withCorners;
  });
  for (size_t b = 0; b < blockCount; ++b) {
    blockSerial[b + 1] += blockSerial[b];
    steps += blockFaces[b];
  }
  const size_t serials = static_cast<size_t>(blockSerial[blockCount]);

  const size_t spots = vertexCount + 1;  // the vertices, and the corners outside
  UnsetVector<FaceDirection> directions(faceCount);
  VertexFaces at;
  at.start.assign(spots + 1, 0);
  auto spotOf = [&](int32_t v) { return valid(v) ? static_cast<size_t>(v) : vertexCount; };
  ParallelFor(faceCount, faceBlock, [&](size_t begin, size_t end) {
    auto serial = static_cast<int32_t>(blockSerial[begin / faceBlock]);
    for (size_t f = begin; f < end; ++f) {
      for (CornerIdx& c : faces[f]) {
        c.normal = serial++;
        std::atomic_ref<uint32_t>(at.start[spotOf(c.vertex) + 1]).fetch_add(1, std::memory_order_relaxed);
      }
      directions[f].unit = FaceUnit(faces[f], vertices);
      directions[f].codes = ClassifyDirection(directions[f].unit);
    }
  });
  for (size_t v = 0; v < spots; ++v) at.start[v + 1] += at.start[v];

  // The faces at each vertex, on several threads: placed in any order, then
  // each vertex's own put in order.
  at.faces.resize(serials);
  {
    std::vector<uint32_t> fill(at.start.begin(), at.start.end() - 1);
    ParallelFor(faceCount, faceBlock, [&](size_t begin, size_t end) {
      for (size_t f = begin; f < end; ++f)
        for (const CornerIdx& c : faces[f]) {
          const uint32_t slot = std::atomic_ref<uint32_t>(fill[spotOf(c.vertex)]).fetch_add(1, std::memory_order_relaxed);
          at.faces[slot] = static_cast<uint32_t>(f);
        }
    });
  }
  const size_t spotBlock = BlockFor(spots, kBlock);
  const size_t spotBlocks = (spots + spotBlock - 1) / spotBlock;
  std::vector<uint64_t> blockWork(spotBlocks, 0);
  ParallelFor(spots, spotBlock, [&](size_t begin, size_t end) {
    for (size_t v = begin; v < end; ++v) std::sort(at.faces.begin() + at.start[v], at.faces.begin() + at.start[v + 1]);
    blockWork[begin / spotBlock] = SmoothingWork(at, begin, std::min(end, vertexCount));
  });
  uint64_t work = 0;
  for (uint64_t w : blockWork) work += w;

  if (work > kSmoothingBudget) return Smoothed::kTooManyPairings;

  LongFaces longFaces;
  for (size_t f = 0; f < faceCount; ++f) {
    if (faces[f].size() <= kLongFace) continue;
    auto& byVertex = longFaces[static_cast<uint32_t>(f)];
    byVertex.reserve(faces[f].size());
    for (uint32_t k = 0; k < faces[f].size(); ++k)
      byVertex.emplace_back(static_cast<uint32_t>(spotOf(faces[f][k].vertex)), k);
    std::sort(byVertex.begin(), byVertex.end());
  }

  // Vertex pass, on several threads, twice: the first corners of the
  // entries marked, then the entries themselves written at their places.
  // Each vertex sets the normal indices of its own corners only.
  NormalEntries entries(serials);
  ParallelFor(spots, spotBlock, [&](size_t begin, size_t end) {
    VertexRoom room;
    for (size_t v = begin; v < end; ++v)
      VertexEntries(v, at, longFaces, faces, directions, threshold, room, entries, false);
  });
  entries.values.resize(entries.firsts.Count());
  ParallelFor(spots, spotBlock, [&](size_t begin, size_t end) {
    VertexRoom room;
    for (size_t v = begin; v < end; ++v)
      VertexEntries(v, at, longFaces, faces, directions, threshold, room, entries, true);
  });
  // The working lists go before the pack.
  std::vector<uint32_t>().swap(at.start);
  UnsetVector<FaceDirection>().swap(directions);
  UnsetVector<uint32_t>().swap(at.faces);
  if (!perCorner) {
    normalsOut = std::move(entries.values);
    return Smoothed::kEntries;
  }
  // Each corner its own normal again, numbered in corner order.
  std::vector<Vec3d> normals(serials);
  ParallelFor(faceCount, faceBlock, [&](size_t begin, size_t end) {
    auto serial = static_cast<int32_t>(blockSerial[begin / faceBlock]);
    for (size_t f = begin; f < end; ++f)
      for (CornerIdx& c : faces[f]) {
        normals[serial] = entries.values[c.normal];
        c.normal = serial++;
      }
  });
  normalsOut = std::move(normals);
  return Smoothed::kEntries;
}

// The steps of the meter of the smooth normals, shown after the work.
void ShowSmoothSteps(size_t faceCount, size_t steps) {
  ModelMeter meter("CalcNormal ...", static_cast<int>(2 * faceCount));
  for (size_t f = 0; f < 2 * steps; ++f) meter.Step();
}

// CalcNormal; with pack, the normals are then packed as PackNormals packs
// them, without a list of every corner's normal.
bool CalcNormalAs(Gons& part, uint16_t creaseDegrees, bool pack) {
  if (part.faces.empty() || part.vertices.empty()) {
    if (pack) PackNormals(part);
    return false;
  }
  FaceList& faces = part.faces;
  const std::vector<Vec3d>& vertices = part.vertices;
  const size_t faceCount = faces.size();

  // One normal per face: each corner names its face's. On several threads,
  // each block of faces on its own.
  auto flatNormals = [&](ModelMeter& meter) {
    std::vector<Vec3d> normals(faceCount);
    ParallelFor(faceCount, BlockFor(faceCount, kBlock), [&](size_t begin, size_t end) {
      for (size_t f = begin; f < end; ++f) {
        normals[f] = FaceUnit(faces[f], vertices);
        for (CornerIdx& c : faces[f]) c.normal = static_cast<int32_t>(f);
      }
    });
    meter.Close();
    part.normals = std::move(normals);
    if (pack) PackNormals(part);
  };
  if (Flat(creaseDegrees)) {
    ModelMeter meter("CalcNormal ...", static_cast<int>(2 * faceCount));
    for (size_t f = 0; f < faceCount; ++f)
      if (!faces[f].empty()) {
        meter.Step();
        meter.Step();
      }
    flatNormals(meter);
    return true;
  }

  std::vector<Vec3d> normals;
  size_t steps = 0;
  if (SmoothEntries(part, SmoothingThreshold(creaseDegrees), !pack, normals, steps) == Smoothed::kTooManyPairings) {
    // The written smoothing meets every pair of corners at a vertex once per
    // corner of their faces there: a face that repeats one vertex n times
    // costs n^3 additions. A part (hostile or broken) whose pairings would
    // exceed the budget gets the flat result instead of running for hours.
    ModelMeter meter("CalcNormal ...", static_cast<int>(2 * faceCount));
    for (size_t f = 0; f < steps; ++f) meter.Step();
    DumpLine(TX("CalcNormal   too many corner pairings at one vertex: flat normals"));
    flatNormals(meter);
    return true;
  }
  ShowSmoothSteps(faceCount, steps);
  if (pack)
    PackOrderedNormals(part, std::move(normals));
  else
    part.normals = std::move(normals);
  return true;
}

}  // namespace

bool CalcNormal(Gons& part, uint16_t creaseDegrees) { return CalcNormalAs(part, creaseDegrees, false); }

GonsA CalcNormals(GonsA model, uint16_t creaseDegrees) {
  for (Gons& part : model) CalcNormal(part, creaseDegrees);
  return model;
}

GonsA CalcPackedNormals(GonsA model, uint16_t creaseDegrees) {
  if (Flat(creaseDegrees)) {
    for (Gons& part : model) CalcNormalAs(part, creaseDegrees, true);
    return model;
  }
  // The parts on several threads, a few ahead of the one whose meters and
  // message are shown, in order, on this thread: a model of many parts keeps
  // the threads as busy as one part of all their faces. A part of no face or
  // no vertex, or too many pairings, takes the written road there.
  const double threshold = SmoothingThreshold(creaseDegrees);
  struct Made {
    bool smoothed = false;
    size_t steps = 0;
  };
  const size_t ahead = 2 * static_cast<size_t>(WorkerThreads());
  std::vector<Made> made(ahead);
  ParallelInOrder(
      model.size(), ahead,
      [&](size_t i) {
        Gons& part = model[i];
        Made& m = made[i % ahead];
        m = Made();
        if (part.faces.empty() || part.vertices.empty()) return;
        std::vector<Vec3d> entries;
        if (SmoothEntries(part, threshold, false, entries, m.steps) != Smoothed::kEntries) return;
        PackOrderedNormalsQuietly(part, std::move(entries));
        m.smoothed = true;
      },
      [&](size_t i) {
        Gons& part = model[i];
        const Made& m = made[i % ahead];
        if (!m.smoothed) {
          CalcNormalAs(part, creaseDegrees, true);
          return;
        }
        ShowSmoothSteps(part.faces.size(), m.steps);
        ShowPackSteps(part);
      });
  return model;
}
