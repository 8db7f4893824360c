/*
 * Tests for the mesh part types: the material half (name, colour, texture, text form), the
 * geometry half (vertex, face, polyline, normal and texture coordinate lists, bounding box, index
 * checks) and the model that holds parts under a name with a modified flag. Most tests start from
 * SamplePart as a known baseline and compare against values traced by hand. The long-list tests
 * call SetWorkerThreads with 1, 2 and 8, check that the blocked passes agree with a single pass,
 * and end with SetWorkerThreads(0) so the thread count does not leak into later tests.
 */
#include "meshpage/model/gons.h"

#include "meshpage/model/parallel_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace {

// Builds a baseline part with two vertices, one normal, one texture coordinate, one triangle, one
// two-point polyline and a full material; each corner's first index is a vertex and -1 marks a
// missing normal or texture coordinate.
Gons SamplePart() {
  Gons g;
  g.vertices = {{1, 2, 3}, {-1, 5, 0}};
  g.normals = {{0, 0, 1}};
  g.texCoords = {{0.5, 0.5}};
  // The third corner reuses vertex 0 with no normal or texture coordinate, so the triangle is
  // valid against lists of one normal and one coordinate.
  g.faces = {{{0, 0, 0}, {1, 0, 0}, {0, -1, -1}}};
  g.lines = {{0, 1}};
  g.SetName("part");
  g.SetTexture("tex.png");
  g.SetColor(0x123456);
  return g;
}

TEST(GonsMtlTest, DefaultColours) {
  Gons part;
  GonsMtl mtl;
  // A new part starts at 0xC0C0C0 while a bare material starts at -1, but Clear returns true and
  // brings the part to -1 with empty name and texture.
  EXPECT_EQ(part.GetColor(), 0xC0C0C0);
  EXPECT_EQ(mtl.GetColor(), -1);
  part.SetName("x");
  part.SetTexture(Text("t.png"));
  EXPECT_TRUE(part.Clear());
  EXPECT_EQ(part.GetColor(), -1);
  EXPECT_EQ(part.GetName(), "");
  EXPECT_EQ(part.GetTexture(), "");
  EXPECT_TRUE(mtl.Clear());
  EXPECT_EQ(mtl.GetColor(), -1);
}

TEST(GonsMtlTest, ToString) {
  GonsMtl mtl;
  // The text form is name, tab, colour as eight lowercase hex digits, tab, texture; -1 prints as
  // ffffffff and 255 as 000000ff.
  EXPECT_EQ(mtl.ToString(), "\tffffffff\t");
  mtl.SetName("red");
  mtl.SetColor(255);
  EXPECT_EQ(mtl.ToString(), "red\t000000ff\t");
  EXPECT_EQ(Gons().ToString(), "\t00c0c0c0\t");
  Gons part = SamplePart();
  EXPECT_EQ(part.ToString(), "part\t00123456\ttex.png");
  // GetMtl and Assign both carry over name, colour and texture, so the text forms match the source
  // part.
  GonsMtl copy = part.GetMtl();
  EXPECT_EQ(copy.ToString(), part.ToString());
  GonsMtl other;
  other.Assign(part);
  EXPECT_EQ(other.ToString(), part.ToString());
}

TEST(GonsGeoTest, GetBox) {
  Gons g;
  // An empty vertex list yields a zero box rather than an inverted one.
  Box3d empty = GetBox(g);
  EXPECT_EQ(empty.min, Vec3d(0, 0, 0));
  EXPECT_EQ(empty.max, Vec3d(0, 0, 0));
  g.vertices = {{7, -8, 9}};
  EXPECT_EQ(GetBox(g).min, Vec3d(7, -8, 9));
  EXPECT_EQ(GetBox(g).max, Vec3d(7, -8, 9));
  g.vertices = {{1, 2, 3}, {-1, 5, 0}, {0, 0, 10}};
  EXPECT_EQ(GetBox(g).min, Vec3d(-1, 0, 0));
  EXPECT_EQ(GetBox(g).max, Vec3d(1, 5, 10));
}

// Trace: x runs -0.0, 0.0, -0.0 and equal values never replace, so both x bounds keep the sign
// bit; z runs 0.0, -0.0, NaN, so both stay +0.0; y skips the NaN and spans 1 to 3.
TEST(GonsGeoTest, GetBoxKeepsTheFirstOfEqualZerosAndSkipsLaterNaN) {
  Gons g;
  g.vertices = {{-0.0, 1, 0.0}, {0.0, NAN, -0.0}, {-0.0, 3, NAN}};
  const Box3d box = GetBox(g);
  EXPECT_TRUE(std::signbit(box.min.x));
  EXPECT_TRUE(std::signbit(box.max.x));
  EXPECT_FALSE(std::signbit(box.min.z));
  EXPECT_FALSE(std::signbit(box.max.z));
  EXPECT_EQ(box.min, Vec3d(0, 1, 0));
  EXPECT_EQ(box.max, Vec3d(0, 3, 0));
  // The two-corner constructor sorts each axis: x gives 1 and 2, the first corner's NaN in y
  // survives, and z keeps the first corner's -0.0.
  const Box3d corners(Vec3d(2, NAN, -0.0), Vec3d(1, 4, 0.0));
  EXPECT_EQ(corners.min.x, 1);
  EXPECT_EQ(corners.max.x, 2);
  EXPECT_TRUE(std::isnan(corners.min.y) && std::isnan(corners.max.y));  // the first point's NaN stays
  EXPECT_TRUE(std::signbit(corners.min.z) && std::signbit(corners.max.z));
}

// Coordinates that are not finite (NaN, infinities from a broken file) never
// join the box; an axis without a finite value keeps the first vertex's.
TEST(GonsGeoTest, GetBoxSkipsValuesThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  Gons g;
  g.vertices = {{NAN, inf, 1}, {2, -inf, NAN}, {3, 5, -inf}, {-inf, NAN, 4}};
  // Trace per axis: x has finite 2 and 3, y only 5, z 1 and 4; every NaN and infinity is passed
  // over.
  EXPECT_EQ(GetBox(g).min, Vec3d(2, 5, 1));
  EXPECT_EQ(GetBox(g).max, Vec3d(3, 5, 4));
  // Neither x value is finite, so both bounds take the first vertex's NaN; z likewise keeps its
  // inf.
  g.vertices = {{NAN, 1, inf}, {-inf, 2, NAN}};
  const Box3d box = GetBox(g);
  EXPECT_TRUE(std::isnan(box.min.x) && std::isnan(box.max.x));
  EXPECT_EQ(box.min.y, 1);
  EXPECT_EQ(box.max.y, 2);
  EXPECT_EQ(box.min.z, inf);
  EXPECT_EQ(box.max.z, inf);
}

// A long list's box is made in blocks on several threads: it must keep the
// values one pass over the list keeps, to the bit (the first of equal zeros,
// the first vertex's value on an axis without a finite one), wherever the
// non-finite values and the zeros stand against the blocks' bounds.
TEST(GonsGeoTest, GetBoxOfALongListIsThatOfOnePassOnAnyNumberOfThreads) {
  const double inf = std::numeric_limits<double>::infinity();
  // Reference result: a left-to-right MinFinite/MaxFinite fold seeded with vertex 0, so it needs a
  // non-empty list.
  const auto onePass = [](const std::vector<Vec3d>& v) {
    Box3d box(v[0], v[0]);
    for (size_t i = 1; i < v.size(); ++i) {
      box.min = box.min.MinFinite(v[i]);
      box.max = box.max.MaxFinite(v[i]);
    }
    return box;
  };
  // Bytes are compared instead of using == so that -0.0 differs from 0.0 and a NaN can match a
  // NaN.
  const auto sameBits = [](const Vec3d& a, const Vec3d& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  constexpr size_t kBlock = 65536;  // the box pass's block, and places around its bounds
  struct Case {
    const char* name;
    size_t count;
    std::vector<std::pair<size_t, Vec3d>> set;  // vertex, value; the others are (1, 1, 1)
  };
  const std::vector<Case> cases = {
      {"one block", 1000, {{10, {-0.0, 0.0, 2}}, {20, {0.0, -0.0, 2}}}},
      {"zeros in later blocks", 3 * kBlock + 5,
       {{0, {0.0, 5, 5}}, {kBlock, {-0.0, -0.0, 0.0}}, {2 * kBlock - 1, {0.0, 0.0, -0.0}}, {3 * kBlock, {-0.0, 0.0, 0.0}}}},
      {"no finite x in the first block", 2 * kBlock + 1,
       {{0, {NAN, 1, 1}}, {5, {inf, 1, 1}}, {kBlock, {NAN, 1, 1}}, {kBlock + 1, {-0.0, 1, 1}}, {2 * kBlock, {0.0, 1, 1}}}},
      {"a block of one non-finite vertex", 2 * kBlock + 1, {{2 * kBlock, {NAN, -inf, inf}}, {3, {-7, 8, -9}}}},
      {"no finite value at all", kBlock + 2, {}},
  };
  for (const Case& c : cases) {
    Gons g;
    const bool allNaN = c.set.empty();
    // With no set values every vertex is (NaN, -inf, inf) and vertex 0 is (-inf, NaN, inf), so no
    // axis has a finite value and the box must be exactly vertex 0 on every axis, however the
    // blocks split.
    g.vertices.assign(c.count, allNaN ? Vec3d(NAN, -inf, inf) : Vec3d(1, 1, 1));
    if (allNaN) g.vertices[0] = Vec3d(-inf, NAN, inf);
    // Set values are written after the fill, so they override the default at their index; a count
    // of 2 * kBlock + 1 leaves vertex 2 * kBlock alone in a final block.
    for (const auto& [i, p] : c.set) g.vertices[i] = p;
    // The expected box is computed once, before the thread count changes, and each thread count
    // must match it.
    const Box3d expected = onePass(g.vertices);
    for (const int threads : {1, 2, 8}) {
      SetWorkerThreads(threads);
      const Box3d box = GetBox(g);
      EXPECT_TRUE(sameBits(box.min, expected.min)) << c.name << ", " << threads << " threads";
      EXPECT_TRUE(sameBits(box.max, expected.max)) << c.name << ", " << threads << " threads";
    }
    SetWorkerThreads(0);
  }
}

TEST(GonsGeoTest, GetAllCopiesOnlyWhatIsAsked) {
  Gons g = SamplePart();
  // With no out pointers GetAll returns just the vertices.
  EXPECT_EQ(g.GetAll(), g.vertices);
  // The out lists are pre-filled so the test can show that GetAll replaces them rather than
  // appending.
  FaceList faces = {{}, {}, {}};
  PolylineList lines = {{9}};
  std::vector<Vec3d> normals = {{1, 1, 1}, {2, 2, 2}};
  std::vector<Vec2d> uv;
  EXPECT_EQ(g.GetAll(&faces, &lines, &normals, &uv), g.vertices);
  EXPECT_EQ(faces, g.faces);  // replaced, not appended to
  EXPECT_EQ(lines, g.lines);
  EXPECT_EQ(normals, g.normals);
  EXPECT_EQ(uv, g.texCoords);
  Gons before = g;
  // Passing the part's own lists as out pointers must leave them as they were.
  g.GetAll(&g.faces, &g.lines, &g.normals, &g.texCoords);  // own lists are left alone
  EXPECT_EQ(g.faces, before.faces);
  EXPECT_EQ(g.normals, before.normals);
}

TEST(GonsGeoTest, SettersAndCounts) {
  Gons g = SamplePart();
  EXPECT_EQ(g.VertexCount(), 2);
  EXPECT_EQ(g.FaceCount(), 1);
  EXPECT_EQ(g.NormalCount(), 1);
  EXPECT_EQ(g.LineCount(), 1);
  // Setting the vertices from the part's own list returns true and keeps both vertices.
  EXPECT_TRUE(g.SetVertices(g.vertices));  // from itself: nothing changes
  EXPECT_EQ(g.VertexCount(), 2);
  EXPECT_TRUE(g.SetFaces({}));
  EXPECT_TRUE(g.SetLines({}));
  EXPECT_TRUE(g.SetNormals({}));
  EXPECT_TRUE(g.SetTexCoords({{1, 2}, {3, 4}}));
  // Setting empty lists succeeds and drops faces, lines and normals entirely.
  EXPECT_EQ(g.FaceCount() + g.LineCount() + g.NormalCount(), 0);
  EXPECT_EQ(g.texCoords.size(), 2u);
}

TEST(GonsATest, NameModifiedAndCopies) {
  GonsA model;
  EXPECT_FALSE(model.IsModified());
  // A new model is unmodified; a successful SetName raises the flag.
  EXPECT_TRUE(model.SetName("a/b.stl"));
  EXPECT_TRUE(model.IsModified());
  EXPECT_EQ(model.GetName(), "a/b.stl");
  model.push_back(SamplePart());
  model.spare2 = Vec3d(1, 2, 3);
  // The copy carries name, flag, spare2 and parts; changing a copied vertex must not reach the
  // original.
  GonsA copy = model;
  EXPECT_TRUE(copy.IsModified());
  EXPECT_EQ(copy.spare2, Vec3d(1, 2, 3));
  EXPECT_EQ(copy.GetName(), "a/b.stl");
  ASSERT_EQ(copy.size(), 1u);
  copy[0].vertices[0] = Vec3d(9, 9, 9);  // deep copy
  EXPECT_EQ(model[0].vertices[0], Vec3d(1, 2, 3));
  GonsA& self = model;
  // Self-assignment through a reference must keep the one part and spare2.
  model = self;
  EXPECT_EQ(model.size(), 1u);
  EXPECT_EQ(model.spare2, Vec3d(1, 2, 3));
  EXPECT_TRUE(model.SetModified(false));
  EXPECT_FALSE(model.IsModified());
}

TEST(GonsATest, NameAfterPathTakesTheWholePathAndSetsTheFlag) {
  GonsA model;
  model.push_back(SamplePart());
  model.name = "old";
  const Text path = "/work/\x83\x82\x83\x66\x83\x8B/a b.stl";  // a folder name in code page 932
  // The whole path, bytes unchanged, becomes the model name, the flag is set, and part names are
  // left alone.
  NameAfterPath(model, path);
  EXPECT_EQ(model.GetName(), path);
  EXPECT_TRUE(model.IsModified());
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].GetName(), "part");
  // A reader without a path still marks the model as read.
  GonsA unnamed;
  // An empty path gives an empty name but still sets the flag.
  NameAfterPath(unnamed, Text());
  EXPECT_EQ(unnamed.GetName(), "");
  EXPECT_TRUE(unnamed.IsModified());
}

TEST(GonsATest, KeepPartKeepsOnlyPartsWithSomethingToDraw) {
  struct Case {
    const char* what;
    Gons part;
    bool kept;
  };
  Gons onlyFaces, onlyLines, onlyPoints, onlyMaterial, onlyNormals;
  onlyFaces.faces = {{{0, -1, -1}, {0, -1, -1}, {0, -1, -1}}};
  onlyLines.lines = {{0, 1}};
  onlyPoints.vertices = {{1, 2, 3}};
  onlyMaterial.SetName("m");
  onlyMaterial.SetTexture("t.png");
  onlyNormals.normals = {{0, 0, 1}};
  onlyNormals.texCoords = {{0, 0}};
  // Faces, lines or bare points count as something to draw; material, normals or texture
  // coordinates alone do not.
  const Case cases[] = {
      {"sample", SamplePart(), true},   {"faces", onlyFaces, true},         {"lines", onlyLines, true},
      {"points", onlyPoints, true},     {"material only", onlyMaterial, false},
      {"normals and texture coordinates only", onlyNormals, false}, {"default", Gons(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HasDrawing(c.part), c.kept);
    GonsA model;
    model.push_back(SamplePart());
    // KeepPart must agree with HasDrawing, appending the part only when true, so the model holds
    // two parts or still only the sample.
    EXPECT_EQ(KeepPart(model, Gons(c.part)), c.kept);
    ASSERT_EQ(model.size(), c.kept ? 2u : 1u);
    if (c.kept) {
      EXPECT_EQ(model.back().GetName(), c.part.GetName());
    }
  }
}

// A part whose faces name no vertex is still kept (the conversion says it
// leaves them out); faces without corners alone, or lines alone, are not.
// Transforms count above a shape drawn: a face with corners or a polyline
// with points, not points alone nor empty faces.
TEST(GonsGeoTest, AShapeDrawnHasFacesOrPolylines) {
  GonsGeo part;
  // Vertices alone, empty faces and an empty polyline are not drawn; one polyline with points, or
  // one face with three corners, is.
  EXPECT_FALSE(IsShapeDrawn(part));
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_FALSE(IsShapeDrawn(part));
  part.faces = {Face{}, Face{}};
  part.lines = {{}};
  EXPECT_FALSE(IsShapeDrawn(part));
  part.lines = {{}, {0, 1}};
  EXPECT_TRUE(IsShapeDrawn(part));
  part.lines.clear();
  part.faces = {Face{CornerIdx{0, -1, -1}, CornerIdx{1, -1, -1}, CornerIdx{2, -1, -1}}};
  EXPECT_TRUE(IsShapeDrawn(part));
}

TEST(GonsGeoTest, HasVerticesOrCorners) {
  GonsGeo noVertex, emptyFaces, onlyLines, onlyPoints;
  noVertex.faces = {Face{{kNoVertex, -1, -1}, {kNoVertex, -1, -1}, {kNoVertex, -1, -1}}, Face{}};
  emptyFaces.faces = {Face{}, Face{}};
  onlyLines.lines = {{0, 1}};
  onlyPoints.vertices = {{1, 2, 3}};
  // Faces whose corners name no vertex still count because they have corners; empty faces or lines
  // alone do not.
  EXPECT_TRUE(HasVerticesOrCorners(noVertex));
  EXPECT_TRUE(HasVerticesOrCorners(onlyPoints));
  EXPECT_FALSE(HasVerticesOrCorners(emptyFaces));
  EXPECT_FALSE(HasVerticesOrCorners(onlyLines));
  EXPECT_FALSE(HasVerticesOrCorners(GonsGeo()));
}

// Every corner must name a vertex of its part; a texture coordinate or
// normal index may be negative (none) but never outside its list. Long parts
// are checked on several threads: a bad corner anywhere is found.
TEST(GonsGeoTest, CornersNameTheirEntries) {
  GonsGeo part;
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  part.texCoords = {{0, 0}};
  part.normals = {{0, 0, 1}};
  const struct {
    CornerIdx corner;
    bool named;
  } cases[] = {
      {{2, 0, 0}, true},        {{0, -1, -1}, true},   {{0, -5, -9}, true},
      {{kNoVertex, 0, 0}, false}, {{-3, 0, 0}, false},  {{3, 0, 0}, false},
      {{0, 1, 0}, false},       {{0, 0, 1}, false},
  };
  // The last corner decides each case: its vertex must lie in 0..2, so -3, 3 and kNoVertex fail;
  // other indexes may be any negative but 1 is past a one-entry list.
  for (const auto& c : cases) {
    part.faces = {Face{{0, 0, 0}, {1, 0, 0}, c.corner}};
    EXPECT_EQ(CornersNameTheirEntries(part), c.named) << c.corner.vertex << " " << c.corner.normal << " " << c.corner.texCoord;
  }
  // A part with no faces passes.
  part.faces.clear();
  EXPECT_TRUE(CornersNameTheirEntries(part));
  // Polyline points name vertices too.
  for (const auto& [line, named] : std::vector<std::pair<Polyline, bool>>{
           {{0, 1, 2, 0}, true}, {{0, 3}, false}, {{-1, 0}, false}, {{2, kNoVertex}, false}}) {
    part.lines = {line};
    EXPECT_EQ(CornersNameTheirEntries(part), named) << line.back();
  }
  part.lines.clear();
  // Faces of fewer corners than asked for.
  for (const auto& [face, minCorners, named] : std::vector<std::tuple<Face, size_t, bool>>{
           {Face{{0, 0, 0}, {1, 0, 0}}, 0, true},
           {Face{{0, 0, 0}, {1, 0, 0}}, 3, false},
           {Face{}, 3, false},
           {Face{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 3, true},
           {Face{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 4, false}}) {
    part.faces = {Face{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, face};
    EXPECT_EQ(CornersNameTheirEntries(part, minCorners), named) << face.size() << " " << minCorners;
  }
  part.faces.clear();
  GonsGeo empty;
  empty.faces = {Face{{0, -1, -1}, {0, -1, -1}, {0, -1, -1}}};
  // A face naming vertex 0 fails when the part has no vertices.
  EXPECT_FALSE(CornersNameTheirEntries(empty));

  const size_t faces = 100000;
  // Each face is valid against three vertices, one normal and one coordinate, with -1 for none in
  // the other corners.
  part.faces.assign(faces, Face{{0, 0, 0}, {1, -1, 0}, {2, 0, -1}});
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    EXPECT_TRUE(CornersNameTheirEntries(part)) << threads;
    for (size_t at : {size_t{0}, size_t{40000}, faces - 1}) {
      // An out-of-range vertex at the first, a middle or the last face must be found on every
      // thread count; the vertex is then restored.
      part.faces[at][1].vertex = 3;
      EXPECT_FALSE(CornersNameTheirEntries(part)) << threads << " " << at;
      part.faces[at][1].vertex = 1;
      // Dropping the third corner passes the default check but fails a minimum of 3; the push
      // restores the original corner.
      part.faces[at].pop_back();
      EXPECT_TRUE(CornersNameTheirEntries(part)) << threads << " " << at;
      EXPECT_FALSE(CornersNameTheirEntries(part, 3)) << threads << " " << at;
      part.faces[at].push_back(CornerIdx{2, 0, -1});
    }
  }
  SetWorkerThreads(0);
}

}  // namespace
