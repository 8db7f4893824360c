#include "meshpage/model/normals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/recording_meters.h"

namespace {

// The calculation as written, step by step, with nothing cached: the
// reference that the real one must match bit for bit. Corners whose vertex is
// outside the list read (0, 0, 0) and join no vertex; a face whose normal
// cannot be told (a unit not finite) has none.
bool LiteralCalcNormal(Gons& part, uint16_t angle) {
  if (part.faces.empty() || part.vertices.empty()) return false;
  bool flat = angle == 0 || angle >= 180;
  double threshold = std::cos(angle * 0.017453292519943295 + 0.0017453292519943296);
  std::vector<Vec3d> vertices = part.vertices;
  FaceList faces = part.faces;
  auto valid = [&](int v) { return v >= 0 && v < static_cast<int>(vertices.size()); };
  std::vector<Vec3d> faceNormals(faces.size(), Vec3d(0, 0, 0));
  std::vector<std::vector<int>> vertexFaces(vertices.size());
  std::vector<int> serialOf(faces.size(), -1);
  int serial = 0;
  for (size_t f = 0; f < faces.size(); ++f) {
    if (faces[f].empty()) continue;
    serialOf[f] = serial;
    for (CornerIdx& c : faces[f]) {
      if (valid(c.vertex)) vertexFaces[c.vertex].push_back(static_cast<int>(f));
      c.normal = serial++;
    }
    Vec3d sum(0, 0, 0);
    Vec3d p0 = PointAt(vertices, faces[f][0].vertex);
    for (size_t k = 1; k < faces[f].size(); ++k)
      sum = sum + (PointAt(vertices, faces[f][k - 1].vertex) - p0).Cross(PointAt(vertices, faces[f][k].vertex) - p0);
    // A face whose unit is not finite (a corner NaN, products that overflow) counts as zero.
    faceNormals[f] = sum.Normalized().IsFinite() ? sum : Vec3d(0, 0, 0);
  }
  std::vector<Vec3d> normals;
  if (flat) {
    normals = faceNormals;
    for (size_t f = 0; f < faces.size(); ++f)
      for (CornerIdx& c : faces[f]) c.normal = static_cast<int>(f);
  } else {
    normals.assign(serial, Vec3d(0, 0, 0));
    for (size_t f = 0; f < faces.size(); ++f) {
      if (faces[f].empty()) continue;
      Vec3d nf = faceNormals[f].Normalized();
      for (size_t ci = 0; ci < faces[f].size(); ++ci) {
        int k = serialOf[f] + static_cast<int>(ci);
        int v = faces[f][ci].vertex;
        if (valid(v)) {
          for (int g : vertexFaces[v]) {
            for (size_t cj = 0; cj < faces[g].size(); ++cj) {
              if (faces[g][cj].vertex != v) continue;
              int m = serialOf[g] + static_cast<int>(cj);
              Vec3d ng = faceNormals[g].Normalized();
              bool sameClass = DirectionCode(nf) == DirectionCode(ng) || PlaneCode(nf) == PlaneCode(ng);
              if (sameClass && nf.Dot(ng) >= threshold) {
                normals[k] = normals[k] + ng;
                normals[m] = normals[m] + nf;
              }
            }
          }
        }
        if (normals[k] == Vec3d(0, 0, 0)) normals[k] = nf;
        faces[f][ci].normal = k;
      }
    }
  }
  part.normals = NormalizeAll(normals);
  part.faces = faces;
  return true;
}

Gons Cube() {
  Gons g;
  for (int i = 0; i < 8; ++i) g.vertices.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) g.faces.push_back({{q[0], -1, -1}, {q[1], -1, -1}, {q[2], -1, -1}, {q[3], -1, -1}});
  return g;
}

// Two triangles hinged on the edge (0,0,0)-(0,1,0), with normals tilted by
// a and b degrees from +Z towards +X, turned by `turn` afterwards.
Gons Hinge(double a, double b, const Vec3d& turn) {
  auto side = [](double degrees) {
    double r = degrees * kRadPerDeg;
    return Vec3d(std::cos(r), 0, -std::sin(r));
  };
  Gons g;
  g.vertices = RotatePoints({{0, 0, 0}, {0, 1, 0}, side(a), side(b) * -1}, turn);
  g.faces = {{{0, -1, -1}, {2, -1, -1}, {1, -1, -1}}, {{0, -1, -1}, {1, -1, -1}, {3, -1, -1}}};
  return g;
}

Vec3d FaceUnit(const Gons& g, size_t f) {
  const Face& face = g.faces[f];
  Vec3d p0 = g.vertices[face[0].vertex];
  return (g.vertices[face[1].vertex] - p0).Cross(g.vertices[face[2].vertex] - p0).Normalized();
}

void ExpectNear(const Vec3d& a, const Vec3d& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(CalcNormalTest, PartWithoutFacesOrVerticesIsRefused) {
  Gons noVertices;
  noVertices.faces = {{{0, -1, -1}}};
  noVertices.normals = {{1, 0, 0}};
  Gons noFaces;
  noFaces.vertices = {{1, 2, 3}};
  EXPECT_FALSE(CalcNormal(noVertices, 30));
  EXPECT_FALSE(CalcNormal(noFaces, 30));
  EXPECT_EQ(noVertices.normals, (std::vector<Vec3d>{{1, 0, 0}}));
  EXPECT_EQ(noVertices.faces[0][0].normal, -1);
  GonsA model;
  model.push_back(noVertices);
  model.push_back(noFaces);
  GonsA out = CalcNormals(model, 30);
  ExpectSameGeometry(out[0], noVertices);
  ExpectSameGeometry(out[1], noFaces);
}

TEST(CalcNormalTest, FlatForAngleZeroAndFromHalfTurn) {
  for (uint16_t angle : {0, 180, 200}) {
    Gons g = Cube();
    g.faces.push_back({});
    ASSERT_TRUE(CalcNormal(g, angle));
    ASSERT_EQ(g.normals.size(), 7u);
    for (size_t f = 0; f < 6; ++f) {
      for (const CornerIdx& c : g.faces[f]) EXPECT_EQ(c.normal, static_cast<int>(f));
      EXPECT_EQ(g.normals[f], FaceUnit(g, f));
    }
    EXPECT_EQ(g.normals[6], Vec3d(0, 0, 0));  // the face without corners keeps its entry
    EXPECT_TRUE(g.faces[6].empty());
  }
}

TEST(CalcNormalTest, CubeKeepsOneNormalPerFace) {
  Gons g = Cube();
  ASSERT_TRUE(CalcNormal(g, 30));
  ASSERT_EQ(g.normals.size(), 24u);
  int serial = 0;
  for (size_t f = 0; f < 6; ++f)
    for (const CornerIdx& c : g.faces[f]) {
      EXPECT_EQ(c.normal, serial++);
      EXPECT_EQ(g.normals[c.normal], FaceUnit(g, f));
    }
  Pack(g);
  EXPECT_EQ(g.normals.size(), 6u);
  EXPECT_EQ(g.vertices.size(), 8u);
}

TEST(CalcNormalTest, CoplanarGridSharesThePlaneNormal) {
  Gons g;
  const int n = 4;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) g.vertices.push_back({x * 0.5, y * 0.25, 2});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      g.faces.push_back({{a, -1, -1}, {b, -1, -1}, {d, -1, -1}});
      g.faces.push_back({{a, -1, -1}, {d, -1, -1}, {c, -1, -1}});
    }
  ASSERT_TRUE(CalcNormal(g, 30));
  for (const Vec3d& normal : g.normals) EXPECT_EQ(normal, Vec3d(0, 0, 1));
  Pack(g);
  EXPECT_EQ(g.normals.size(), 1u);
}

TEST(CalcNormalTest, FoldedPairSmoothsWithinTheCreaseAngle) {
  const Vec3d turn(0.3, 0.5, 0.7);  // no normal component near zero
  Gons g = Hinge(15, 35, turn);
  Vec3d na = FaceUnit(g, 0), nb = FaceUnit(g, 1);
  ASSERT_EQ(DirectionCode(na), DirectionCode(nb));
  Gons smooth = g;
  ASSERT_TRUE(CalcNormal(smooth, 30));
  Vec3d both = (na + nb).Normalized();
  ExpectNear(smooth.normals[smooth.faces[0][0].normal], both);  // vertex 0, shared
  ExpectNear(smooth.normals[smooth.faces[0][2].normal], both);  // vertex 1, shared
  ExpectNear(smooth.normals[smooth.faces[0][1].normal], na);    // vertex 2, own
  ExpectNear(smooth.normals[smooth.faces[1][0].normal], both);
  ExpectNear(smooth.normals[smooth.faces[1][2].normal], nb);
  Gons sharp = g;
  ASSERT_TRUE(CalcNormal(sharp, 15));
  for (int c = 0; c < 3; ++c) {
    ExpectNear(sharp.normals[sharp.faces[0][c].normal], na);
    ExpectNear(sharp.normals[sharp.faces[1][c].normal], nb);
  }
}

TEST(CalcNormalTest, DifferentDirectionClassesDoNotSmooth) {
  // One face exactly along +Z, the other tilted by 10 degrees with no zero component.
  Gons g;
  g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  Vec3d tilt = Vec3d(0.1, 0.12, 1).Normalized();
  // Fourth vertex lifted so the second face's normal is tilt: solve tilt . (p - (1,0,0)) = 0.
  double z = -(tilt.x * 0 + tilt.y * 1) / tilt.z;
  g.vertices[3] = {1, 1, z};
  g.faces = {{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}, {{2, -1, -1}, {1, -1, -1}, {3, -1, -1}}};
  Vec3d n0 = FaceUnit(g, 0), n1 = FaceUnit(g, 1);
  ASSERT_EQ(n0, Vec3d(0, 0, 1));
  ASSERT_NE(DirectionCode(n0), DirectionCode(n1));
  ASSERT_NE(PlaneCode(n0), PlaneCode(n1));
  ASSERT_GT(n0.Dot(n1), std::cos(30 * kRadPerDeg));
  ASSERT_TRUE(CalcNormal(g, 30));
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(g.normals[g.faces[0][c].normal], n0);
    ExpectNear(g.normals[g.faces[1][c].normal], n1);
  }
}

TEST(CalcNormalTest, ThresholdIsTheAnglePlusATenthOfADegree) {
  // Normals in the XZ plane (same plane class), 30 and 30.2 degrees apart.
  for (double apart : {30.0, 30.2}) {
    Gons g = Hinge(10, 10 + apart, Vec3d(0, 0, 0));
    ASSERT_EQ(PlaneCode(FaceUnit(g, 0)), PlaneCode(FaceUnit(g, 1)));
    ASSERT_TRUE(CalcNormal(g, 30));
    Vec3d shared = g.normals[g.faces[0][0].normal];
    if (apart == 30.0)
      ExpectNear(shared, (FaceUnit(g, 0) + FaceUnit(g, 1)).Normalized());
    else
      ExpectNear(shared, FaceUnit(g, 0));
  }
}

TEST(CalcNormalTest, DegenerateAndEmptyFaces) {
  Gons g;
  g.vertices = {{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  g.faces = {{{0, -1, -1}, {0, -1, -1}, {0, -1, -1}}, {}, {{1, -1, -1}, {2, -1, -1}, {3, -1, -1}}};
  testsupport::RecordingMeters meters;
  ASSERT_TRUE(CalcNormal(g, 30));
  ASSERT_EQ(g.normals.size(), 6u);  // one per corner; the empty face adds none
  for (int c = 0; c < 3; ++c) EXPECT_EQ(g.normals[g.faces[0][c].normal], Vec3d(0, 0, 0));
  EXPECT_EQ(g.normals[g.faces[2][0].normal], Vec3d(0, 0, 1));
  EXPECT_EQ(g.faces[2][0].normal, 3);
  const auto& records = meters.entries();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].caption, "CalcNormal ...");
  EXPECT_EQ(records[0].total, 6u);
  EXPECT_EQ(records[0].steps, 4u);  // two passes over the two faces with corners
  EXPECT_TRUE(records[0].ended);
}

TEST(CalcNormalTest, CornersOutsideTheVertexListTakeTheFaceNormal) {
  Gons g;
  g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  g.texCoords = {{0.5, 0.5}};
  g.faces = {{{0, -1, 0}, {1, -1, 0}, {2, -1, 0}}, {{0, -1, -1}, {-5, -1, -1}, {3, -1, -1}, {1 << 30, -1, -1}}};
  for (uint16_t angle : {0, 30}) {
    Gons part = g;
    ASSERT_TRUE(CalcNormal(part, angle));
    Gons literal = g;
    LiteralCalcNormal(literal, angle);
    ExpectSameGeometry(part, literal);
    // Positions outside the list read (0, 0, 0): the second face is degenerate.
    const Face& face = part.faces[1];
    for (const CornerIdx& c : face) EXPECT_EQ(part.normals[c.normal], Vec3d(0, 0, 0));
    EXPECT_EQ(face[1].vertex, -5);
    EXPECT_EQ(part.faces[0][0].texCoord, 0);
  }
  // An invalid corner on a proper face gets that face's normal.
  Gons h;
  h.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  h.faces = {{{1, -1, -1}, {2, -1, -1}, {7, -1, -1}}};  // the third corner reads (0,0,0)
  ASSERT_TRUE(CalcNormal(h, 30));
  for (const CornerIdx& c : h.faces[0]) EXPECT_EQ(h.normals[c.normal], Vec3d(0, 0, 1));
}

TEST(CalcNormalTest, MatchesTheWrittenStepsBitForBit) {
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    for (uint16_t angle : {0, 1, 30, 89, 179, 180}) {
      Gons part = RandomPart(seed, seed % 5 == 0);
      // Random geometry with fewer exact zeros: nudge every vertex.
      for (size_t i = 0; i < part.vertices.size(); ++i) part.vertices[i] = part.vertices[i] + Vec3d(i * 0.01, i * 0.003, 0);
      Gons literal = part;
      bool a = CalcNormal(part, angle), b = LiteralCalcNormal(literal, angle);
      ASSERT_EQ(a, b);
      ExpectSameGeometry(part, literal);
      if (HasFailure()) {
        ADD_FAILURE() << "seed " << seed << " angle " << angle;
        return;
      }
    }
  }
}

// A fan of triangles around one centre, tilted in turn by small and large
// angles so that some neighbours smooth and some do not; with repeat, every
// other triangle names the centre twice.
Gons Fan(int triangles, bool repeat) {
  Gons g;
  g.vertices.push_back({0, 0, 0});
  for (int i = 0; i < triangles; ++i) {
    double a = 2 * 3.141592653589793 * i / triangles;
    g.vertices.push_back({std::cos(a), std::sin(a), (i % 3) * 0.4 - (i % 5) * 0.05});
  }
  for (int i = 0; i < triangles; ++i) {
    Face face = {{0, -1, -1}, {1 + i, -1, -1}, {1 + (i + 1) % triangles, -1, -1}};
    if (repeat && i % 2 == 1) face.push_back({0, -1, -1});
    g.faces.push_back(face);
  }
  return g;
}

TEST(CalcNormalTest, CrowdedVerticesMatchTheWrittenSteps) {
  // Up to 16 corners at a vertex from distinct faces take the short way;
  // more, or a face that meets the vertex twice, the long one.
  for (int triangles : {3, 15, 16, 17, 40}) {
    for (bool repeat : {false, true}) {
      for (uint16_t angle : {1, 30, 60, 120}) {
        Gons part = Fan(triangles, repeat), literal = part;
        ASSERT_TRUE(CalcNormal(part, angle));
        LiteralCalcNormal(literal, angle);
        ExpectSameGeometry(part, literal);
        if (HasFailure()) {
          ADD_FAILURE() << triangles << " triangles, repeat " << repeat << ", angle " << angle;
          return;
        }
      }
    }
  }
}

// A face of hundreds of corners finds each of its corners at a vertex by
// an index (a search from its start at each vertex would cost its length
// squared): the same bits as the written steps, with triangles sharing its
// vertices, a vertex it meets three times, and corners outside the list.
TEST(CalcNormalTest, LongFacesMatchTheWrittenSteps) {
  for (int corners : {64, 65, 300}) {
    Gons part;
    Face ring;
    for (int i = 0; i < corners; ++i) {
      const double a = 2 * 3.141592653589793 * i / corners;
      part.vertices.push_back({std::cos(a) * (1 + (i % 2) * 0.5), std::sin(a), (i % 7) * 0.01});
      ring.push_back({i, -1, -1});
    }
    // Back to the first vertex twice more, and a corner past the list.
    ring.insert(ring.begin() + corners / 3, {0, -1, -1});
    ring.insert(ring.begin() + corners / 2, {0, -1, -1});
    ring.push_back({corners + 5, -1, -1});
    part.faces.push_back(ring);
    // Triangles up from every other edge of the ring, sharing its vertices.
    part.vertices.push_back({0, 0, 1});
    for (int i = 0; i < corners; i += 2) part.faces.push_back({{i, -1, -1}, {(i + 1) % corners, -1, -1}, {corners, -1, -1}});
    for (uint16_t angle : {1, 30, 89}) {
      Gons fast = part, literal = part;
      ASSERT_TRUE(CalcNormal(fast, angle));
      LiteralCalcNormal(literal, angle);
      ExpectSameGeometry(fast, literal);
      if (HasFailure()) {
        ADD_FAILURE() << corners << " corners, angle " << angle;
        return;
      }
    }
  }
}

TEST(CalcNormalTest, TheSameBitsOnAnyNumberOfThreads) {
  // A bumpy grid of many blocks of faces and vertices, with fans, corners
  // outside the list and empty faces among them, on 1, 2 and 8 threads.
  Gons part;
  const int side = 160;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) part.vertices.push_back({x * 1.0, y * 1.0, ((x * 7 + y * 3) % 5) * 0.4});
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
      part.faces.push_back({{a, -1, -1}, {b, -1, -1}, {d, -1, -1}});
      part.faces.push_back({{a, -1, -1}, {d, -1, -1}, {(x + y) % 97 == 0 ? -3 : c, -1, -1}});
      if ((x * y) % 61 == 0) part.faces.push_back({});
    }
  part.faces.push_back(Fan(40, true).faces[3]);
  for (uint16_t angle : {30, 0}) {
    Gons literal = part;
    LiteralCalcNormal(literal, angle);
    for (int threads : {1, 2, 8}) {
      SetWorkerThreads(threads);
      Gons g = part;
      ASSERT_TRUE(CalcNormal(g, angle));
      ExpectSameGeometry(g, literal);
      if (HasFailure()) ADD_FAILURE() << threads << " threads, angle " << angle;
    }
  }
  SetWorkerThreads(0);
}

// The conversion's step gives what normals and a pack give: on random parts
// (NaN among them), flat and over-budget parts, parts without faces or
// vertices but with normals, and a part of many blocks on 1, 2 and 8 threads.
TEST(CalcPackedNormalsTest, TheSameAsNormalsThenPack) {
  // The reference packs the whole part corner by corner: the model is packed
  // first, so that only the normals change.
  auto expectSame = [](const GonsA& unpacked, uint16_t angle, const char* what) {
    const GonsA model = PackAll(unpacked);
    const GonsA twoSteps = PackAll(CalcNormals(model, angle));
    const GonsA oneStep = CalcPackedNormals(model, angle);
    ASSERT_EQ(oneStep.size(), twoSteps.size()) << what;
    for (size_t i = 0; i < oneStep.size(); ++i) ExpectSameGeometry(oneStep[i], twoSteps[i]);
  };
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    GonsA model;
    for (uint32_t k = 0; k < 3; ++k) model.push_back(RandomPart(seed * 3 + k, seed % 4 == 0));
    for (uint16_t angle : {30, 0, 180}) expectSame(model, angle, "random parts");
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
  GonsA odd;
  Gons normalsOnly;
  normalsOnly.normals = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}};
  normalsOnly.faces = {{{-1, 2, -1}, {-1, 0, -1}, {-1, 1, -1}}};
  odd.push_back(normalsOnly);
  Gons noFaces = Cube();
  noFaces.faces.clear();
  noFaces.normals = {{0, 1, 0}, {0, 1, 0}};
  odd.push_back(noFaces);
  odd.push_back(Fan(40, true));
  expectSame(odd, 30, "odd parts");

  auto grid = [](int side) {
    Gons g;
    for (int y = 0; y <= side; ++y)
      for (int x = 0; x <= side; ++x) g.vertices.push_back({x * 1.0, y * 1.0, ((x * 5 + y * 3) % 4) * 0.3});
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
        g.faces.push_back({{a, -1, -1}, {b, -1, -1}, {d, -1, -1}});
        g.faces.push_back({{a, -1, -1}, {d, -1, -1}, {(x + y) % 53 == 0 ? -4 : c, -1, -1}});
      }
    return g;
  };
  // Blocks follow each list's length: one part of many blocks; many parts of
  // fewer faces than the smallest block, of a few blocks, of some tens of
  // thousands of faces (as an exporter's parts of 65,535 vertices) and one of
  // blocks of the most.
  struct Case {
    const char* what;
    std::vector<int> sides;
  };
  const Case cases[] = {{"grid", {120}}, {"many parts", {3, 8, 40, 105, 7, 105, 366, 1, 60}}};
  for (const Case& c : cases) {
    GonsA model;
    for (int side : c.sides) model.push_back(grid(side));
    // And the written steps, part by part.
    GonsA literal = PackAll(model);
    for (Gons& part : literal) LiteralCalcNormal(part, 30);
    literal = PackAll(std::move(literal));
    for (int threads : {1, 2, 8}) {
      SetWorkerThreads(threads);
      expectSame(model, 30, c.what);
      const GonsA oneStep = CalcPackedNormals(PackAll(model), 30);
      for (size_t i = 0; i < oneStep.size(); ++i) ExpectSameGeometry(oneStep[i], literal[i]);
      if (HasFailure()) ADD_FAILURE() << c.what << ", " << threads << " threads";
    }
  }
  SetWorkerThreads(0);
}

// The conversion's step runs the parts on several threads and shows their
// meters in order on the calling one: normals, and the meters' captions,
// totals and steps, are those of each part's own normals and pack one after
// the other, for parts of faces, of no face and of too many pairings.
TEST(CalcPackedNormalsTest, PartsOnSeveralThreadsAsOneByOne) {
  GonsA model;
  model.push_back(Cube());
  Gons noFaces = Cube();
  noFaces.faces.clear();
  model.push_back(noFaces);
  Gons hostile;  // 600^3 additions at each vertex
  hostile.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  Face repeated;
  for (int r = 0; r < 600; ++r)
    for (int v : {0, 1, 2}) repeated.push_back(CornerIdx{v, -1, -1});
  hostile.faces = {repeated};
  for (int k = 0; k < 20; ++k) {
    model.push_back(RandomPart(77 + k, false));
    if (k == 9) model.push_back(hostile);
    if (k % 7 == 3) model.push_back(Fan(30 + k, true));
  }
  const GonsA packed = PackAll(model);
  testsupport::RecordingMeters::Entries oneByOne;
  GonsA expected = packed;
  {
    testsupport::RecordingMeters meters;
    for (Gons& part : expected) {
      CalcNormal(part, 30);
      PackNormals(part);
    }
    oneByOne = meters.entries();
  }
  // The cube's meters: both passes step once per face, then the pack once.
  ASSERT_GE(oneByOne.size(), 2u);
  EXPECT_EQ(oneByOne[0].caption, "CalcNormal ...");
  EXPECT_EQ(oneByOne[0].steps, 2 * model[0].faces.size());
  EXPECT_EQ(oneByOne[1].caption, "Pack ...");
  EXPECT_EQ(oneByOne[1].steps, model[0].faces.size());
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    testsupport::RecordingMeters meters;
    const GonsA got = CalcPackedNormals(packed, 30);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ExpectSameGeometry(got[i], expected[i]);
    const auto& e = meters.entries();
    ASSERT_EQ(e.size(), oneByOne.size()) << threads << " threads";
    for (size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].caption, oneByOne[i].caption) << threads << " threads, meter " << i;
      EXPECT_EQ(e[i].total, oneByOne[i].total) << threads << " threads, meter " << i;
      EXPECT_EQ(e[i].steps, oneByOne[i].steps) << threads << " threads, meter " << i;
    }
    if (HasFailure()) break;
  }
  SetWorkerThreads(0);
}

TEST(CalcNormalsTest, MovedModelGetsTheSameNormals) {
  GonsA model;
  for (uint32_t seed = 1; seed <= 30; ++seed) model.push_back(RandomPart(seed, false));
  model.push_back(Fan(20, true));
  const GonsA copied = CalcNormals(model, 30);
  GonsA moved = model;
  moved = CalcNormals(std::move(moved), 30);
  ASSERT_EQ(moved.size(), copied.size());
  for (size_t i = 0; i < moved.size(); ++i) ExpectSameGeometry(moved[i], copied[i]);
}

TEST(CalcNormalsTest, EveryPartOfACopy) {
  GonsA model;
  model.push_back(Cube());
  model.push_back(Cube());
  model[1].SetName("second");
  model.SetName("m");
  GonsA out = CalcNormals(model, 30);
  EXPECT_EQ(out[1].normals.size(), 24u);
  EXPECT_EQ(out[1].GetName(), "second");
  EXPECT_TRUE(model[0].normals.empty());
  EXPECT_EQ(out.GetName(), "m");
}

}  // namespace

namespace {

// A face that repeats its vertices thousands of times would cost the
// written smoothing n^3 additions per vertex; such a part gets flat normals
// at once. A degenerate face of a few repeats is still smoothed as written.
TEST(CalcNormalTest, RepeatedCornersBeyondTheBudgetGiveFlatNormals) {
  auto fan = [](int repeats) {
    Gons g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    Face big, small;
    for (int r = 0; r < repeats; ++r)
      for (int v : {0, 1, 2}) big.push_back(CornerIdx{v, -1, -1});
    for (int v : {1, 3, 2}) small.push_back(CornerIdx{v, -1, -1});
    g.faces = {big, small};
    return g;
  };
  Gons hostile = fan(1000);  // 1000^3 additions at each vertex
  ASSERT_TRUE(CalcNormal(hostile, 30));
  ASSERT_EQ(hostile.normals.size(), 2u);
  for (size_t f = 0; f < 2; ++f)
    for (const CornerIdx& c : hostile.faces[f]) EXPECT_EQ(c.normal, static_cast<int32_t>(f));
  EXPECT_EQ(hostile.normals[1], Vec3d(0, 0, 1));
  Gons flat = fan(1000);  // the same as asking for flat normals
  ASSERT_TRUE(CalcNormal(flat, 0));
  ExpectSameGeometry(hostile, flat);

  // Just within the budget at each vertex, beyond it together: the vertices
  // lie in different blocks of the threads' work, and the part is flat.
  Gons spread;
  spread.vertices.assign(18001, Vec3d(0, 0, 0));
  spread.vertices[9000] = {1, 0, 0};
  spread.vertices[18000] = {0, 1, 0};
  Face repeated;
  for (int r = 0; r < 500; ++r)
    for (int v : {0, 9000, 18000}) repeated.push_back(CornerIdx{v, -1, -1});
  spread.faces = {repeated};
  for (int threads : {1, 8}) {
    SetWorkerThreads(threads);
    Gons g = spread;
    ASSERT_TRUE(CalcNormal(g, 30));
    EXPECT_EQ(g.normals, (std::vector<Vec3d>{{0, 0, 1}})) << threads;
  }
  SetWorkerThreads(0);

  Gons few = fan(4), literal = fan(4);
  ASSERT_TRUE(CalcNormal(few, 30));
  ASSERT_TRUE(LiteralCalcNormal(literal, 30));
  EXPECT_EQ(few.normals.size(), 15u);
  EXPECT_EQ(few.normals, literal.normals);
}

}  // namespace

namespace {

// Faces so large that the products overflow (the box is still finite) get a
// zero normal, as a face without area does: never NaN, flat or smooth.
TEST(CalcNormalTest, FacesTooLargeForTheProductsGetZeroNormals) {
  Gons huge;
  huge.vertices = {{1e200, 0, 0}, {0, 1e200, 0}, {0, 0, 1e200}, {0, 0, 0}, {1e100, 0, 0}, {0, 1e100, 0}};
  huge.faces = {{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}, {{3, -1, -1}, {4, -1, -1}, {5, -1, -1}}};
  for (uint16_t angle : {0, 30}) {
    Gons g = huge;
    ASSERT_TRUE(CalcNormal(g, angle));
    for (const CornerIdx& c : g.faces[0]) EXPECT_EQ(g.normals[c.normal], Vec3d(0, 0, 0)) << angle;
    // Edges of 1e100: the squares of the normal overflow, so it is zero already.
    for (const CornerIdx& c : g.faces[1]) EXPECT_EQ(g.normals[c.normal], Vec3d(0, 0, 0)) << angle;
  }
}

}  // namespace
