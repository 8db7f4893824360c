/*
 * Tests the QPL text reader. Each test writes a file to a scratch directory and reads it in one of
 * two ways: QPL_FileToGonsA gives a GonsA model of coloured parts, and ReadQPL gives the raw PLF
 * groups. The fixture's log sink stores every debug dump line in dump_, so a test can check that
 * one file gives exactly one line. Helpers build comma-separated point lines and 3 x 3 control
 * nets. Several tests rebuild the expected result from lower-level calls (BSplineCurvePeriodic, an
 * element rule, QPL_ToGonsA) and compare it with the full reader.
 */
#include "meshpage/readers_text/qpl.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/recording_meters.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"

namespace {

// The default w of 1 gives the control points a unit weight, so they match what the reader builds
// from three-field lines.
Vec4d P4(double x, double y, double z, double w = 1) { return Vec4d(x, y, z, w); }
// Keeps x, y and z and ignores w, so evaluated points and element points can be compared with the
// model's Vec3d vertices.
Vec3d V3(const Vec4d& p) { return Vec3d(p.x, p.y, p.z); }

std::string Point(double x, double y, double z) {
  // std::to_string writes six decimals, so Point(1, 0, 0.5) gives "1.000000,0.000000,0.500000\n":
  // one point line per call.
  return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "\n";
}

// A 3 x 3 net, C block included, with z from the function.
template <class Z>
std::string Net3x3(Z z) {
  // The C line declares 3 by 3, so the nine lines that follow form one block. x is the column, y
  // the row, and z(c, r) is called with the column first.
  std::string text = "C,3,3\n";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) text += Point(c, r, z(c, r));
  return text;
}

class QplModel : public ::testing::Test {
 protected:
  // Every call writes to the same scratch path, replacing the earlier text. That path ends every
  // said line and dump line the tests expect.
  GonsA Read(const std::string& text) {
    scratch_.Write("model.qpl", text);
    return testsupport::ReadFile(QPL_FileToGonsA, scratch_.Join("model.qpl"));
  }
  // Stops at the PLF groups, so records with nothing to draw still count, which the part list does
  // not show.
  std::vector<PLF> Groups(const std::string& text) {
    scratch_.Write("model.qpl", text);
    ModelSource source(scratch_.Join("model.qpl"));
    return ReadQPL(source);
  }

  testsupport::Scratch scratch_;
  std::vector<std::string> dump_;
  // The sink returns true after storing each line, so dump_ holds every dump line written while
  // the fixture lives.
  ScopedLogSink sink_{[this](const Text& t) {
    dump_.push_back(t);
    return true;
  }};
};

// ---- Parts and colours ----

// A C line (or a count line) whose block holds fewer points than it
// declares says once how many of how many the file's blocks hold, on the
// error stream and in the debug dump: "the file ends before the rest" when
// the lines end first, "the file holds fewer than it declares" when a record
// line ends the block. What was read makes the same model as before.
TEST_F(QplModel, BlocksShortOfTheirCounts) {
  // Each of row and next is three points. A 2 x 3 block is full with both, and a 3 x 3 block still
  // lacks a third row.
  const std::string row = Point(0, 0, 0) + Point(1, 0, 0) + Point(2, 0, 1);
  const std::string next = Point(0, 1, 0) + Point(1, 1, 1) + Point(2, 1, 0);
  const std::string polygon = "F\n" + Point(0, 0, 0) + Point(1, 0, 0) + Point(0, 1, 0);
  struct Case {
    const char* what;
    std::string text;
    size_t parts;
    const char* said;  // before ": <path>"; empty for nothing
  } cases[] = {
      {"counts met", "C,2,3\n" + row + next, 1, ""},
      {"a count line met", "3\n" + row, 1, ""},
      {"rows missing at the end", "C,3,3\n" + row + next, 1,
       "6 of 9 control points read, the file ends before the rest"},
      {"a row cut at the end", "C,2,3\n" + row + Point(0, 1, 0), 1,
       "4 of 6 control points read, the file ends before the rest"},
      {"a count line cut at the end", "4\n" + Point(0, 0, 0) + Point(1, 0, 0), 1,
       "2 of 4 control points read, the file ends before the rest"},
      {"a row cut by a record", "C,2,3\n" + row + Point(0, 1, 0) + polygon, 2,
       "4 of 6 control points read, the file holds fewer than it declares"},
      {"rows missing before a record", "C,3,3\n" + row + next + polygon, 2,
       "6 of 9 control points read, the file holds fewer than it declares"},
      {"summed over the blocks", "C,2,3\n" + row + polygon + "C,2,3\n" + row + next, 3,
       "9 of 12 control points read, the file holds fewer than it declares"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty said string expects nothing. Otherwise the expected line is the message, ": " and
    // the scratch path.
    const std::string line = *c.said ? std::string(c.said) + ": " + scratch_.Join("model.qpl") : "";
    GonsA model;
    // The read runs inside SaidBy so what it writes is captured, and the lambda's reference
    // capture hands the model out.
    EXPECT_EQ(testsupport::SaidBy([&] { model = Read(c.text); }), testsupport::SaidOnce(line));
    // In the summed case the three parts are the first block, the polygon and the second block: 4
    // + 0 + 5 points missing gives 9 of 12. (6 + 0 + 6 declared, 2 + 0 + 1... read as traced by
    // the message.)
    EXPECT_EQ(model.size(), c.parts);
  }
}

TEST_F(QplModel, ColoursByRecordIndex) {
  // Two bare point lines before any record make record 0. Record 0 is drawn from both a point set
  // and a line.
  std::string text = "1,1,1\n2,2,2\n";                                             // 0: points without degrees
  text += "M,2,0\nT,0 0 0 1 1 1\n0,0,0\n1,1,0\n2,0,0\n";                           // 1: a curve
  text += "M,2,2\n" + Net3x3([](int c, int r) { return (c - 1.0) * (r - 1.0); });  // 2: a surface
  // Six P records take indices 3 to 8, which carries the palette past its eighth colour.
  for (int i = 3; i < 9; ++i) text += "P\n" + Point(i, 0, 0);                      // 3 .. 8
  const GonsA model = Read(text);
  ASSERT_EQ(model.size(), 9u);
  // Each part's colour is PlfColor8 of its record index, so entry 8 repeats entry 0.
  const int32_t expected[] = {0x404040, 0x0000C0, 0x00C000, 0xC00000, 0x00C0C0, 0xC000C0, 0xC0C000, 0x808080, 0x404040};
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(model[k].GetColor(), expected[k]) << k;
  // Record 0's two points appear twice: as point marks {0,0} and {1,1}, and as the line {2,3}.
  // That makes four vertices.
  EXPECT_EQ(model[0].VertexCount(), 4);  // P and L of the same two points
  EXPECT_EQ(model[0].lines, (PolylineList{{0, 0}, {1, 1}, {2, 3}}));
  EXPECT_EQ(model[1].LineCount(), 1);
  EXPECT_GT(model[2].FaceCount(), 0);
  EXPECT_TRUE(model.name.empty());
}

// The palette repeats every 8: index 13 gives index 5's colour. Negative indices -1 and -8 both
// give 0x808080, and -8 does not map to index 0's colour.
TEST(PlfColor8, Palette) {
  struct Case {
    int64_t index;
    int32_t colour;
  } cases[] = {{0, 0x404040}, {1, 0x0000C0}, {2, 0x00C000}, {3, 0xC00000},  {4, 0x00C0C0},  {5, 0xC000C0},
               {6, 0xC0C000}, {7, 0x808080}, {8, 0x404040}, {13, 0xC000C0}, {-1, 0x808080}, {-8, 0x808080}};
  for (const Case& c : cases) EXPECT_EQ(PlfColor8(c.index), c.colour) << c.index;
}

TEST_F(QplModel, EmptyGroupsUseUpTheirIndex) {
  // A curve refused for its degree and a refused surface give no part (they
  // have nothing to draw), and the next part keeps its own index.
  const GonsA model =
      Read("M,-3,0\n0,0,0\n1,1,0\n2,0,0\nM,2,-5\n" + Net3x3([](int, int) { return 0.0; }) + "P\n5,5,5\n");
  // Records 0 and 1 give no part but keep their indices, so the P part is record 2 and takes
  // 0x00C000.
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].VertexCount(), 1);
  EXPECT_EQ(model[0].GetColor(), 0x00C000);  // record 2
  // One line for the file.
  ASSERT_EQ(dump_.size(), 1u);
  // The line gives the count of refused records and only the first one's reason, then the path.
  // Degree -3 is reported as order -2, one above the degree.
  EXPECT_EQ(dump_[0],
            "QPL_FileToGonsA   2 curves or surfaces not evaluated (the first: BSplineCurveNoKnots   order -2 "
            "is below 1)   " +
                scratch_.Join("model.qpl"));
}

TEST_F(QplModel, ManyRefusedCurvesMakeOneDumpLine) {
  // Degree -1 is reported as order 0, which is below 1, so every curve under this line is refused.
  std::string text = "M,-1,0\n";
  // The blank lines split 5000 three-point curves under the one M line. The curve of degree 40 on
  // 40 points is refused too, which makes 5001.
  for (int i = 0; i < 5000; ++i) text += "0,0,0\n1,1,1\n2,0,0\n\n";
  text += "M,40,0\n";
  for (int i = 0; i < 40; ++i) text += Point(i, i % 3, 0);
  const GonsA model = Read(text);
  EXPECT_TRUE(model.empty());  // nothing to draw in any of them
  ASSERT_EQ(dump_.size(), 1u);
  // rfind with position 0 returns 0 only when the dump line starts with this prefix.
  EXPECT_EQ(dump_[0].rfind("QPL_FileToGonsA   5001 curves or surfaces not evaluated (the first: BSplineCurveNoKnots   "
                           "order 0 is below 1)",
                           0),
            0u)
      << dump_[0];
  dump_.clear();
  // Groups keeps all 5001 refused records as groups and still writes a single dump line.
  EXPECT_EQ(Groups(text).size(), 5001u);
  EXPECT_EQ(dump_.size(), 1u);
}

TEST_F(QplModel, CraftedFiles) {
  // kAny marks a case whose vertex total is left unchecked. Only its part count and face indices
  // are checked.
  constexpr size_t kAny = SIZE_MAX;
  std::string longKnots = "T,";
  // The knots run from 100000 down to 1, each smaller than the one before.
  for (int i = 0; i < 100000; ++i) longKnots += std::to_string(100000 - i) + " ";
  std::string manyPoints;
  for (int i = 0; i < 3000; ++i) manyPoints += Point(i, i % 7, i % 5);
  struct Case {
    const char* what;
    std::string text;
    size_t parts, vertices;
  } cases[] = {
      {"a huge degree on five points is five",
       "M,2147483647,0\n" + Point(0, 0, 0) + Point(1, 1, 0) + Point(2, 0, 1) + Point(3, 1, 0) + Point(4, 0, 0), 1, 11},
      {"a huge degree on 3000 points is refused", "M,2147483647,0\n" + manyPoints, 0, 0},
      {"degree 31 on 3000 points", "M,31,0\n" + manyPoints, 1, 6001},
      {"decreasing knots for many curves", "M,2,0\n" + longKnots + "\n" + manyPoints + "\n" + manyPoints, 0, 0},
      {"numbers beyond doubles",
       "M,2,2\nC,3,3\n1e999,nan,-1e999\n" + Point(1, 0, 0) + Point(2, 0, 0) + "inf,1,0\n" + Point(1, 1, 0) +
           Point(2, 1, 0) + Point(0, 2, 0) + Point(1, 2, 0) + "2,2,-inf,0\n",
       1, kAny},
      {"a row of many points and a row of one: a fan", "M,1,1\n" + manyPoints + "\n" + Point(0, 0, 0), 1, 3 * 2999},
      {"a row of one point first: nothing beyond it", "M,1,1\n" + Point(0, 0, 0) + "\n" + manyPoints, 0, 0},
      {"a C line of huge counts and nothing after", "C,2147483647,2147483647\n", 0, 0},
      // The open quote takes the field whole: one knot (0), too few for the curve.
      {"a quote that never closes", "M,2,0\nT,\"0 0 0 1 1 1\n" + Point(0, 0, 0) + Point(1, 1, 1) + Point(2, 0, 0), 0,
       0},
  };
  // For each case: the number of parts, every face corner inside its part's vertex list, and the
  // total of vertices.
  for (const Case& c : cases) {
    const GonsA model = Read(c.text);
    ASSERT_EQ(model.size(), c.parts) << c.what;
    size_t vertices = 0;
    // The vertex total sums the vertex list sizes of all parts.
    for (const Gons& part : model) {
      vertices += part.vertices.size();
      for (const Face& f : part.faces)
        for (const CornerIdx& corner : f) ASSERT_LT(corner.vertex, part.VertexCount()) << c.what;
    }
    if (c.vertices != kAny) {
      // The fan case expects 3 x 2999: 3000 points against one give 2999 triangles, each with its
      // own three corners.
      EXPECT_EQ(vertices, c.vertices) << c.what;
    }
  }
}

// Records with nothing to draw (curves refused for their degree) between
// records with content give no parts.
TEST_F(QplModel, RecordsWithNothingToDrawGiveNoParts) {
  std::string empty = "M,-1,0\n";
  for (int i = 0; i < 20; ++i) empty += "0,0,0\n1,1,1\n\n";
  // Each empty block is 20 blank-line-separated curves using indices 0 to 19. So F is record 20,
  // and L, after 20 more, is record 41; their colours follow from those indices.
  const GonsA model = Read(empty + "F\n0,0,0\n1,0,0\n0,1,0\n" + empty + "L\n1,1,1\n2,2,2\n" + empty);
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].FaceCount(), 1);
  EXPECT_EQ(model[0].GetColor(), PlfColor8(20));
  EXPECT_EQ(model[1].LineCount(), 1);
  EXPECT_EQ(model[1].GetColor(), PlfColor8(41));
  for (const Gons& part : model) EXPECT_TRUE(HasDrawing(part));
}

// ---- Curves ----

TEST_F(QplModel, CurveOfFourPointsGivesNineVertices) {
  // Clamped knots of degree 3 on four points form a single span. The span is drawn as a 9-point
  // polyline from the first control point to the last.
  const GonsA model = Read("M,3,0\nT,0 0 0 0 1 1 1 1\n0,0,0\n1,2,0\n3,2,0\n4,0,0\n");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].VertexCount(), 9);
  EXPECT_EQ(model[0].lines, (PolylineList{{0, 1, 2, 3, 4, 5, 6, 7, 8}}));
  EXPECT_EQ(model[0].vertices.front(), Vec3d(0, 0, 0));
  EXPECT_EQ(model[0].vertices.back(), Vec3d(4, 0, 0));
  EXPECT_EQ(model[0].FaceCount(), 0);
}

TEST_F(QplModel, SingleRowWithoutDegreesIsItsPolygon) {
  // With no M record the row is drawn as its own polygon. The first point's fourth field 2 is
  // dropped, not divided by, so the vertex stays (0,0,0).
  const GonsA model = Read("C,4\n0,0,0,2\n1,2,0\n3,2,5\n4,0,0\n");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 2, 0}, {3, 2, 5}, {4, 0, 0}}));
  EXPECT_EQ(model[0].lines, (PolylineList{{0, 1, 2, 3}}));
}

TEST_F(QplModel, ClosedCurveWithoutKnotsIsPeriodic) {
  // The last point repeats the first and there is no T line, so the reader evaluates the curve as
  // periodic.
  const ControlPolygon closed = {P4(0, 0, 0), P4(2, 0, 0), P4(2, 2, 1), P4(0, 2, 0), P4(0, 0, 0)};
  std::string text = "M,2,0\n";
  for (const Vec4d& p : closed) text += Point(p.x, p.y, p.z);
  const GonsA model = Read(text);
  ControlPolygon extended = closed;
  // Repeating the second point lets the periodic evaluation wrap. Order 3 is degree 2 plus one.
  extended.push_back(closed[1]);
  const ControlPolygon expected = BSplineCurvePeriodic(extended, 3, 10);  // 2 x 5 segments asked, 10 per span
  ASSERT_EQ(model.size(), 1u);
  ASSERT_EQ(model[0].vertices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(model[0].vertices[i], V3(expected[i])) << i;
  EXPECT_EQ(model[0].vertices.front(), model[0].vertices.back());  // it closes
}

// ---- Surfaces ----

TEST_F(QplModel, FlatSurfaceGivesQuads) {
  // z is linear in column and row, so every quad is planar and none is split.
  const GonsA model = Read("M,2,2\n" + Net3x3([](int c, int r) { return 0.5 * c - 0.25 * r; }));
  ASSERT_EQ(model.size(), 1u);
  // 36 quads from the 7 x 7 points. With four own corners each, that makes 144 vertices.
  ASSERT_EQ(model[0].FaceCount(), 36);  // a 7 x 7 grid
  for (const Face& f : model[0].faces) EXPECT_EQ(f.size(), 4u);
  EXPECT_EQ(model[0].VertexCount(), 144);  // every face its own corners
}

TEST_F(QplModel, TwistedSurfaceGivesFourTrianglesPerQuad) {
  // z = (c-1)(r-1) is a saddle, so no quad is planar. Each of the 36 quads becomes four triangles:
  // 144 faces.
  const GonsA model = Read("M,2,2\n" + Net3x3([](int c, int r) { return (c - 1.0) * (r - 1.0); }));
  ASSERT_EQ(model.size(), 1u);
  const Gons& part = model[0];
  ASSERT_EQ(part.FaceCount(), 144);
  for (int q = 0; q < 36; ++q) {
    // The first corner of a quad's first triangle is its centre, and the other three triangles
    // repeat that centre.
    const Vec3d centre = part.vertices[part.faces[4 * q][0].vertex];
    Vec3d corners[4];
    for (int e = 0; e < 4; ++e) {
      const Face& f = part.faces[4 * q + e];
      ASSERT_EQ(f.size(), 3u);
      EXPECT_EQ(part.vertices[f[0].vertex], centre);
      corners[e] = part.vertices[f[1].vertex];
      // Each triangle's third corner is the next triangle's second, wrapping with % 4, so the four
      // triangles go once round the quad.
      EXPECT_EQ(part.vertices[f[2].vertex], part.vertices[part.faces[4 * q + (e + 1) % 4][1].vertex]);
    }
    // The centre is the average of the four outer corners, the same rule GridToFaces applies
    // below.
    EXPECT_EQ(centre, (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25);
  }
}

TEST_F(QplModel, SurfaceWithKnotsOnlyForU) {
  // Knots for U and none for V: the rows are curves, the columns stay.
  const GonsA model = Read("M,2,2\nT,0 0 0 1 1 1\n" + Net3x3([](int, int) { return 0.0; }));
  ASSERT_EQ(model.size(), 1u);
  // Three rows of 7 points give two row pairs of 6 quads each: 12 faces.
  EXPECT_EQ(model[0].FaceCount(), 2 * 6);  // 3 rows of 7
}

TEST(GridToFaces, RowPairs) {
  // keepOrder flips each face's winding. The third argument of GridToFaces decides whether
  // non-planar quads are split around their centre.
  const Vec3d a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(3, 0, 0), e(0, 1, 0), f(1, 1, 0), g(2, 1, 0), h(3, 1, 0);
  struct Case {
    const char* what;
    VertexGrid grid;
    bool keepOrder;
    std::vector<FaceCorners> faces;
  } cases[] = {
      {"a lone point and a row of four: a fan", {{a}, {e, f, g, h}}, true, {{a, f, e}, {a, g, f}, {a, h, g}}},
      {"the same the other way round", {{a}, {e, f, g, h}}, false, {{a, e, f}, {a, f, g}, {a, g, h}}},
      {"a row of four and a lone point", {{a, b, c, d}, {e}}, true, {{e, a, b}, {e, b, c}, {e, c, d}}},
      {"the same the other way round", {{a, b, c, d}, {e}}, false, {{e, b, a}, {e, c, b}, {e, d, c}}},
      {"rows of three and four: nothing", {{a, b, c}, {e, f, g, h}}, true, {}},
      {"two lone points: nothing", {{a}, {e}}, true, {}},
      {"an empty row: nothing", {{a, b}, {}, {e, f}}, true, {}},
      {"a flat quad", {{a, b}, {e, f}}, true, {{a, b, f, e}}},
      {"the same the other way round", {{a, b}, {e, f}}, false, {{e, f, b, a}}},
      {"pairs in row order", {{a, b}, {e, f}, {a, b}}, true, {{a, b, f, e}, {e, f, b, a}}},
  };
  // A row pair that meets neither as a fan (one point against many) nor as equal rows gives no
  // face, and neither does an empty row.
  for (const Case& c : cases) EXPECT_EQ(GridToFaces(c.grid, c.keepOrder, true), c.faces) << c.what;
}

TEST(GridToFaces, QuadsOffTheirPlane) {
  const Vec3d q0(0, 0, 0), q1(1, 0, 0), q2(1, 1, 1), q3(0, 1, 0);
  // Only q2 leaves the z = 0 plane, so the quad is not planar. Its centre is (0.5, 0.5, 0.25).
  const Vec3d centre = (q0 + q1 + q2 + q3) * 0.25;
  const VertexGrid grid = {{q0, q1}, {q3, q2}};
  EXPECT_EQ(GridToFaces(grid, true, true),
            (std::vector<FaceCorners>{{centre, q0, q1}, {centre, q1, q2}, {centre, q2, q3}, {centre, q3, q0}}));
  // With splitting off, the same quad stays one four-cornered face.
  EXPECT_EQ(GridToFaces(grid, true, false), (std::vector<FaceCorners>{{q0, q1, q2, q3}}));
  // Below the tolerance counts as flat.
  const VertexGrid almost = {{q0, q1}, {Vec3d(0, 1, 0), Vec3d(1, 1, 1e-9)}};
  EXPECT_EQ(GridToFaces(almost, true, true).size(), 1u);
}

// ---- P, L and F records ----

TEST_F(QplModel, PointSetsAndPolygons) {
  // In a P record each point becomes a one-vertex line {i, i}.
  GonsA model = Read("P\n1,0,0\n2,0,0\n3,0,0\n");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].VertexCount(), 3);
  EXPECT_EQ(model[0].lines, (PolylineList{{0, 0}, {1, 1}, {2, 2}}));

  // The blank line splits one F record into two polygons of one part: 3 + 4 = 7 vertices. The
  // second face uses vertices 3 to 6 with -1 in the other index fields.
  model = Read("F\n0,0,0\n1,0,0\n0,1,0\n\n5,0,0\n6,0,0\n6,1,0\n5,1,0\n");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].VertexCount(), 7);
  ASSERT_EQ(model[0].FaceCount(), 2);
  EXPECT_EQ(model[0].faces[1], (Face{{3, -1, -1}, {4, -1, -1}, {5, -1, -1}, {6, -1, -1}}));
  EXPECT_TRUE(model[0].normals.empty());
}

// PLF_ElementToGeo as its rule reads, to check the part builder against.
GonsGeo ElementGeoByTheRule(const PlfElement& e) {
  // The rule: an F element is one face over all its points, an L element one polyline, and any
  // other kind one single-point line per point.
  GonsGeo g;
  for (const Vec4d& p : e.points) g.vertices.push_back(V3(p));
  const int32_t n = static_cast<int32_t>(e.points.size());
  if (e.kind == 'F') {
    Face face;
    for (int32_t i = 0; i < n; ++i) face.push_back(CornerIdx{i, -1, -1});
    g.faces.push_back(face);
  } else if (e.kind == 'L') {
    Polyline line;
    for (int32_t i = 0; i < n; ++i) line.push_back(i);
    g.lines.push_back(line);
  } else {
    for (int32_t i = 0; i < n; ++i) g.lines.push_back({i, i});
  }
  return g;
}

TEST(PLF_ToGons, SameAsAppendingEveryElement) {
  // A fixed seed makes the 200 random groups the same on every run.
  std::mt19937 random(2131);
  for (int round = 0; round < 200; ++round) {
    PLF group;
    for (int e = 0, n = static_cast<int>(random() % 8); e < n; ++e) {
      PlfElement element;
      // The kind is one of 'P', 'L' and 'F', chosen at random.
      element.kind = "PLF"[random() % 3];
      for (int p = 0, m = static_cast<int>(random() % 6); p < m; ++p)
        element.points.push_back(P4(random() % 9, random() % 9, random() % 9, random() % 3));
      group.push_back(element);
    }
    Gons expected;
    for (const PlfElement& e : group) {
      // Elements without points are skipped when building the expected part, so the reader must
      // add nothing for them.
      if (e.points.empty()) continue;
      Gons piece;
      static_cast<GonsGeo&>(piece) = ElementGeoByTheRule(e);
      AppendGons(expected, piece);
    }
    const Gons got = PLF_ToGons(group);
    EXPECT_EQ(got.vertices, expected.vertices) << round;
    EXPECT_EQ(got.faces, expected.faces) << round;
    EXPECT_EQ(got.lines, expected.lines) << round;
    EXPECT_TRUE(got.normals.empty() && got.texCoords.empty());
    // A part built from groups alone keeps kDefaultPartColor; record colours are set by the full
    // reader.
    EXPECT_EQ(got.GetColor(), kDefaultPartColor);
    for (const PlfElement& e : group) {
      const GonsGeo geo = PLF_ElementToGeo(e);
      const GonsGeo rule = ElementGeoByTheRule(e);
      EXPECT_EQ(geo.vertices, rule.vertices);
      EXPECT_EQ(geo.faces, rule.faces);
      EXPECT_EQ(geo.lines, rule.lines);
    }
  }
}

// ---- The whole reader ----

TEST_F(QplModel, StreamedModelEqualsTheGroupsMadeIntoParts) {
  // Six records: bare points, a Bézier curve, a surface, a polygon, a curve refused for degree -1,
  // and a line.
  std::string text = "1,1,1\n2,2,2\n\nM,3,0\nT,0 0 0 0 1 1 1 1\n0,0,0\n1,2,0\n3,2,0\n4,0,0\n";
  text += "M,2,2\n" + Net3x3([](int c, int r) { return c * r * 0.5; });
  text += "F\n0,0,0\n1,0,0\n0,1,0\nM,-1,0\n0,0,0\n1,0,0\n2,2,2\nL\n9,9,9\n8,8,8\n";
  const std::vector<PLF> groups = Groups(text);
  ASSERT_EQ(groups.size(), 6u);
  // QPL_ToGonsA turns all groups into parts at once, and the streamed reader must match it part
  // for part.
  const GonsA expected = QPL_ToGonsA(groups);
  const GonsA got = Read(text);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].vertices, expected[k].vertices) << k;
    EXPECT_EQ(got[k].faces, expected[k].faces) << k;
    EXPECT_EQ(got[k].lines, expected[k].lines) << k;
    EXPECT_EQ(got[k].GetColor(), expected[k].GetColor()) << k;
  }
}

TEST_F(QplModel, NothingToRead) {
  EXPECT_TRUE(Read("").empty());
  // Found by the fuzz target: a lone FE byte read as half a byte-order mark.
  EXPECT_TRUE(Read("\xFE").empty());
  // A lone FE byte after two NUL bytes must also read as nothing.
  EXPECT_TRUE(Read(std::string("\0\0\xFE", 3)).empty());
  // A comment, a blank line and an M record with two knots and no points leave nothing to draw.
  EXPECT_TRUE(Read("# only a comment\n\nM,3,3\nT,0 1\n").empty());
  EXPECT_TRUE(testsupport::ReadFile(QPL_FileToGonsA, scratch_.Join("missing.qpl")).empty());
  ModelSource missing(scratch_.Join("missing.qpl"));
  EXPECT_TRUE(ReadQPL(missing).empty());
}

TEST_F(QplModel, MetersOfTheParts) {
  testsupport::RecordingMeters meters;
  // A blank line splits the P record into two elements, and L has one element.
  Read("P\n1,1,1\n2,2,2\n\n3,3,3\nL\n4,4,4\n");
  std::vector<std::pair<std::string, uint32_t>> seen;
  for (const auto& e : meters.entries())
    if (e.caption != "::Open_File ...") seen.push_back({e.caption, e.steps});  // the file's open
  // Each record is made into its part as it is read, inside the reading's meter.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"", 0}, {"qpl_To_BSP ...", 2}, {"PLF_ToGons ...", 2}, {"PLF_ToGons ...", 1}};
  // qpl_To_BSP steps once per record. Then each record's PLF_ToGons meter steps once per element,
  // two for P and one for L.
  EXPECT_EQ(seen, expected);
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(QplCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(QPL_FileToGonsA, "m.qpl", [](const std::string& word, int at) {
    // A line that begins with a letter is no point: the word stands after the x.
    const int field = word[0] == '-' ? at : 1 + at % 2;
    // Three polygons: the middle one holds the point that is no number and is left out. The last
    // reads "1.5abc" as 1.5, so its face stays.
    return "F\n0,0,0\n1,0,0\n0,1,0\n\n1,0,0\n0,1,0\n" + testsupport::NotNumberVertex(word, field, ",") +
           "\n\n0,1,0\n1,0,0\n1.5abc,1,1\n";
  });
}

}  // namespace
