// The OBJ reader's part building against the plain way: a part that shares
// only what its faces and polylines use ends as the part that copies the
// whole lists.
#include "meshpage/readers_text/obj_parts.h"

#include <gtest/gtest.h>

#include <random>

#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "tests/support/meshpage/obj_reference.h"

namespace {

// The reference: the whole global lists copied into the part, as the format's
// first readers built parts, a corner index outside its list made -1 (it
// names nothing), then the same normal calculation and Pack.
Gons NaiveBuild(const std::vector<Vec3d>& v, const std::vector<Vec3d>& n, const std::vector<Vec2d>& t,
                const FaceList& faces, const PolylineList& lines, const Text& object, const Text& group) {
  Gons part;
  part.vertices = v;
  part.normals = n;
  part.texCoords = t;
  part.faces = faces;
  for (Face& face : part.faces)
    for (CornerIdx& c : face) {
      if (!NamesEntry(c.vertex, v.size())) c.vertex = kNoVertex;
      if (!NamesEntry(c.normal, n.size())) c.normal = -1;
      if (!NamesEntry(c.texCoord, t.size())) c.texCoord = -1;
    }
  part.lines = lines;
  part.SetName(group.empty() ? object : group);
  if (n.empty()) CalcNormal(part, 30);
  Pack(part);
  return part;
}

void ExpectSamePart(const Gons& a, const Gons& b) {
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.normals, b.normals);
  EXPECT_EQ(a.texCoords, b.texCoords);
  EXPECT_EQ(a.faces, b.faces);
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.color, b.color);
}

TEST(BuildGonsTest, TakesOnlyWhatThePartUsesWithTheSameResult) {
  std::mt19937 rng(8);
  for (int round = 0; round < 200; ++round) {
    auto count = [&](int max) { return static_cast<int>(rng() % (max + 1)); };
    std::vector<Vec3d> v(count(30)), n(round % 3 == 0 ? 0 : count(10));
    std::vector<Vec2d> t(count(10));
    // Few distinct values, so that Pack merges.
    for (auto& p : v) p = Vec3d(count(3), count(3), count(1));
    for (auto& p : n) p = Vec3d(count(1), count(1), 1).Normalized();
    for (auto& p : t) p = Vec2d(count(2), count(2));
    auto index = [&](int size) { return static_cast<int32_t>(rng() % (size + 6)) - 3; };  // some out of range
    FaceList faces(count(6));
    for (Face& f : faces) {
      f.resize(count(5));
      for (CornerIdx& c : f)
        c = CornerIdx{index(static_cast<int>(v.size())), index(static_cast<int>(n.size())),
                      index(static_cast<int>(t.size()))};
    }
    PolylineList lines(count(2));
    for (Polyline& l : lines) {
      l.resize(count(4));
      for (int32_t& i : l) i = index(static_cast<int>(v.size()));
    }
    SCOPED_TRACE(round);
    ExpectSamePart(BuildGons(v, n, t, faces, lines, "obj", round % 2 ? "grp" : ""),
                   NaiveBuild(v, n, t, faces, lines, "obj", round % 2 ? "grp" : ""));
  }
}

}  // namespace
