/*
 * Checks the model geometry functions on Gons parts and GonsA models: bounding box, packing of the
 * vertex, normal and texture lists, rotation, scaling, appending and unique part names. Pack is
 * mostly judged against PackLinear. Equality goes through ExpectSameGeometry, including across 1,
 * 2 and 8 worker threads set with SetWorkerThreads. That setting is shared state, so every test
 * here that changes it sets it back to 0 before it ends. PackAllNormals and PackOrderedNormals are
 * checked to give what a whole pack gives on parts whose other lists are packed already.
 */
#include "meshpage/model/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

#include "lib/text/strings.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/meshpage/pack_reference.h"
#include "tests/support/recording_meters.h"

namespace {

// A part with vertices only; its faces, normals and other lists are empty.
Gons PartWithVertices(std::vector<Vec3d> vertices) {
  Gons g;
  g.vertices = std::move(vertices);
  return g;
}

// ---- GetBox ----

TEST(ModelBoxTest, NoPartsGivesZeroBox) {
  // An empty model gives an all-zero box rather than an inverted one.
  Box3d box = GetBox(GonsA());
  EXPECT_EQ(box.min, Vec3d(0, 0, 0));
  EXPECT_EQ(box.max, Vec3d(0, 0, 0));
}

TEST(ModelBoxTest, PartsWithoutVerticesDoNotPullTheBoxToTheOrigin) {
  GonsA model;
  model.push_back(Gons());
  model.push_back(PartWithVertices({{5, 1, 1}, {10, 2, 2}}));
  model.push_back(Gons());
  model.push_back(PartWithVertices({{7, -3, 4}}));
  Box3d box = GetBox(model);
  // Empty parts are skipped, so min.x is 5 and not 0. Each axis takes its own extremes over both
  // parts: y from -3 to 2, z from 1 to 4.
  EXPECT_EQ(box.min, Vec3d(5, -3, 1));
  EXPECT_EQ(box.max, Vec3d(10, 2, 4));
  GonsA empty;
  empty.push_back(Gons());
  // Only empty parts give the same zero box as no parts.
  EXPECT_EQ(GetBox(empty).max, Vec3d(0, 0, 0));
}

TEST(ModelBoxTest, ValuesThatAreNotFiniteDoNotJoin) {
  const double inf = std::numeric_limits<double>::infinity();
  GonsA model;
  model.push_back(PartWithVertices({{inf, NAN, -inf}}));
  // 1e308 * 10 overflows to infinity. Non-finite values are dropped coordinate by coordinate: the
  // second vertex still gives x 4 and z 5, but its y is dropped, so max.y stays 2.
  model.push_back(PartWithVertices({{1, 2, 3}, {4, 1e308 * 10, 5}}));
  Box3d box = GetBox(model);
  EXPECT_EQ(box.min, Vec3d(1, 2, 3));
  EXPECT_EQ(box.max, Vec3d(4, 2, 5));
  GonsA broken;
  broken.push_back(PartWithVertices({{NAN, 0, 0}}));
  broken.push_back(PartWithVertices({{NAN, 1, 1}}));
  box = GetBox(broken);
  // With no finite x anywhere, the box's x is NaN and not zero, while y and z still come from the
  // finite values.
  EXPECT_TRUE(std::isnan(box.min.x) && std::isnan(box.max.x));
  EXPECT_EQ(box.max.y, 1);
  EXPECT_EQ(box.max.z, 1);
}

// ---- Pack ----

TEST(PackTest, MergesEqualValuesInFirstReferenceOrder) {
  Gons g;
  // Only vertex 5 {0,0,0} is named first, so it becomes entry 0. Vertex 3 merges into 1, -0.0 at 4
  // merges into 0.0, and the unnamed {9,9,9} is dropped.
  g.vertices = {{9, 9, 9}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-0.0, 0, 0}, {0, 0, 0}};
  g.faces = {{{5, -1, -1}, {1, -1, -1}, {2, -1, -1}}, {{3, -1, -1}, {2, -1, -1}, {4, -1, -1}}};
  g.SetName("kept");
  EXPECT_TRUE(Pack(g));
  EXPECT_EQ(g.vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(g.faces, (FaceList{{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}, {{1, -1, -1}, {2, -1, -1}, {0, -1, -1}}}));
  EXPECT_TRUE(g.normals.empty());
  EXPECT_EQ(g.GetName(), "kept");
}

TEST(PackTest, IndicesOutsideTheLists) {
  Gons g;
  g.vertices = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
  g.texCoords = {{0.5, 0.5}};
  // Negative stays -1; any index into the empty normal list is -1; 7 of 5 reads (0,0,0).
  g.faces = {{{-1, 3, 0}, {7, 0, 4}, {0, -1, -1}}};
  Pack(g);
  // Texture index 4 points past the one-entry list and reads (0,0), which becomes the second
  // texture entry.
  EXPECT_EQ(g.faces, (FaceList{{{-1, -1, 0}, {0, -1, 1}, {1, -1, -1}}}));
  EXPECT_EQ(g.vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 1, 1}}));
  EXPECT_EQ(g.texCoords, (std::vector<Vec2d>{{0.5, 0.5}, {0, 0}}));
}

TEST(PackTest, UnreferencedValuesAreDroppedAndPolylinesFollowFaces) {
  Gons g;
  g.vertices = {{1, 1, 1}, {2, 2, 2}};
  g.normals = {{0, 0, 1}};
  g.texCoords = {{1, 1}};
  Pack(g);
  // With no faces or lines, nothing is named, so all three lists end empty.
  EXPECT_TRUE(g.vertices.empty() && g.normals.empty() && g.texCoords.empty());
  g.vertices = {{1, 1, 1}, {2, 2, 2}};
  g.faces = {{{1, -1, -1}}, {}};
  g.lines = {{-1, 0, 1, 9}};
  Pack(g);
  EXPECT_EQ(g.vertices, (std::vector<Vec3d>{{2, 2, 2}, {0, 0, 0}, {1, 1, 1}}));
  EXPECT_EQ(g.faces, (FaceList{{{0, -1, -1}}, {}}));  // a face without corners stays
  // Faces are numbered first: vertex 1 becomes entry 0. Then the polyline: -1 and 9 both read
  // (0,0,0), which becomes entry 1, and 0 becomes entry 2. Unlike a face corner, a polyline -1
  // does not stay -1.
  EXPECT_EQ(g.lines, (PolylineList{{1, 2, 0, 1}}));
  // Polyline points read (0,0,0) even when the vertex list is empty.
  Gons noVertices;
  noVertices.lines = {{0, 3}};
  Pack(noVertices);
  EXPECT_EQ(noVertices.vertices, (std::vector<Vec3d>{{0, 0, 0}}));
  EXPECT_EQ(noVertices.lines, (PolylineList{{0, 0}}));
}

TEST(PackTest, IndexedAndLinearSearchGiveTheSamePart) {
  // 1500 random parts; the first seed that differs is reported and the loop stops.
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    Gons indexed = RandomPart(seed, true), linear = indexed;
    Pack(indexed);
    PackLinear(linear);
    ExpectSameGeometry(indexed, linear);
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
}

TEST(PackTest, IndexedAndLinearSearchAgreeOnALargerPart) {
  // Enough faces for the look-ahead loads; values repeat across the lists.
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Gons g;
  // Every y is a zero times -0.0, so all are -0.0.
  for (int i = 0; i < 600; ++i) g.vertices.push_back({pick(0, 9) * 0.5, pick(0, 9) * -0.0, pick(0, 3) * 1.0});
  for (int i = 0; i < 300; ++i) g.normals.push_back({pick(-1, 1) * 1.0, pick(0, 5) * 0.2, 0});
  for (int i = 0; i < 200; ++i) g.texCoords.push_back({pick(0, 7) * 0.125, pick(0, 7) * 0.125});
  for (int f = 0; f < 3000; ++f) {
    Face face;
    // Indices from -3 to 605 reach both below and past the 600 vertices; faces with zero corners
    // occur too.
    for (int c = pick(0, 4); c > 0; --c) face.push_back({pick(-3, 605), pick(-3, 305), pick(-3, 205)});
    g.faces.push_back(face);
  }
  g.lines = {{0, 700, -1, 5}};
  Gons indexed = g, linear = g;
  Pack(indexed);
  PackLinear(linear);
  ExpectSameGeometry(indexed, linear);
  // 10 x values times 4 z values with one y. Out-of-range indices read (0,0,0), which is among
  // those values already: 40 entries.
  EXPECT_EQ(indexed.vertices.size(), 40u);  // 10 x values, 4 z values, y all zero
}

// Enough faces for many blocks of the threads' work, with first references
// of one value in several blocks, indices outside the lists, NaN values and
// both zeros: 1, 2 and 8 threads give the plain search's part.
TEST(PackTest, TheSamePartOnAnyNumberOfThreads) {
  std::mt19937 rng(23);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Gons g;
  for (int i = 0; i < 900; ++i)
    g.vertices.push_back(i % 97 == 5 ? Vec3d(NAN, 0, 0) : Vec3d(pick(0, 30) * 0.5, pick(0, 1) * -0.0, pick(0, 3)));
  for (int i = 0; i < 400; ++i) g.normals.push_back({pick(-1, 1) * 1.0, pick(0, 5) * 0.2, pick(0, 1) * -0.0});
  for (int i = 0; i < 300; ++i) g.texCoords.push_back({pick(0, 7) * 0.125, pick(0, 7) * 0.125});
  for (int f = 0; f < 40000; ++f) {
    Face face;
    // Late faces reach new values: first references spread over the blocks.
    const int reach = 20 + f / 50;
    for (int c = pick(0, 5); c > 0; --c)
      face.push_back({pick(-2, std::min(reach, 905)), pick(-2, std::min(reach / 2, 404)), pick(-2, 302)});
    g.faces.push_back(face);
  }
  g.lines = {{0, 950, -1, 5, 899}, {3}};
  Gons linear = g;
  PackLinear(linear);
  // The reference is packed once; each thread count packs a fresh copy of g.
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    Gons indexed = g;
    Pack(indexed);
    ExpectSameGeometry(indexed, linear);
    if (HasFailure()) ADD_FAILURE() << threads << " threads";
  }
  // Set back to 0, as after every test here that changes the thread count.
  SetWorkerThreads(0);
}

// A part packed already is left as it is; each way of not being packed
// already is packed as the plain search packs it.
TEST(PackTest, PackedPartsAndAlmostPackedOnes) {
  // Already packed: each list holds only named values, without duplicates, in order of first
  // naming. -0.0 in vertex 3 differs from all others in y.
  auto packed = [] {
    Gons g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0, 2, 0}};
    g.normals = {{0, 0, 1}, {0, 0, -1}};
    g.texCoords = {{0.5, 0.5}};
    g.faces = {{{0, 0, 0}, {1, -1, 0}, {2, 1, -1}}, {}, {{2, 1, -1}, {3, 0, 0}}};
    g.lines = {{3, 0}};
    return g;
  };
  struct Case {
    const char* what;
    void (*change)(Gons&);
  } const cases[] = {
      {"packed", [](Gons&) {}},
      {"a value twice", [](Gons& g) { g.vertices[3] = {0, 1, 0}; }},
      {"zero twice, as -0.0", [](Gons& g) { g.vertices[1] = {-0.0, 0, 0}; }},
      {"a NaN", [](Gons& g) { g.normals[1] = {NAN, 0, 0}; }},
      {"a value never named", [](Gons& g) { g.texCoords.push_back({1, 1}); }},
      {"first named out of order", [](Gons& g) { g.faces[0][1].vertex = 2; g.faces[0][2].vertex = 1; }},
      {"an index outside", [](Gons& g) { g.faces[2][0].normal = 2; }},
      {"an index below -1", [](Gons& g) { g.faces[2][1].texCoord = -2; }},
      {"a polyline point of -1", [](Gons& g) { g.lines[0][1] = -1; }},
      {"named by the polyline first", [](Gons& g) { g.faces[2].pop_back(); }},
      {"corners into an empty list", [](Gons& g) { g.texCoords.clear(); }},
  };
  // Each case breaks one property of the packed part; Pack and PackLinear must still agree.
  for (const Case& c : cases) {
    Gons indexed = packed();
    c.change(indexed);
    Gons linear = indexed;
    Pack(indexed);
    PackLinear(linear);
    ExpectSameGeometry(indexed, linear);
    if (HasFailure()) {
      ADD_FAILURE() << c.what;
      return;
    }
  }
  // An untouched packed part must come out of Pack unchanged.
  Gons same = packed();
  Pack(same);
  ExpectSameGeometry(same, packed());
}

TEST(PackTest, MovedModelPacksAlike) {
  GonsA model;
  for (uint32_t seed = 1; seed <= 40; ++seed) model.push_back(RandomPart(seed, seed % 4 == 0));
  model.SetName("m");
  // The name and modified flag must survive the overload that takes the model by move.
  model.SetModified(false);
  const GonsA copied = PackAll(model);
  GonsA moved = model;
  moved = PackAll(std::move(moved));
  ASSERT_EQ(moved.size(), copied.size());
  for (size_t i = 0; i < moved.size(); ++i) ExpectSameGeometry(moved[i], copied[i]);
  EXPECT_EQ(moved.GetName(), "m");
  EXPECT_FALSE(moved.IsModified());
}

TEST(PackTest, ShowsProgressPerFace) {
  testsupport::RecordingMeters meters;
  GonsA model;
  Gons g;
  g.vertices = {{1, 1, 1}};
  g.faces.assign(12, Face{{0, -1, -1}});
  model.push_back(g);
  model.push_back(Gons());
  GonsA packed = PackAll(model);
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(packed[0].vertices.size(), 1u);
  const auto& records = meters.entries();
  // Two records for the two parts; the one with 12 faces counts one step per face and is ended.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].caption, "Pack ...");
  EXPECT_EQ(records[0].total, 12u);
  EXPECT_EQ(records[0].steps, 12u);
  EXPECT_TRUE(records[0].ended);
  // PackAll works on a copy; the model passed in keeps its 12 faces.
  EXPECT_EQ(model[0].faces.size(), 12u);  // the input model is untouched
  EXPECT_EQ(model[0].GetColor(), packed[0].GetColor());
}

// After a pack, new normals are all that a second pack changes: the
// conversion packs only them.
TEST(PackTest, NormalsAloneAfterNewNormalsGiveWhatAWholePackGives) {
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    GonsA model;
    for (uint32_t k = 0; k < 3; ++k) model.push_back(RandomPart(seed * 3 + k, seed % 3 == 0));
    // After this, every list but the normals is packed already, so the two packs below may differ
    // only in normals.
    model = CalcNormals(PackAll(std::move(model)), 30);
    const GonsA whole = PackAll(model);
    const GonsA normals = PackAllNormals(model);
    ASSERT_EQ(whole.size(), normals.size());
    for (size_t i = 0; i < whole.size(); ++i) ExpectSameGeometry(whole[i], normals[i]);
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
}

// Normals numbered corner by corner (as CalcNormal leaves them) take the way
// on several threads; any other numbering the corner-by-corner one. Both give
// the whole pack's part, on 1, 2 and 8 threads.
TEST(PackTest, NormalsAloneOnAnyNumberOfThreadsAndInAnyNumbering) {
  std::mt19937 rng(41);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Gons g;
  for (int f = 0; f < 30000; ++f) {
    Face face;
    for (int c = pick(0, 5); c > 0; --c) {
      // Each corner names a normal of its own, numbered in corner order.
      face.push_back({-1, static_cast<int32_t>(g.normals.size()), -1});
      const double v = pick(0, 40) * 0.25;
      // About one normal in 91 is a NaN; x takes quarter steps, so equal values repeat across
      // corners.
      g.normals.push_back(pick(0, 90) == 0 ? Vec3d(NAN, v, 0) : Vec3d(v, pick(0, 1) * -0.0, pick(0, 2)));
    }
    g.faces.push_back(face);
  }
  Gons shuffled = g;  // the same normals named in another order, one of them twice, one outside
  for (Face& face : shuffled.faces)
    for (CornerIdx& c : face) c.normal = static_cast<int32_t>(g.normals.size()) - 1 - c.normal;
  // Face 7 names normal 3 a second time; face 9 names an index four past the end.
  shuffled.faces[7].push_back({-1, 3, -1});
  shuffled.faces[9].push_back({-1, static_cast<int32_t>(g.normals.size()) + 4, -1});
  for (const Gons* part : {&g, &shuffled}) {
    GonsA model;
    model.push_back(*part);
    const GonsA whole = PackAll(model);
    for (int threads : {1, 2, 8}) {
      SetWorkerThreads(threads);
      const GonsA normals = PackAllNormals(model);
      ExpectSameGeometry(normals[0], whole[0]);
      if (HasFailure()) ADD_FAILURE() << threads << " threads, " << (part == &g ? "in order" : "shuffled");
    }
    SetWorkerThreads(0);
  }
}

// Entries that several corners share, in any order, put in the order of
// their first corners with CornerMarks (as the normal calculation places
// them) and packed: firstCorner holds each entry's first corner.
void PackEntriesInAnyOrder(Gons& part, const std::vector<Vec3d>& entries, const std::vector<uint32_t>& firstCorner,
                           size_t corners) {
  // Each entry's first corner is marked, so Place maps that corner to the entry's slot in
  // first-corner order.
  CornerMarks firsts(corners);
  for (uint32_t c : firstCorner) firsts.Mark(c);
  firsts.Count();
  std::vector<Vec3d> ordered(entries.size());
  for (size_t j = 0; j < entries.size(); ++j) ordered[firsts.Place(firstCorner[j])] = entries[j];
  for (Face& face : part.faces)
    for (CornerIdx& c : face) c.normal = static_cast<int32_t>(firsts.Place(firstCorner[c.normal]));
  PackOrderedNormals(part, std::move(ordered));
}

// Normals given as entries that several corners share, in an order of their
// own (as the normal calculation leaves them per vertex): the pack gives what
// packing every corner's own normal gives, the bits of each value's first
// corner kept (0.0 and -0.0 are one value, each NaN one of its own).
TEST(PackTest, SharedEntriesPackAsEveryCornersOwnNormal) {
  std::mt19937 rng(43);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 40; ++round) {
    // Ten late rounds take up to 40000 entries, enough for the work to spread over several
    // threads.
    const int entryCount = pick(1, round < 30 ? 50 : 40000);
    std::vector<Vec3d> entries;
    for (int e = 0; e < entryCount; ++e) {
      const double v = pick(0, 6) * 0.5;
      // Zeros come randomly as 0.0 or -0.0, so the bits kept show which corner came first.
      entries.push_back(pick(0, 30) == 0 ? Vec3d(NAN, v, 0) : Vec3d(pick(0, 1) ? -0.0 : 0.0, v, pick(0, 1) * -0.0));
    }
    // Every entry named once, in a shuffled order, and those without a NaN
    // again at random.
    std::vector<int32_t> named(entries.size());
    for (size_t e = 0; e < named.size(); ++e) named[e] = static_cast<int32_t>(e);
    std::shuffle(named.begin(), named.end(), rng);
    for (int extra = pick(0, entryCount); extra > 0; --extra) {
      const int e = pick(0, entryCount - 1);
      // entries[e] == entries[e] is false only for a NaN. NaN entries are named once, since shared
      // by several corners they would be one value, while corner by corner each NaN stays apart.
      if (entries[e] == entries[e]) named.insert(named.begin() + pick(0, static_cast<int>(named.size())), e);
    }
    Gons shared;
    // ~0u means no corner yet. Every entry is named at least once, so min leaves each with its
    // earliest corner.
    std::vector<uint32_t> firstCorner(entries.size(), ~0u);
    for (size_t c = 0; c < named.size();) {
      Face face;
      for (int k = pick(1, 5); k > 0 && c < named.size(); --k, ++c) {
        face.push_back({-1, named[c], -1});
        firstCorner[named[c]] = std::min(firstCorner[named[c]], static_cast<uint32_t>(c));
      }
      shared.faces.push_back(face);
      // An empty face now and then must not shift the corner count.
      if (pick(0, 9) == 0) shared.faces.push_back({});
    }
    Gons own = shared;
    // The reference: every corner gets a copy of its entry's value under a serial index, packed by
    // the plain search.
    int32_t serial = 0;
    for (Face& face : own.faces)
      for (CornerIdx& c : face) {
        own.normals.push_back(entries[c.normal]);
        c.normal = serial++;
      }
    PackLinear(own);
    for (int threads : {1, 2, 8}) {
      SetWorkerThreads(threads);
      Gons g = shared;
      PackEntriesInAnyOrder(g, entries, firstCorner, named.size());
      ExpectSameGeometry(g, own);
      if (HasFailure()) {
        ADD_FAILURE() << "round " << round << ", " << threads << " threads";
        // The thread count is set back before the early return.
        SetWorkerThreads(0);
        return;
      }
    }
    SetWorkerThreads(0);
  }
}

// ---- RotateGonsA ----

TEST(RotateGonsATest, LongListsTurnAlikeOnAnyNumberOfThreadsAndPointByPoint) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> coord(-1e3, 1e3);
  Gons g;
  // Every seventh y is -0.0, and vertex 17 holds NaN and both infinities; the normals copy the
  // first 20000 vertices.
  for (int i = 0; i < 70000; ++i) g.vertices.push_back({coord(rng), i % 7 == 0 ? -0.0 : coord(rng), coord(rng)});
  g.vertices[17] = {NAN, INFINITY, -INFINITY};
  g.normals = {g.vertices.begin(), g.vertices.begin() + 20000};
  const Vec3d angles(0.3, -1.1, 2.0);
  const Matrix4d m = RotationMatrix(angles);
  std::vector<GonsA> results;
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    GonsA model;
    model.push_back(g);
    results.push_back(RotateGonsA(std::move(model), angles));
  }
  SetWorkerThreads(0);
  // Every thread count must give the one-thread result.
  for (const GonsA& r : results) ExpectSameGeometry(r[0], results[0][0]);
  std::vector<Vec3d> one(1);
  // Single points, including the last one and the non-finite 17, must match TurnPoint on the
  // matrix and RotatePoints bit for bit.
  for (size_t i : {size_t{0}, size_t{17}, size_t{16384}, size_t{69999}}) {
    EXPECT_TRUE(SameBits(std::vector<Vec3d>{TurnPoint(m, g.vertices[i])},
                         std::vector<Vec3d>{results[0][0].vertices[i]}));
    one[0] = g.vertices[i];
    EXPECT_TRUE(SameBits(RotatePoints(one, angles), std::vector<Vec3d>{results[0][0].vertices[i]}));
  }
}

TEST(RotateGonsATest, ZeroAnglesCopyAndQuarterTurnMovesPointsAndNormals) {
  GonsA model;
  Gons g;
  g.vertices = {{0, 0, 1}, {1, 2, 3}};
  g.normals = {{0, 1, 0}};
  g.faces = {{{0, 0, -1}, {1, 0, -1}}};
  model.push_back(g);
  model.SetName("m");
  GonsA same = RotateGonsA(model, Vec3d(0, 0, 0));
  // Zero angles leave the geometry and the model name as they were.
  ExpectSameGeometry(same[0], g);
  EXPECT_EQ(same.GetName(), "m");
  GonsA turned = RotateGonsA(model, Vec3d(std::numbers::pi / 2, 0, 0));
  // A quarter turn about x sends (x, y, z) to (x, -z, y): (1,2,3) becomes (1,-3,2), and normal
  // (0,1,0) becomes (0,0,1).
  EXPECT_EQ(turned[0].vertices, (std::vector<Vec3d>{{0, -1, 0}, {1, -3, 2}}));
  EXPECT_EQ(turned[0].normals, (std::vector<Vec3d>{{0, 0, 1}}));
  EXPECT_EQ(turned[0].faces, g.faces);
  // A rotated model is flagged modified.
  EXPECT_TRUE(turned.IsModified());
}

// The readers' turn from a file's Y up to the program's Z up is the quarter
// turn bit for bit (the golden files hold its rounding), name and flag kept.
TEST(TurnYUpToZUpTest, TheQuarterTurnAboutXToTheBit) {
  GonsA model;
  Gons g;
  g.vertices = {{0, 1, 0}, {0.1, -2.5, 1e-300}, {3.25, 7.125, -1.0 / 3}};
  g.normals = {{0, 1, 0}, {0.6, 0, 0.8}};
  g.faces = {{{0, 0, -1}, {1, 1, -1}, {2, 0, -1}}};
  model.push_back(g);
  model.push_back(Gons());
  model.SetName("m.wrl");
  const GonsA turned = TurnYUpToZUp(model);
  const GonsA reference = RotateGonsA(model, Vec3d(std::numbers::pi / 2, 0, 0));
  ASSERT_EQ(turned.size(), 2u);
  ExpectSameGeometry(turned[0], reference[0]);
  // The part without vertices passes through empty.
  EXPECT_TRUE(turned[1].vertices.empty());
  // Up in the file is up on the page: +Y goes to +Z, +Z to -Y.
  EXPECT_NEAR(turned[0].vertices[0].z, 1, 1e-15);
  EXPECT_NEAR(turned[0].vertices[0].y, 0, 1e-15);
  // Normal (0.6, 0, 0.8) has its z of 0.8 moved to y as -0.8.
  EXPECT_NEAR(turned[0].normals[1].y, -0.8, 1e-15);
  EXPECT_EQ(turned.GetName(), "m.wrl");
  EXPECT_TRUE(turned.IsModified());
}

// ---- ScaleGons ----

// A tilted triangle whose normal is the winding normal of its corners.
Gons Triangle() {
  Gons g;
  g.vertices = {{0, 0, 0}, {1, 0, 0.5}, {0.25, 1, 0.75}};
  // The normal comes from the edges, so before scaling it agrees exactly with the winding normal.
  Vec3d n = (g.vertices[1] - g.vertices[0]).Cross(g.vertices[2] - g.vertices[0]).Normalized();
  g.normals = {n};
  g.faces = {{{0, 0, -1}, {1, 0, -1}, {2, 0, -1}}};
  g.texCoords = {{0.1, 0.2}};
  g.lines = {{0, 2}};
  return g;
}

Vec3d WindingNormal(const Gons& g) {
  const Face& f = g.faces[0];
  Vec3d a = g.vertices[f[0].vertex], b = g.vertices[f[1].vertex], c = g.vertices[f[2].vertex];
  return (b - a).Cross(c - a).Normalized();
}

void ExpectNear(const Vec3d& a, const Vec3d& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(ScaleGonsTest, NormalsStayPerpendicularToTheScaledFaces) {
  // Factors with zero to three negatives, uniform and not, scale every axis.
  const Vec3d cases[] = {{-1, 1, 1}, {-1, -1, 1}, {2, 1, 1}, {1, 3, 0.5}, {-2, 5, 1}, {-1, -1, -1}, {0.1, -7, -3}};
  for (const Vec3d& f : cases) {
    Gons g = Triangle();
    EXPECT_TRUE(ScaleGons(g, f));
    SCOPED_TRACE(testing::Message() << f.x << " " << f.y << " " << f.z);
    ExpectNear(g.normals[0], WindingNormal(g));
    EXPECT_EQ(g.vertices[1], Vec3d(1 * f.x, 0 * f.y, 0.5 * f.z));
    int negative = (f.x < 0) + (f.y < 0) + (f.z < 0);
    // An odd number of negative factors mirrors the part. The face's corners are reversed, so it
    // starts at vertex 2 and its winding agrees with the turned normal. Texture coordinates and
    // polylines stay as they were.
    EXPECT_EQ(g.faces[0][0].vertex, negative % 2 == 1 ? 2 : 0);
    EXPECT_EQ(g.texCoords, Triangle().texCoords);
    EXPECT_EQ(g.lines, Triangle().lines);
  }
}

TEST(ScaleGonsTest, MirrorIsExactAndUniformKeepsNormals) {
  Gons g = Triangle();
  g.normals = {{0.6, 0, 0.8}};
  ScaleGons(g, Vec3d(-1, 1, 1));
  // A plain mirror is expected to give exactly the negated and normalized normal.
  EXPECT_EQ(g.normals[0], Vec3d(-0.6, 0, 0.8).Normalized());
  // One negative factor: corners reversed to 2, 1, 0.
  EXPECT_EQ(g.faces[0], (Face{{2, 0, -1}, {1, 0, -1}, {0, 0, -1}}));
  Gons h = Triangle();
  h.normals = {{0.6, 0, 0.8}};
  ScaleGons(h, Vec3d(-1, -1, 1));
  // Two negatives cancel: y of 0 turns to -0.0 and the corners keep their order.
  EXPECT_EQ(h.normals[0], Vec3d(-0.6, -0.0, 0.8).Normalized());
  EXPECT_EQ(h.faces[0][0].vertex, 0);
  // Uniform positive factors and (1, 1, 1) leave the normals as they are.
  Gons u = Triangle();
  u.normals = {{0.3, 0.4, 0.5}};  // deliberately not unit length
  ScaleGons(u, Vec3d(3, 3, 3));
  // A uniform positive factor leaves even a non-unit normal untouched.
  EXPECT_EQ(u.normals[0], Vec3d(0.3, 0.4, 0.5));
  EXPECT_EQ(u.vertices[1], Vec3d(3, 0, 1.5));
  Gons one = Triangle();
  one.normals = {{0.3, 0.4, 0.5}};
  ScaleGons(one, Vec3d(1, 1, 1));
  ExpectSameGeometry(one, [] {
    Gons t = Triangle();
    t.normals = {{0.3, 0.4, 0.5}};
    return t;
  }());
}

TEST(ScaleGonsTest, ZeroFactorFlattensAndZeroNormalStaysZero) {
  Gons g = Triangle();
  // side keeps the sign of the normal's x, where the flattened normal must point.
  const double side = std::copysign(1.0, g.normals[0].x);
  g.normals.push_back({0, 0, 0});
  ScaleGons(g, Vec3d(0, 1, 1));
  EXPECT_EQ(g.vertices[1], Vec3d(0, 0, 0.5));
  // With x scaled to 0, the triangle lies in the plane x = 0, so its normal becomes the unit x
  // axis on its old side.
  EXPECT_EQ(g.normals[0], Vec3d(side, 0, 0));  // the flattened axis, on the same side
  EXPECT_EQ(g.normals[1], Vec3d(0, 0, 0));
  // The zero normal stays zero; normalizing must not turn it into NaN.
  for (const Vec3d& n : g.normals) EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
}

TEST(ScaleGonsATest, ScalesEveryPartOfACopy) {
  GonsA model;
  model.push_back(Triangle());
  model.push_back(Triangle());
  model.spare1 = Vec3d(4, 4, 4);
  GonsA same = ScaleGonsA(model, Vec3d(1, 1, 1));
  ExpectSameGeometry(same[1], model[1]);
  GonsA scaled = ScaleGonsA(model, Vec3d(2, 2, -2));
  // (0.25, 1, 0.75) times (2, 2, -2) gives (0.5, 2, -1.5). spare1 is carried over unscaled, and
  // the input model keeps its vertices.
  EXPECT_EQ(scaled[1].vertices[2], Vec3d(0.5, 2, -1.5));
  EXPECT_EQ(scaled.spare1, Vec3d(4, 4, 4));
  EXPECT_EQ(model[1].vertices[2], Vec3d(0.25, 1, 0.75));
}

// ---- AppendGons ----

TEST(AppendGonsTest, OntoPartWithoutVerticesCopiesAllFiveLists) {
  Gons a;
  a.normals = {{0, 0, 1}};
  a.faces = {{{0, 0, 0}}};
  a.SetName("a");
  Gons b = Triangle();
  // a has normals and a face but no vertices, so all five lists of b take the place of a's; a
  // keeps its own name.
  EXPECT_TRUE(AppendGons(a, b));
  ExpectSameGeometry(a, b);
  EXPECT_EQ(a.GetName(), "a");
}

TEST(AppendGonsTest, RaisesIndicesPastTheFirstPartsLists) {
  Gons a;
  a.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  a.normals = {{0, 0, 1}, {0, 1, 0}};
  a.texCoords = {{0, 0}, {1, 1}, {2, 2}};
  a.faces = {{{0, 1, 2}}};
  a.lines = {{3}};
  a.SetColor(7);
  Gons b;
  b.vertices = {{5, 5, 5}, {6, 6, 6}};
  b.normals = {{1, 0, 0}};
  b.texCoords = {{9, 9}};
  b.faces = {{{0, 0, 0}, {1, -1, -1}}};
  b.lines = {{0, 1}, {-1}};
  b.SetColor(9);
  AppendGons(a, b);
  EXPECT_EQ(a.vertices.size(), 6u);
  EXPECT_EQ(a.normals.size(), 3u);
  EXPECT_EQ(a.texCoords.size(), 4u);
  // b's indices rise by a's sizes of 4 vertices, 2 normals and 3 texture coordinates: {0,0,0}
  // becomes {4,2,3}, while -1 stays. Polylines rise by 4 too, and a keeps color 7.
  EXPECT_EQ(a.faces, (FaceList{{{0, 1, 2}}, {{4, 2, 3}, {5, -1, -1}}}));
  EXPECT_EQ(a.lines, (PolylineList{{3}, {4, 5}, {-1}}));
  EXPECT_EQ(a.GetColor(), 7);
  // Onto itself: the part's own lists are appended once.
  AppendGons(a, a);
  EXPECT_EQ(a.vertices.size(), 12u);
  // Appending a part to itself doubles its lists once. The last face {4,2,3} rises by 6, 3 and 4
  // to {10,5,7}.
  EXPECT_EQ(a.faces.back(), (Face{{10, 5, 7}, {11, -1, -1}}));
}

// ---- MakeUniqueNames ----

GonsA Named(std::vector<std::string> names) {
  GonsA model;
  for (const std::string& n : names) {
    Gons g;
    g.SetName(n);
    model.push_back(g);
  }
  return model;
}

std::vector<std::string> NamesOf(const GonsA& model) {
  std::vector<std::string> names;
  for (const Gons& g : model) names.push_back(g.GetName());
  return names;
}

TEST(MakeUniqueNamesTest, Examples) {
  using Names = std::vector<std::string>;
  struct Case {
    Names in, out;
  };
  // Unnamed parts take Gons_ and their 1-based position padded to three digits. A repeated name
  // takes _ and its own position. In the fourth case the third a_002 meets the second's a_002 and
  // becomes a_002_003.
  const Case cases[] = {
      {{}, {}},
      {{"", "", ""}, {"Gons_001", "Gons_002", "Gons_003"}},
      {{"a", "a", "a"}, {"a", "a_002", "a_003"}},
      {{"a", "a", "a_002"}, {"a", "a_002", "a_002_003"}},
      {{"a", "", "b"}, {"a", "Gons_002", "b"}},
      {{"Gons_002", "", "x"}, {"Gons_002", "Gons_002_002", "x"}},
      // A suffix can meet a name further on: repeated until distinct.
      {{"x_003", "x", "x"}, {"x_003", "x", "x_003_003"}},
      {{"b", "a", "a", "a_002", "a_003"}, {"b", "a", "a_003", "a_002", "a_003_005"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesOf(MakeUniqueNames(Named(c.in))), c.out);
}

TEST(MakeUniqueNamesTest, UnsafeNamesTakeTheSafeForm) {
  const std::string odd = "a b/c:d*?";
  std::vector<std::string> out = NamesOf(MakeUniqueNames(Named({odd, "plain"})));
  // Every name, plain or not, passes through ToSafeName.
  EXPECT_EQ(out[0], ToSafeName(odd));
  EXPECT_EQ(out[1], ToSafeName("plain"));
  // Every part unnamed: only the Gons_ names, no further passes.
  GonsA unnamed = Named({"", ""});
  unnamed.SetName("model");
  GonsA named = MakeUniqueNames(unnamed);
  EXPECT_EQ(NamesOf(named), (std::vector<std::string>{"Gons_001", "Gons_002"}));
  // The model's own name is kept.
  EXPECT_EQ(named.GetName(), "model");
}

// The duplicate pass as written: each name against the last 10000 final
// names in order, a suffix per equal name met.
std::vector<std::string> LiteralDuplicatePass(std::vector<std::string> names) {
  std::vector<std::string> finals;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    // Only the last 10000 final names are compared. Each equal one appends the same suffix of
    // position i + 1, so a name can gain two suffixes.
    for (size_t j = finals.size() > 10000 ? finals.size() - 10000 : 0; j < finals.size(); ++j)
      if (name == finals[j]) name += "_" + ToRadixStringPad(static_cast<int32_t>(i + 1), 10, 3);
    finals.push_back(name);
  }
  return finals;
}

TEST(MakeUniqueNamesTest, DistinctResultsOfTheWrittenPassAreKept) {
  const std::vector<std::string> pool = {"a", "b", "a_002", "a_003", "b_002", "a_002_003", "a_004", "c"};
  for (uint32_t seed = 1; seed <= 800; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> names(std::uniform_int_distribution<int>(1, 9)(rng));
    for (std::string& n : names) n = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
    std::vector<std::string> out = NamesOf(MakeUniqueNames(Named(names)));
    std::unordered_set<std::string> distinct(out.begin(), out.end());
    // Whatever the names, the results are expected to be distinct.
    ASSERT_EQ(distinct.size(), out.size()) << "seed " << seed;
    std::vector<std::string> literal = LiteralDuplicatePass(names);
    // MakeUniqueNames must match the written pass wherever that pass already gives distinct names.
    if (std::unordered_set<std::string>(literal.begin(), literal.end()).size() == literal.size()) {
      ASSERT_EQ(out, literal) << "seed " << seed;
    }
  }
}

TEST(MakeUniqueNamesTest, NamesBeyondTheWindowAreMadeDistinctToo) {
  testsupport::RecordingMeters meters;
  std::vector<std::string> names = {"dup"};
  // 10001 names stand between the two dup entries, putting the second outside the written pass's
  // window. The later n5 still meets n5 at position 6 inside it.
  for (int i = 0; i < 10001; ++i) names.push_back("n" + std::to_string(i));
  names.push_back("dup");
  names.push_back("n5");
  std::vector<std::string> out = NamesOf(MakeUniqueNames(Named(names)));
  EXPECT_EQ(out[0], "dup");
  // The suffix is the 1-based position 10003; past three digits no padding applies.
  EXPECT_EQ(out[10002], "dup_10003");
  EXPECT_EQ(out[10003], "n5_10004");
  std::vector<std::string> literal = LiteralDuplicatePass(names);
  EXPECT_EQ(literal[10002], "dup");  // outside the window of the written pass
  EXPECT_EQ(literal[10003], "n5_10004");
  const auto& records = meters.entries();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].caption, "unique name ...");
  EXPECT_EQ(records[0].total, 10004u);
  // One step per part: 10004 names.
  EXPECT_EQ(records[0].steps, 10004u);
}

}  // namespace
