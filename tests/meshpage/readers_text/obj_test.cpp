#include "meshpage/readers_text/obj.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "meshpage/readers_text/obj_materials.h"
#include "platform/clock.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/meshpage/obj_reference.h"
#include "tests/support/read_file.h"
#include "tests/support/scratch.h"

namespace {

constexpr char kNoTurn[] = "# Created with Kaydara FBX\n";

class ObjReaderTest : public ::testing::Test {
 protected:
  GonsA ReadText(const std::string& text, const std::string& name = "t.obj") {
    scratch_.Write(name, text);
    return testsupport::ReadFile(OBJ_ToGonsA, scratch_.Join(name));
  }
  // Read as the conversion reads it (lean: unpacked, no normals) or in full.
  GonsA ReadText(const std::string& text, bool lean) {
    scratch_.Write("t.obj", text);
    return testsupport::ReadFile(OBJ_ToGonsA, scratch_.Join("t.obj"), ReadOptions{.normalsRedone = lean});
  }

  testsupport::Scratch scratch_;
  plat::FakeClock clock_{1700000000, 0};
  plat::ScopedClock scoped_{&clock_};
};

std::vector<int32_t> Vertices(const Face& face) {
  std::vector<int32_t> out;
  for (const CornerIdx& c : face) out.push_back(c.vertex);
  return out;
}
std::vector<int32_t> TexCoords(const Face& face) {
  std::vector<int32_t> out;
  for (const CornerIdx& c : face) out.push_back(c.texCoord);
  return out;
}
std::vector<int32_t> Normals(const Face& face) {
  std::vector<int32_t> out;
  for (const CornerIdx& c : face) out.push_back(c.normal);
  return out;
}
// The x of each corner's vertex; 0 for none.
std::vector<double> CornerXs(const Gons& part, const Face& face) {
  std::vector<double> out;
  for (const CornerIdx& c : face) out.push_back(c.vertex == kNoVertex ? 0 : part.vertices.at(c.vertex).x);
  return out;
}

TEST(ObjColorTest, PaletteColor16) {
  const int32_t expected[16] = {0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080,
                                0x808080, 0x8080FF, 0x80FF80, 0x80FFFF, 0xFF8080, 0xFF80FF, 0xFFFF80, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteColor16(i), expected[i]) << i;
  EXPECT_EQ(PaletteColor16(44), 0xFF8080);
  EXPECT_EQ(PaletteColor16(-1), 0xFFFFFF);
}

TEST(ObjTokenTest, FaceCornersAndLinePairs) {
  const auto corners = ParseFaceCorners({"1", "2/3", "4//5", "6/7/8", "-1/-2/-3", "/9/", "x", "\"1/2\"/3", "1/2/3/4"});
  const std::vector<std::array<int32_t, 3>> expected = {
      {1, 0, 0}, {2, 0, 3}, {4, 5, 0}, {6, 8, 7}, {-1, -3, -2}, {0, 0, 9}, {0, 0, 0}, {0, 0, 3}, {1, 3, 2}};
  ASSERT_EQ(corners.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(corners[i].x, expected[i][0]) << i;
    EXPECT_EQ(corners[i].y, expected[i][1]) << i;
    EXPECT_EQ(corners[i].z, expected[i][2]) << i;
  }
  const auto pairs = ParseLinePairs({"12/3", "4/", "5", "6", "7"});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], (Vec2i{12, 4}));
  EXPECT_EQ(pairs[1], (Vec2i{5, 6}));
}

TEST_F(ObjReaderTest, TurnsUnlessTheHeadCarriesAMarker) {
  GonsA m = ReadText("v 1 2 3\nv 0 0 0\nv 0 1 0\nf 1 2 3\n");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].vertices[0], Vec3d(1, -3, 2));
  EXPECT_EQ(m.name, scratch_.Join("t.obj"));
  m = ReadText("# Created with Autodesk FBX SDK\nv 1 2 3\nv 0 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_EQ(m[0].vertices[0], Vec3d(1, 2, 3));
  // Only the first 16384 bytes are looked at.
  m = ReadText(std::string(16384, '#') + "\n# 1.00.2012.\nv 1 2 3\nv 0 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_EQ(m[0].vertices[0], Vec3d(1, -3, 2));
}

TEST_F(ObjReaderTest, FaceIndexForms) {
  GonsA m = ReadText(std::string(kNoTurn) + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(Vertices(m[0].faces[0]), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(TexCoords(m[0].faces[0]), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_FALSE(m[0].normals.empty());  // computed: the file has no "vn"

  m = ReadText(std::string(kNoTurn) +
               "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf -3/-3 -2/-2 -1/-1\n");
  EXPECT_EQ(Vertices(m[0].faces[0]), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(TexCoords(m[0].faces[0]), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(m[0].texCoords[2], Vec2d(0, 1));

  m = ReadText(std::string(kNoTurn) + "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1 0 0\nvn 0 0 1\nf 1//2 2//2 3\n");
  EXPECT_EQ(Normals(m[0].faces[0]), (std::vector<int32_t>{0, 0, -1}));  // "vn" present: nothing computed
  EXPECT_EQ(TexCoords(m[0].faces[0]), (std::vector<int32_t>{-1, -1, -1}));
  ASSERT_EQ(m[0].normals.size(), 1u);
  EXPECT_EQ(m[0].normals[0], Vec3d(0, 0, 1));
}

// A corner's index that names no vertex (0, past the end, counting back
// past the start) is kNoVertex, never vertex 0 or a zero value that would
// draw a spike; a texture coordinate or normal index that names none is -1.
TEST_F(ObjReaderTest, IndicesThatNameNoValue) {
  const std::string text = std::string(kNoTurn) +
                           "v 1 1 1\nv 2 1 1\nv 2 2 1\nvt 0 0\nvn 0 0 1\n"
                           "f 1 3 9\nf 1 2 0\nf 1 2 -4\nf 1/5/1 2/1/7 3/-9/-9\n";
  for (bool lean : {false, true}) {
    SCOPED_TRACE(lean ? "lean" : "full");
    const GonsA m = ReadText(text, lean);
    ASSERT_EQ(m.size(), 1u);
    const Gons& part = m[0];
    ASSERT_EQ(part.faces.size(), 4u);
    // No vertex of the file has x 0.
    for (size_t f = 0; f < 3; ++f) EXPECT_EQ(CornerXs(part, part.faces[f]), (std::vector<double>{1, 2, 0})) << f;
    EXPECT_EQ(CornerXs(part, part.faces[3]), (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(part.vertices.size(), 3u);  // no zero value among them
    EXPECT_EQ(TexCoords(part.faces[3]), (std::vector<int32_t>{-1, 0, -1}));
    if (!lean) {
      EXPECT_EQ(Normals(part.faces[3]), (std::vector<int32_t>{0, -1, -1}));
    }
  }
}

// Faces of fewer than three corners reach the model as the file has them,
// read in full or as the conversion reads them, so the conversion leaves
// them out and says so; the "#f" lines of a ".qmo" (the writer's faces of
// fewer corners) are comments, no faces.
TEST_F(ObjReaderTest, FacesOfFewerThanThreeCornersReachTheModel) {
  const std::string text = std::string(kNoTurn) +
                           "v 1 1 1\nv 2 1 1\nv 2 2 1\nvn 0 0 1\n"
                           "f 1//1 2//1 3//1\nf 1// 2//\nf 3\nf\nf 3 2\n#f  1//1    2//1\nf 3//1 2//1 1//1\n";
  for (bool lean : {false, true}) {
    SCOPED_TRACE(lean ? "lean" : "full");
    const GonsA m = ReadText(text, lean);
    ASSERT_EQ(m.size(), 1u);
    std::vector<std::vector<double>> faces;
    for (const Face& face : m[0].faces) faces.push_back(CornerXs(m[0], face));
    EXPECT_EQ(faces, (std::vector<std::vector<double>>{{1, 2, 2}, {1, 2}, {2}, {}, {2, 2}, {2, 2, 1}}));
  }
}

// A line that ends in a backslash goes on in the next one, whatever its
// statement, in the OBJ text and in the library; the lines after it keep
// their numbers. A double-byte character whose second byte is 0x5C is no
// backslash.
TEST_F(ObjReaderTest, LinesThatEndInABackslashGoOn) {
  GonsA m = ReadText(std::string(kNoTurn) +  // line 0
                     "v 1 1 \\\n1\n"           // 1-2: one vertex
                     "v 2 1 1\nv 2 2 1\nv 1 2 1\n"  // 3-5
                     "g a\\\nb\n"              // 6-7: the group "a b"
                     "f 1 2 3 \\\n4\n"         // 8-9: one face of four corners
                     "o next\n"                // 10: ends the part, its colour by this line's number
                     "f 1 \\\n2 \\\n\\\n3\n"  // 11-14: three lines go on
                     "g \x95\x5C\nf 3 2 1\no end\n");
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].name, "a b");
  EXPECT_EQ(m[0].color, PaletteColor16(10));
  ASSERT_EQ(m[0].faces.size(), 1u);
  EXPECT_EQ(m[0].faces[0].size(), 4u);
  std::vector<Vec3d> corners;
  for (const CornerIdx& c : m[0].faces[0]) corners.push_back(m[0].vertices.at(c.vertex));
  EXPECT_EQ(corners, (std::vector<Vec3d>{{1, 1, 1}, {2, 1, 1}, {2, 2, 1}, {1, 2, 1}}));
  ASSERT_EQ(m[1].faces.size(), 1u);
  EXPECT_EQ(m[1].faces[0].size(), 3u);
  EXPECT_EQ(m[2].name, "\x95\x5C");
  EXPECT_EQ(m[2].faces.size(), 1u);

  // The library, a file of its own or the OBJ file itself.
  scratch_.Write("lib.mtl", "newmtl red\nKd 1 \\\n0 0\n");
  m = ReadText("mtllib lib.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].color, 0x0000FF);
  // The file's last line ends in a backslash: it goes on into nothing.
  m = ReadText("newmtl red\nKd 0 \\\n1 0\nnewmtl \\\nblue\nKd 0 0 1\n"
               "usemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl blue\nf 3 2 1\nusemtl red\\");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].color, 0x00FF00);
  EXPECT_EQ(m[1].name, "blue");
  EXPECT_EQ(m[1].color, 0xFF0000);
}

TEST_F(ObjReaderTest, Polylines) {
  GonsA m = ReadText(std::string(kNoTurn) +
                     "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nl 1/ 2/ 2/ 3/\nl 1 2 3\nl 5\nl -1 -2\n");
  ASSERT_EQ(m.size(), 1u);
  const PolylineList& lines = m[0].lines;
  ASSERT_EQ(lines.size(), 4u);
  auto points = [&](const Polyline& l) {
    std::vector<double> xs;
    for (int32_t i : l) xs.push_back(m[0].vertices[i].x);
    return xs;
  };
  EXPECT_EQ(points(lines[0]), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(points(lines[1]), (std::vector<double>{0, 1}));
  EXPECT_TRUE(lines[2].empty());
  EXPECT_EQ(points(lines[3]), (std::vector<double>{4, 3}));
}

TEST_F(ObjReaderTest, MaterialsBeforeTheFirstUsemtl) {
  scratch_.Write("one.mtl", "newmtl red\nKd 1 0 0\n");
  scratch_.Write("two.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
  const std::string geometry = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  GonsA m = ReadText("mtllib one.mtl\n" + geometry);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].name, "");
  EXPECT_EQ(m[0].color, 0xFFFFFF);
  m = ReadText("mtllib two.mtl\n" + geometry);
  EXPECT_EQ(m[0].name, "red");
  EXPECT_EQ(m[0].color, 0x0000FF);
}

TEST_F(ObjReaderTest, UnknownUsemtlKeepsTheNameAndTakesAPaletteColour) {
  scratch_.Write("tex.png", "png");
  scratch_.Write("lib.mtl", "newmtl red\nKd 1 0 0\nmap_Kd tex.png\nnewmtl other\n");
  std::string text = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
  int lines = 6;
  for (; lines < 44; ++lines) text += "# filler\n";
  text += "usemtl nosuch\nf 1 2 3\n";
  const GonsA m = ReadText(text);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].name, "red");
  EXPECT_EQ(m[0].color, 0x0000FF);
  EXPECT_EQ(m[1].name, "red");
  EXPECT_EQ(m[1].color, 0xFF8080);
  EXPECT_EQ(m[1].texture, scratch_.Join("tex.png"));
}

TEST_F(ObjReaderTest, LibraryRules) {
  // No "mtllib": the OBJ file's own material lines.
  GonsA m = ReadText("newmtl a\nKd 0 1 0\nnewmtl b\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl b\nf 1 2 3\nusemtl a\nf 1 2 3\n");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].name, "b");
  EXPECT_EQ(m[0].color, -1);  // no "Kd"
  EXPECT_EQ(m[1].color, 0x00FF00);

  // A name with blanks is known by its first word on both sides.
  m = ReadText("newmtl my paint\nKd 1 0.5 0\nnewmtl x\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl my paint\nf 1 2 3\n");
  EXPECT_EQ(m[0].name, "my");
  EXPECT_EQ(m[0].color, 0x000080FF);

  // "mtllib" names a file in another letter case; "newmtl" without a name.
  scratch_.Write("lib.mtl", "newmtl\nKd -0.2 0 0\nnewmtl z\n");
  m = ReadText("mtllib LIB.MTL\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl\nf 1 2 3\n");
  EXPECT_EQ(m[0].name, " ");
  EXPECT_EQ(m[0].color, 0x0000FF);

  const auto mtl = ReadMTL({"# x", "  mtllib   lib.mtl  "}, scratch_.Join("t.obj"));
  ASSERT_EQ(mtl.size(), 2u);
  EXPECT_EQ(mtl[0].name, " ");
  EXPECT_EQ(mtl[1].color, -1);
}

TEST_F(ObjReaderTest, GroupAndObjectBreaks) {
  const std::string tri = "f 1 2 3\n";
  GonsA m = ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\n" + tri + "g b\n" + tri);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].name, "a");
  EXPECT_EQ(m[0].color, 0x808080);
  EXPECT_EQ(m[1].name, "");
  EXPECT_EQ(m[1].color, 0xFFFFFF);

  // "o b" stands on line 13 (0-based): palette colour 13.
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\no a\n" + tri;
  for (int i = 5; i < 13; ++i) text += "\n";
  m = ReadText(text + "o b\n" + tri);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].name, "a");
  EXPECT_EQ(m[0].color, PaletteColor16(13));
  EXPECT_EQ(m[1].name, "");
  EXPECT_EQ(m[1].color, 0xFFFFFF);

  // The same group again is no break.
  m = ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\n" + tri + "g a\n" + tri);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].faces.size(), 2u);
}

TEST_F(ObjReaderTest, MissingEmptyAndHostileFiles) {
  GonsA m = testsupport::ReadFile(OBJ_ToGonsA, scratch_.Join("missing.obj"));
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.name, "");
  m = ReadText("");
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.name, "");

  // Odd lines and indices far out of range neither crash nor hang.
  m = ReadText("v\nvn\nvt\nf\nl\nusemtl\ng\no\n"
               "v 1 2\nf 999999999 -999999999 2147483648 -2147483649\nf 1/99/99 2/-99/-99 1/1/1\n"
               "l 99 -99\nf \"1 2\" '3\nmtllib\nmtllib /nonexistent/x.mtl\n");
  ASSERT_EQ(m.size(), 2u);  // "usemtl" ended the first part
  ASSERT_EQ(m[0].faces.size(), 1u);
  EXPECT_TRUE(m[0].faces[0].empty());
  EXPECT_EQ(m[1].faces.size(), 3u);
  EXPECT_EQ(m[1].lines.size(), 1u);
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(ObjCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(OBJ_ToGonsA, "m.obj", [](const std::string& word, int at) {
    return "v 0 0 0\nv 1 0 0\nv 0 1 0\nv " + testsupport::NotNumberVertex(word, at, " ") +
           "\nv 1.5abc 1 1\nf 1 2 3\nf 2 3 4\nf 3 2 5\n";
  });
}

}  // namespace
