#include "meshpage/model/face_fans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/meshpage/plane_shapes.h"

namespace {

using testsupport::Corners2;
using testsupport::FanShapes;
using testsupport::ShoelaceArea;

// A plane tilted against every axis: corners (x, y) of a shape lie at
// origin + x * u + y * v.
const Vec3d kOrigin(5, -2, 7);
const Vec3d kU = Vec3d(0.8, 0.36, -0.48);
const Vec3d kV = Vec3d(0, 0.8, 0.6);

// The shape as one face of a part: a vertex per corner, one normal for
// all, and each corner's own texture coordinate; reversed, it winds the
// other way (and faces the other way) from the same first corner.
Gons ShapePart(const Corners2& corners, bool reversed) {
  Gons part;
  Face face;
  for (size_t i = 0; i < corners.size(); ++i) {
    const size_t k = reversed ? (corners.size() - i) % corners.size() : i;
    const auto& [x, y] = corners[k];
    part.vertices.push_back(kOrigin + kU * x + kV * y);
    part.texCoords.push_back({x, y});
    face.push_back({static_cast<int32_t>(i), 0, static_cast<int32_t>(i)});
  }
  part.normals.push_back(kU.Cross(kV) * (reversed ? -1.0 : 1.0));
  part.faces.push_back(face);
  return part;
}

std::vector<std::vector<Vec3d>> FacePointsOf(const FaceList& faces, const std::vector<Vec3d>& vertices) {
  std::vector<std::vector<Vec3d>> out;
  for (const Face& f : faces) {
    auto& points = out.emplace_back();
    for (const CornerIdx& c : f) points.push_back(vertices[static_cast<size_t>(c.vertex)]);
  }
  return out;
}

// What a face's replacement must be: made of the face's own corners (each
// triple of indices as the face has it), and fans from their first corners
// that cover the face's area once, none turning against its normal.
void ExpectCovers(const Face& face, const FaceList& out, const Gons& part, double area, const std::string& name) {
  for (const Face& f : out)
    for (const CornerIdx& c : f) EXPECT_NE(std::find(face.begin(), face.end(), c), face.end()) << name;
  const testsupport::FanCover cover = testsupport::FansOf(FacePointsOf(out, part.vertices), part.normals[0]);
  EXPECT_NEAR(cover.covered, area, 1e-9 * area) << name;
  EXPECT_LE(cover.against, 1e-12 * area) << name;
}

TEST(FitFaceToFanTest, EachShapeIsWrittenSoThatItsFansCoverIt) {
  for (const testsupport::PlaneShape& shape : FanShapes()) {
    for (const bool reversed : {false, true}) {
      const std::string name = shape.name + (reversed ? " (reversed)" : "");
      const Gons part = ShapePart(shape.corners, reversed);
      const Face& face = part.faces[0];
      const double area = ShoelaceArea(shape.corners);
      FaceList out;
      const FanFit fit = FitFaceToFan(face, part.vertices, out);
      if (shape.convex || shape.name == "L from its inner corner") {
        EXPECT_EQ(fit, FanFit::kCovers) << name;
        EXPECT_TRUE(out.empty()) << name;
        ExpectCovers(face, {face}, part, area, name);
        continue;
      }
      ASSERT_TRUE(fit == FanFit::kTurned || fit == FanFit::kTriangles) << name;
      if (fit == FanFit::kTurned) {
        ASSERT_EQ(out.size(), 1u) << name;
        // The same corners in the same order, from another one.
        const auto at = std::find(face.begin(), face.end(), out[0][0]);
        ASSERT_NE(at, face.end()) << name;
        Face turned(at, face.end());
        turned.insert(turned.end(), face.begin(), at);
        EXPECT_EQ(out[0], turned) << name;
      } else {
        EXPECT_EQ(out.size(), face.size() - 2) << name;
        for (const Face& f : out) EXPECT_EQ(f.size(), 3u) << name;
      }
      ExpectCovers(face, out, part, area, name);
    }
  }
  // The L from an arm's end turns to its inner corner.
  const Gons l = ShapePart(FanShapes()[1].corners, false);
  FaceList out;
  EXPECT_EQ(FitFaceToFan(l.faces[0], l.vertices, out), FanFit::kTurned);
}

// Faces with nothing to cover, or none that their own corners can tile,
// stay as the file gives them.
TEST(FitFaceToFanTest, FacesThatCannotBeTiledStay) {
  struct Case {
    const char* name;
    Corners2 corners;
    FanFit fit;
  };
  const Case cases[] = {
      {"corners on one line", {{0, 0}, {1, 0}, {3, 0}, {2, 0}}, FanFit::kCovers},
      {"corners on one point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, FanFit::kCovers},
      {"bow tie without area", {{0, 0}, {2, 0}, {0, 1}, {2, 1}}, FanFit::kCovers},
      {"an edge through the bottom", {{0, 0}, {4, 0}, {4, 2}, {1, -1}, {0, 2}}, FanFit::kKeptAsRead},
  };
  for (const Case& c : cases) {
    const Gons part = ShapePart(c.corners, false);
    FaceList out;
    EXPECT_EQ(FitFaceToFan(part.faces[0], part.vertices, out), c.fit) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  // A quad bent out of its plane is judged as it faces its normal: from
  // there it is convex.
  Gons bent = ShapePart({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, false);
  bent.vertices[2] = bent.vertices[2] + kU.Cross(kV) * 0.7;
  FaceList out;
  EXPECT_EQ(FitFaceToFan(bent.faces[0], bent.vertices, out), FanFit::kCovers);
}

TEST(CoverFacesByFansTest, ReplacesOnlyTheFacesItMustInTheirPlaces) {
  const auto shapes = FanShapes();
  // One part: a convex quad, the L from an arm's end, a triangle, a comb, a
  // convex 9-gon, each moved along so that none shares a vertex.
  const Corners2 pieces[] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                             shapes[1].corners,
                             {{0, 0}, {1, 0}, {0, 1}},
                             shapes[3].corners,
                             shapes[6].corners};
  Gons part;
  part.SetName("wall");
  part.SetColor(0x123456);
  part.normals.push_back(kU.Cross(kV));
  for (size_t s = 0; s < std::size(pieces); ++s) {
    Face face;
    for (const auto& [x, y] : pieces[s]) {
      face.push_back({part.VertexCount(), 0, -1});
      part.vertices.push_back(kOrigin + kU * (x + 20.0 * s) + kV * y);
    }
    part.faces.push_back(face);
  }
  const Gons before = part;
  GonsA model;
  model.push_back(part);
  model.push_back(ShapePart({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false));  // nothing to change
  FanChanges changes;
  const GonsA out = CoverFacesByFans(model, &changes);
  EXPECT_EQ(changes.turned, 1u);
  EXPECT_EQ(changes.triangulated, 1u);
  EXPECT_EQ(changes.keptAsRead, 0u);
  ASSERT_EQ(out.size(), 2u);
  const Gons& changed = out[0];
  EXPECT_EQ(changed.vertices.size(), before.vertices.size());
  EXPECT_EQ(changed.GetMtl().ToString(), before.GetMtl().ToString());
  // The quad, then the turned L, the triangle, the comb's triangles, the 9-gon.
  const size_t combTriangles = shapes[3].corners.size() - 2;
  ASSERT_EQ(changed.faces.size(), 4 + combTriangles);
  EXPECT_EQ(changed.faces[0], before.faces[0]);
  EXPECT_EQ(changed.faces[1].size(), before.faces[1].size());
  EXPECT_NE(changed.faces[1], before.faces[1]);
  EXPECT_EQ(changed.faces[2], before.faces[2]);
  for (size_t f = 3; f < 3 + combTriangles; ++f) EXPECT_EQ(changed.faces[f].size(), 3u);
  EXPECT_EQ(changed.faces.back(), before.faces[4]);
  EXPECT_EQ(out[1].faces, model[1].faces);
}

}  // namespace
