#include "meshpage/readers_text/mqo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/dump_lines.h"
#include "tests/support/marked_lines.h"
#include "tests/support/meshpage/corner_points.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"

namespace {

const std::string kHead = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nScene {\r\n\tpos 0 0 1500\r\n}\r\n";
const std::string kMaterials =
    "Material 2 {\r\n"
    "\t\"mat1\" shader(3) col(1.000 0.000 0.000 1.000) dif(0.800) tex(\"maps/wood.png\")\r\n"
    "\t\"mat2\" col(0.000 0.000 1.000 0.500)\r\n"
    "}\r\n";
const std::string kSquare = "\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t1 1 0\r\n\t\t0 1 0\r\n\t}\r\n";

// An object chunk with the given lines inside.
std::string Object(const std::string& name, const std::string& inside) {
  return "Object " + name + " {\r\n\tdepth 0\r\n\tvisible 15\r\n" + inside + "}\r\n";
}
// A face chunk of the lines (CR LF after each), counting those that hold a token.
std::string Faces(const std::string& lines) {
  size_t count = 0;
  for (size_t at = 0, end; at < lines.size(); at = end + 2) {
    end = lines.find("\r\n", at);
    if (end == std::string::npos) end = lines.size();
    count += lines.find_first_not_of(" \t", at) < end;
  }
  return "\tface " + std::to_string(count) + " {\r\n" + lines + "\t}\r\n";
}
GonsA Read(const std::string& text) { return MQO_TextToGonsA(text, "m.mqo"); }

// The model's own turn taken back: (x, y, z) was turned to (x, -z, y).
Vec3d Unturned(const Vec3d& v) { return Vec3d(v.x, v.z, -v.y); }

// The vertex positions of each corner of each face of a part, turned back
// to the file's axes (kNoVertexPoint for a corner that names no vertex).
FacePoints FilePoints(const Gons& part) {
  return CornerPoints(part, [](const Vec3d& v) {
    const Vec3d p = Unturned(v);
    return Vec3d(p.x + 0.0, p.y + 0.0, p.z + 0.0);
  });
}

std::vector<Text> Names(const GonsA& model) {
  std::vector<Text> out;
  for (const Gons& part : model) out.push_back(part.name);
  return out;
}

const Vec3d A(0, 0, 0), B(1, 0, 0), C(1, 1, 0), D(0, 1, 0);

TEST(MqoTest, PartsPerMaterialNamedAfterTheObject) {
  const GonsA model = Read(kHead + kMaterials +
                           Object("\"obj1\"", kSquare + Faces("\t\t3 V(0 1 2) M(0)\r\n\t\t3 V(0 2 3) M(1)\r\n")) +
                           Object("\"mat2\"", kSquare + Faces("\t\t3 V(1 2 3) M(1)\r\n")) + "Eof\r\n");
  EXPECT_EQ(model.name, "m.mqo");
  ASSERT_EQ(Names(model), (std::vector<Text>{"obj1_mat1", "obj1_mat2", "mat2"}));
  EXPECT_EQ(model[0].color, static_cast<int32_t>(0xFF0000FF));
  EXPECT_EQ(model[0].texture, "maps/wood.png");  // not found: the model's folder (none) joined
  EXPECT_EQ(model[1].color, static_cast<int32_t>(0x7FFF0000));
  EXPECT_TRUE(model[1].texture.empty());
  // Corners in reverse order; each part holds the vertices its faces use.
  EXPECT_EQ(FilePoints(model[0]), (FacePoints{{C, B, A}}));
  EXPECT_EQ(model[0].vertices.size(), 3u);
  EXPECT_EQ(FilePoints(model[2]), (FacePoints{{D, C, B}}));
  // Material parts get normals. The faces run counter-clockwise seen from +z
  // as written, so reversed they face -z, turned with the model.
  for (const Gons& part : model) {
    for (const CornerIdx& c : part.faces.at(0)) {
      ASSERT_GE(c.normal, 0);
      const Vec3d n = Unturned(part.normals[static_cast<size_t>(c.normal)]);
      EXPECT_NEAR(n.z, -1, 1e-12);
    }
  }
}

// Textures are found beside the model, as the other readers find them: a
// path that holds the file, a name in the folder tree below the model, and a
// missing file named in the model's folder.
TEST(MqoTest, TexturesFoundBesideTheModel) {
  testsupport::Scratch scratch;
  scratch.Write("maps/wood.png", "png");
  scratch.Write("deep/er/stone.png", "png");
  const std::string materials =
      "Material 3 {\r\n"
      "\t\"wood\" col(1 1 1 1) tex(\"maps/wood.png\")\r\n"
      "\t\"stone\" col(1 1 1 1) tex(\"C:\\textures\\stone.png\")\r\n"
      "\t\"lost\" col(1 1 1 1) tex(\"lost.png\")\r\n"
      "}\r\n";
  scratch.Write("m.mqo", kHead + materials +
                             Object("\"box\"", kSquare + Faces("\t\t3 V(0 1 2) M(0)\r\n\t\t3 V(0 2 3) M(1)\r\n"
                                                              "\t\t3 V(1 2 3) M(2)\r\n")) +
                             "Eof\r\n");
  const GonsA model = testsupport::ReadFile(MQO_ToGonsA, scratch.Join("m.mqo"));
  ASSERT_EQ(Names(model), (std::vector<Text>{"box_wood", "box_stone", "box_lost"}));
  EXPECT_EQ(model[0].texture, scratch.Join("maps/wood.png"));
  EXPECT_EQ(model[1].texture, scratch.Join("deep/er/stone.png"));
  EXPECT_EQ(model[2].texture, "lost.png");  // not found: the name as the model gives it
}

TEST(MqoTest, FaceWithTextureCoordinates) {
  const IndexFace f = MQO_Face("V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)");
  EXPECT_EQ(f.material, 0);
  EXPECT_EQ(f.indices, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(f.uvs, (std::vector<Vec2d>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));

  const GonsA model =
      Read(kHead + kMaterials + Object("\"q\"", kSquare + Faces("\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1)\r\n")));
  ASSERT_EQ(model.size(), 1u);
  const Gons& part = model[0];
  EXPECT_EQ(FilePoints(part), (FacePoints{{D, C, B, A}}));
  // One new coordinate (u, 1 - v) per corner, in the order of the V list.
  EXPECT_EQ(part.texCoords, (std::vector<Vec2d>{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  std::vector<int32_t> tex;
  for (const CornerIdx& c : part.faces[0]) tex.push_back(c.texCoord);
  EXPECT_EQ(tex, (std::vector<int32_t>{3, 2, 1, 0}));
}

TEST(MqoTest, FaceFields) {
  struct Case {
    const char* text;
    int32_t material;
    std::vector<int32_t> indices;
    size_t uvs;
  } cases[] = {
      {"V(0 1 2)", -1, {0, 1, 2}, 0},
      {"  V( 4  5\t6 ) M( 2 ) UV(0 0 1 1)", 2, {4, 5, 6}, 2},
      {"M(1) COL(4294967295) V(1 2 3) UV(0 0 1 1 1)", 1, {1, 2, 3}, 2},  // other fields ignored, odd UV dropped
      {"v(1 2 3) m(1)", -1, {}, 0},                                       // keys are case-sensitive
      {"", -1, {}, 0},
      {"V(1 2 3", -1, {}, 0},  // an unclosed field reads as nothing
  };
  for (const Case& c : cases) {
    const IndexFace f = MQO_Face(c.text);
    EXPECT_EQ(f.material, c.material) << c.text;
    EXPECT_EQ(f.indices, c.indices) << c.text;
    EXPECT_EQ(f.uvs.size(), c.uvs) << c.text;
  }
}

TEST(MqoTest, UndefinedPartForFacesWithoutAKnownMaterial) {
  for (const char* face : {"\t\t3 V(0 1 2)\r\n", "\t\t3 V(0 1 2) M(5)\r\n", "\t\t3 V(0 1 2) M(-1)\r\n"}) {
    const GonsA model = Read(kHead + kMaterials + Object("\"o\"", kSquare + Faces(face)));
    ASSERT_EQ(model.size(), 1u) << face;
    EXPECT_EQ(model[0].name, "Undefined") << face;
    EXPECT_EQ(model[0].color, kMqoUndefinedColor) << face;
    EXPECT_TRUE(model[0].normals.empty()) << face;
    EXPECT_EQ(FilePoints(model[0]), (FacePoints{{C, B, A}})) << face;
  }
  // It comes after the material parts.
  const GonsA model =
      Read(kHead + kMaterials + Object("\"o\"", kSquare + Faces("\t\t3 V(0 1 2)\r\n\t\t3 V(0 2 3) M(1)\r\n")));
  EXPECT_EQ(Names(model), (std::vector<Text>{"o_mat2", "Undefined"}));
}

// A corner index that names no vertex of the object (past the list,
// negative) is kNoVertex, never another vertex: the face comes out for the
// conversion to leave out and say, the faces beside it as they are. Read for
// the conversion and in full (normals over such a face) alike.
TEST(MqoTest, CornersThatNameNoVertex) {
  using Points = FacePoints;
  struct Case {
    std::string face;
    std::vector<Text> names;
    Points first;  // the first part's faces; the face "3 V(3 2 1) M(0)" follows in part o_mat1
  } cases[] = {
      {"3 V(0 1 4) M(0)", {"o_mat1"}, {{kNoVertexPoint, B, A}, {B, C, D}}},
      {"3 V(-1 1 2) M(0)", {"o_mat1"}, {{C, B, kNoVertexPoint}, {B, C, D}}},
      {"3 V(0 2147483647 2) M(0)", {"o_mat1"}, {{C, kNoVertexPoint, A}, {B, C, D}}},
      {"3 V(4 5 -7) M(0) UV(0 0 1 0 1 1)", {"o_mat1"}, {{kNoVertexPoint, kNoVertexPoint, kNoVertexPoint}, {B, C, D}}},
      {"4 V(0 1 2 -2147483648)", {"o_mat1", "Undefined"}, {{B, C, D}}},
  };
  for (const bool normalsRedone : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.face + (normalsRedone ? " (lean)" : " (full)"));
      const GonsA model =
          MQO_TextToGonsA(kHead + kMaterials + Object("\"o\"", kSquare + Faces("\t\t" + c.face + "\r\n\t\t3 V(3 2 1) M(0)\r\n")),
                          "m.mqo", ReadOptions{.normalsRedone = normalsRedone});
      ASSERT_EQ(Names(model), c.names);
      EXPECT_EQ(FilePoints(model[0]), c.first);
      EXPECT_EQ(model[0].normals.empty(), normalsRedone);
    }
  // The corner past the list in the part of faces without a known material.
  const GonsA model = Read(kHead + kMaterials + Object("\"o\"", kSquare + Faces("\t\t4 V(0 1 2 -2147483648)\r\n")));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(FilePoints(model[0]), (FacePoints{{kNoVertexPoint, C, B, A}}));
  // Faces before any vertex chunk have no vertices to name: a part of them
  // alone, without vertices.
  const GonsA before = Read(kHead + kMaterials + Object("\"o\"", Faces("\t\t3 V(0 1 2) M(0)\r\n") + kSquare));
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(before[0].vertices.empty());
  EXPECT_EQ(FilePoints(before[0]), (FacePoints{{kNoVertexPoint, kNoVertexPoint, kNoVertexPoint}}));
}

TEST(MqoTest, ChunksKnownByTheirKeyword) {
  struct Case {
    const char* what;
    std::string object;
  } cases[] = {
      {"a vertex attribute chunk with nested chunks after the vertices",
       Object("\"o\"", kSquare + "\tvertexattr {\r\n\t\tuid {\r\n\t\t\t1\r\n\t\t}\r\n\t}\r\n" +
                           Faces("\t\t3 V(0 1 2) M(0)\r\n"))},
      {"an object named after the chunk", Object("\"vertex face\"", kSquare + Faces("\t\t3 V(0 1 2) M(0)\r\n"))},
      {"a line holding the word before the vertices",
       Object("\"o\"", "\tcomment vertex 1 {\r\n\t}\r\n" + kSquare + "\tnormal_weight vertex face\r\n" +
                           Faces("\t\t3 V(0 1 2) M(0)\r\n"))},
      {"the keyword on a line of its own before the bracket",
       Object("\"o\"", "\tvertex 4\r\n\t{\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t1 1 0\r\n\t\t0 1 0\r\n\t}\r\n" +
                           Faces("\t\t3 V(0 1 2) M(0)\r\n"))},
  };
  for (const Case& c : cases) {
    const GonsA model = Read(kHead + kMaterials + c.object);
    ASSERT_EQ(model.size(), 1u) << c.what;
    EXPECT_EQ(FilePoints(model[0]), (FacePoints{{C, B, A}})) << c.what;
  }
  EXPECT_EQ(MQO_ChunkKeyword("\r\n\tdepth 0\r\n\tvertex 8 "), "vertex");
  EXPECT_EQ(MQO_ChunkKeyword("\r\nObject \"vertex\" "), "Object");
  EXPECT_EQ(MQO_ChunkKeyword(" \r\n\t \r\n"), "");
  // A chunk whose keyword is not "Object" gives nothing, whatever its name.
  EXPECT_TRUE(
      Read(kHead + kMaterials + "Objects \"o\" {\r\n" + kSquare + Faces("\t\t3 V(0 1 2)\r\n") + "}\r\n").empty());
}

TEST(MqoTest, MaterialColors) {
  struct Case {
    const char* values;
    int32_t color;
  } cases[] = {
      {"1.000 1.000 1.000 1.000", -1},  // the same value as no colour
      {"1 0 0", -1},
      {"", -1},
      {"1 0.5 0 1", static_cast<int32_t>(0xFF007FFF)},
      {"0 0 0 0", 0},
      {"0.8 0.8 0.8 0.5", 0x7FCCCCCC},
      {"2 -0.5 0 1", static_cast<int32_t>(0xFF0081FE)},  // times 255, low 8 bits
  };
  for (const Case& c : cases) EXPECT_EQ(MQO_Color(c.values), c.color) << c.values;
}

TEST(MqoTest, MaterialLines) {
  struct Case {
    const char* what;
    std::string chunks;
    std::vector<Text> names;
    std::vector<int32_t> colors;
  } cases[] = {
      {"the declared count limits the lines",
       "Material 2 {\r\n\t\"a\" col(1 0 0 1)\r\n\t\"b\" col(0 1 0 1)\r\n\t\"c\" col(0 0 1 1)\r\n}\r\n", {"a", "b"},
       {static_cast<int32_t>(0xFF0000FF), static_cast<int32_t>(0xFF00FF00)}},
      {"an empty line uses up a place", "Material 2 {\r\n\t\"a\" col(1 0 0 1)\r\n\r\n\t\"b\" col(0 1 0 1)\r\n}\r\n",
       {"a", ""}, {static_cast<int32_t>(0xFF0000FF), -1}},
      {"a count larger than the lines", "Material 9 {\r\n\t\"a\"\r\n}\r\n", {"a"}, {-1}},
      {"chunks add up", "Material 1 {\r\n\t\"a\"\r\n}\r\nMaterial 1 {\r\n\t\"b\"\r\n}\r\n", {"a", "b"}, {-1, -1}},
      {"a name with blanks, a bare name",
       "Material 2 {\r\n\t\"my mat\" col(0 0 0 1)\r\n\tplain tex(\"a b.png\")\r\n}\r\n", {"my mat", "plain"},
       {static_cast<int32_t>(0xFF000000), -1}},
      {"an unreadable count", "Material x {\r\n\t\"a\"\r\n}\r\n", {}, {}},
      {"a chunk named otherwise", "Materials 1 {\r\n\t\"a\"\r\n}\r\n", {}, {}},
  };
  for (const Case& c : cases) {
    const BlockTree tree(Text(kHead + c.chunks), "{");
    const std::vector<GonsMtl> materials = MQO_Materials(tree.Root());
    std::vector<Text> names;
    std::vector<int32_t> colors;
    for (const GonsMtl& m : materials) {
      names.push_back(m.name);
      colors.push_back(m.color);
    }
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(colors, c.colors) << c.what;
  }
  const BlockTree tree(Text("Material 1 {\r\n\t\"m\" tex(\"a b.png\") col(0 0 0 1)\r\n}\r\n"), "{");
  EXPECT_EQ(MQO_Materials(tree.Root()).at(0).texture, "a b.png");
}

// Many materials over one large object: each part takes only the vertices it uses.
TEST(MqoTest, PartsHoldOnlyTheirVertices) {
  const int materials = 200, side = 100;
  std::string text = kHead + "Material " + std::to_string(materials) + " {\r\n";
  for (int m = 0; m < materials; ++m) text += "\t\"m" + std::to_string(m) + "\" col(1 1 1 1)\r\n";
  text += "}\r\nObject \"grid\" {\r\n\tvertex 1 {\r\n";
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) text += "\t\t" + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
  text += "\t}\r\n\tface 1 {\r\n";
  for (int m = 0; m < materials; ++m) {
    const int v = (m % 50) * 2 + (m / 50) * side;
    text += "\t\t3 V(" + std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + side) + ") M(" +
            std::to_string(m) + ")\r\n";
  }
  text += "\t}\r\n}\r\n";
  const GonsA model = Read(text);
  ASSERT_EQ(model.size(), static_cast<size_t>(materials));
  for (int m = 0; m < materials; ++m) {
    ASSERT_EQ(model[m].vertices.size(), 3u);
    const double x = (m % 50) * 2, y = m / 50;
    EXPECT_EQ(FilePoints(model[m]),
              (FacePoints{{Vec3d(x, y + 1, 0), Vec3d(x + 1, y, 0), Vec3d(x, y, 0)}}));
  }
}

// Many objects under many materials, each object using one: a part per
// object, in material order within it. (A part made ready for every material
// in every object took 16 s on 20000 of each, growing with the square.)
TEST(MqoTest, ManyObjectsUnderManyMaterials) {
  const int count = 20000;
  std::string text = kHead + "Material " + std::to_string(count) + " {\r\n";
  for (int m = 0; m < count; ++m) text += "\t\"m" + std::to_string(m) + "\"\r\n";
  text += "}\r\n";
  for (int o = 0; o < count; ++o) {
    const std::string m = std::to_string(count - 1 - o);
    text += Object("\"o" + std::to_string(o) + "\"", kSquare + Faces("\t\t3 V(0 1 2) M(" + m + ")\r\n"));
  }
  text += Object("\"two\"", kSquare + Faces("\t\t3 V(0 1 2) M(7)\r\n\t\t3 V(0 2 3) M(3)\r\n\t\t3 V(0 1 3)\r\n"));
  const GonsA model = Read(text);
  ASSERT_EQ(model.size(), static_cast<size_t>(count) + 3);
  const std::vector<Text> names = Names(model);
  for (int o = 0; o < count; o += 997)
    EXPECT_EQ(names[o], "o" + std::to_string(o) + "_m" + std::to_string(count - 1 - o));
  EXPECT_EQ(std::vector<Text>(names.end() - 3, names.end()), (std::vector<Text>{"two_m3", "two_m7", "Undefined"}));
}

// A second vertex chunk in one object: each face names the list before it.
TEST(MqoTest, FacesNameTheVertexListBeforeThem) {
  const GonsA model =
      Read(kHead + kMaterials +
           Object("\"o\"", kSquare + Faces("\t\t3 V(0 1 3) M(0)\r\n") +
                               "\tvertex 2 {\r\n\t\t5 5 5\r\n\t\t6 6 6\r\n\t}\r\n" +
                               Faces("\t\t3 V(0 1 0) M(0)\r\n\t\t3 V(0 1 3) M(0)\r\n")));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(FilePoints(model[0]), (FacePoints{{D, B, A},
                                                                    {Vec3d(5, 5, 5), Vec3d(6, 6, 6), Vec3d(5, 5, 5)},
                                                                    {kNoVertexPoint, Vec3d(6, 6, 6), Vec3d(5, 5, 5)}}));
}

TEST(MqoTest, NothingToRead) {
  for (const std::string& text : {std::string(), kHead, kHead + kMaterials + "Eof\r\n",
                                  kHead + kMaterials + Object("\"o\"", kSquare),
                                  kHead + "Object \"o\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n"}) {
    const GonsA model = Read(text);
    EXPECT_TRUE(model.empty()) << text;
    EXPECT_EQ(model.name, "m.mqo");
  }
  testsupport::Scratch scratch;
  EXPECT_TRUE(testsupport::ReadFile(MQO_ToGonsA, scratch.Join("missing.mqo")).empty());
}

// A "Material", "vertex" or "face" chunk that holds fewer entries than its
// count says how many of how many the file holds, summed over the file, once
// on the error stream and in the debug dump; the model read stays as it was.
// A chunk cut off by the end of the text holds nothing.
TEST(MqoTest, ChunksThatHoldLessThanTheirCount) {
  const std::string materials = "Material 2 {\r\n\t\"a\" col(1 0 0 1)\r\n\t\"b\" col(0 0 1 1)\r\n}\r\n";
  const std::string triangle = "\t\t3 V(0 1 2) M(1)\r\n";
  auto vertices = [](int count, int lines) {
    std::string text = "\tvertex " + std::to_string(count) + " {\r\n";
    for (int v = 0; v < lines; ++v) text += "\t\t" + std::to_string(v) + " " + std::to_string(v % 2) + " 0\r\n";
    return text + "\t}\r\n";
  };
  auto faces = [](int count, const std::string& lines) {
    return "\tface " + std::to_string(count) + " {\r\n" + lines + "\t}\r\n";
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<Text> parts;
    size_t faces;
    const char* said;  // before " read, the file holds fewer than it declares: m.mqo"; empty for nothing
  } cases[] = {
      {"counts met", materials + Object("\"o\"", vertices(3, 3) + faces(1, triangle)), {"o_b"}, 1, ""},
      {"more than counted", materials + Object("\"o\"", vertices(2, 3) + faces(0, triangle + triangle)), {"o_b"}, 2,
       ""},
      {"no count",
       materials + Object("\"o\"", "\tvertex {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t1 1 0\r\n\t}\r\n\tface {\r\n" +
                                     triangle + "\t}\r\n"),
       {"o_b"}, 1, ""},
      {"materials short", "Material 3 {\r\n\t\"a\" col(1 0 0 1)\r\n\t\"b\" col(0 0 1 1)\r\n}\r\n" +
                              Object("\"o\"", vertices(3, 3) + faces(1, triangle)),
       {"o_b"}, 1, "2 of 3 materials"},
      {"vertices short", materials + Object("\"o\"", vertices(8, 3) + faces(1, triangle)), {"o_b"}, 1,
       "3 of 8 vertices"},
      {"faces short", materials + Object("\"o\"", vertices(3, 3) + faces(5, triangle + "\r\n" + triangle)), {"o_b"},
       2, "2 of 5 faces"},
      {"summed over the objects",
       materials + Object("\"o\"", vertices(3, 3) + faces(1, triangle)) +
           Object("\"p\"", vertices(6, 4) + faces(2, triangle)),
       {"o_b", "p_b"}, 2, "7 of 9 vertices and 2 of 3 faces"},
      {"all three", "Material 4 {\r\n\t\"a\"\r\n}\r\n" + Object("\"o\"", vertices(4, 3) + faces(2, triangle)),
       {"Undefined"}, 1, "1 of 4 materials, 3 of 4 vertices and 1 of 2 faces"},
      {"cut in the faces", materials + "Object \"o\" {\r\n" + vertices(3, 3) + "\tface 2 {\r\n" + triangle, {}, 0,
       "0 of 2 faces"},
      {"cut in the vertices", materials + "Object \"o\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n", {}, 0, "0 of 4 vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line =
        *c.said ? std::string(c.said) + " read, the file holds fewer than it declares: m.mqo" : "";
    GonsA model;
    EXPECT_EQ(testsupport::SaidBy([&] { model = Read(kHead + c.text + "Eof\r\n"); }), testsupport::SaidOnce(line));
    EXPECT_EQ(Names(model), c.parts);
    size_t count = 0;
    for (const Gons& part : model) count += part.faces.size();
    EXPECT_EQ(count, c.faces);
  }
}

// A broken file says so in one debug-dump line; a sound one writes none.
TEST(MqoTest, DumpLines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a sound file (but for its texture)",
       kHead + kMaterials + Object("\"o\"", kSquare + Faces("\t\t3 V(0 1 2) M(0)\r\n")),
       {"texture not found: maps/wood.png: m.mqo"}},
      // The conversion says what it leaves out of them.
      {"faces naming missing vertices",
       kHead + Object("\"o\"", kSquare + Faces("\t\t3 V(0 1 4)\r\n\t\t3 V(0 1 2)\r\n\t\t3 V(-1 0 1)\r\n")) +
           Object("\"p\"", Faces("\t\t3 V(0 1 2)\r\n")),
       {}},
      {"blocks nested too deep", kHead + std::string(1001, '{'),
       {"MQO_ToGonsA   blocks nested deeper than 1000 levels, read up to there   m.mqo"}},
  };
  for (const Case& c : cases) EXPECT_EQ(testsupport::DumpLinesOf([&] { Read(c.text); }), c.lines) << c.what;
}

// An object's "mirror" above 0 is not applied: the half the file stores is
// drawn, and each object so mirrored that gives a part is counted. The model
// is the same as without the lines marked "!"; the object's last "mirror"
// line outside its chunks counts.
TEST(MqoTest, MirroredObjectsAreCounted) {
  const std::string faces = Faces("\t\t3 V(0 1 2) M(0)\r\n");
  struct Case {
    const char* what;
    std::string objects;
    uint64_t mirrored;
  } cases[] = {
      {"mirror 1", Object("\"o\"", "!\tmirror 1\r\n!\tmirror_axis 1\r\n!\tmirror_dis 0.5\r\n" + kSquare + faces), 1},
      {"mirror 2 (connected)", Object("\"o\"", "!\tmirror 2\r\n" + kSquare + faces), 1},
      {"mirror 0", Object("\"o\"", "!\tmirror 0\r\n!\tmirror_axis 1\r\n" + kSquare + faces), 0},
      {"between the chunks", Object("\"o\"", kSquare + "!\tmirror 1\r\n" + faces), 1},
      {"after the chunks", Object("\"o\"", kSquare + faces + "!\tmirror 1\r\n"), 1},
      {"the last line counts", Object("\"o\"", "!\tmirror 1\r\n" + kSquare + faces + "!\tmirror 0\r\n"), 0},
      {"a mirror axis alone", Object("\"o\"", "!\tmirror_axis 4\r\n" + kSquare + faces), 0},
      {"inside another chunk", Object("\"o\"", "\tvertexattr {\r\n!\t\tmirror 1\r\n\t}\r\n" + kSquare + faces), 0},
      {"an object without a part", Object("\"o\"", "!\tmirror 1\r\n" + kSquare) + Object("\"p\"", kSquare + faces),
       0},
      {"two of three objects",
       Object("\"o\"", "!\tmirror 1\r\n" + kSquare + faces) + Object("\"p\"", kSquare + faces) +
           Object("\"q\"", "!\tmirror 1\r\n" + kSquare + Faces("\t\t3 V(0 1 2)\r\n")),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = kHead + kMaterials + c.objects + "Eof\r\n";
    MqoLeftOut leftOut;
    const GonsA model = MQO_TextToGonsA(testsupport::Marked(text, true), "m.mqo", {}, &leftOut);
    EXPECT_EQ(leftOut.mirrored, c.mirrored);
    const GonsA plain = Read(testsupport::Marked(text, false));
    ASSERT_FALSE(model.empty());
    ASSERT_EQ(Names(model), Names(plain));
    for (size_t k = 0; k < model.size(); ++k) {
      EXPECT_EQ(model[k].vertices, plain[k].vertices);
      EXPECT_EQ(model[k].faces, plain[k].faces);
      EXPECT_EQ(model[k].color, plain[k].color);
    }
  }
  EXPECT_EQ(MqoLeftOut{1}.Line(), "left out (mirrored halves are not drawn): 1 object mirrored");
  EXPECT_EQ(MqoLeftOut{2}.Line(), "left out (mirrored halves are not drawn): 2 objects mirrored");
  EXPECT_EQ(MqoLeftOut().Line(), "");
}

// Through the entry, the line is said once on the error stream with the
// model's path; a file without a mirrored object says nothing.
TEST(MqoTest, MirroredObjectsSaidOnce) {
  testsupport::Scratch scratch;
  const std::string faces = Faces("\t\t3 V(0 1 2) M(0)\r\n");
  for (const char* mirror : {"1", "0"}) {
    scratch.Write("fish.mqo", kHead + kMaterials + Object("\"body\"", "\tmirror " + std::string(mirror) + "\r\n" +
                                                                        kSquare + faces) + "Eof\r\n");
    GonsA model;
    const testsupport::Said said =
        testsupport::SaidBy([&] { model = testsupport::ReadFile(MQO_ToGonsA, scratch.Join("fish.mqo")); });
    const std::string line = "left out (mirrored halves are not drawn): 1 object mirrored: " + scratch.Join("fish.mqo");
    // The texture the materials name is not there: said besides.
    EXPECT_EQ(std::count(said.stream.begin(), said.stream.end(), "meshpage: " + line), *mirror == '1' ? 1 : 0);
    EXPECT_EQ(std::count_if(said.stream.begin(), said.stream.end(),
                            [](const std::string& l) { return l.find("left out") != std::string::npos; }),
              *mirror == '1' ? 1 : 0);
    EXPECT_FALSE(model.empty());
  }
}

// Line ends of any kind read alike.
TEST(MqoTest, LineEnds) {
  std::string crlf = kHead + kMaterials + Object("\"o\"", kSquare + Faces("\t\t3 V(0 1 2) M(1)\r\n"));
  for (const char* end : {"\n", "\r"}) {
    std::string text;
    for (size_t i = 0; i < crlf.size(); ++i) {
      if (crlf.compare(i, 2, "\r\n") == 0) {
        text += end;
        ++i;
      } else {
        text += crlf[i];
      }
    }
    const GonsA model = Read(text);
    ASSERT_EQ(Names(model), (std::vector<Text>{"o_mat2"})) << (end[0] == '\n' ? "LF" : "CR");
    EXPECT_EQ(model[0].color, static_cast<int32_t>(0x7FFF0000));
    EXPECT_EQ(FilePoints(model[0]), (FacePoints{{C, B, A}}));
  }
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(MqoCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(MQO_ToGonsA, "m.mqo", [](const std::string& word, int at) {
    return "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"o\" {\n\tvertex 5 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t\t" +
           testsupport::NotNumberVertex(word, at, " ") +
           "\n\t\t1.5abc 1 1\n\t}\n\tface 3 {\n\t\t3 V(0 1 2)\n\t\t3 V(1 2 3)\n\t\t3 V(2 1 4)\n\t}\n}\nEof\n";
  });
}

}  // namespace
