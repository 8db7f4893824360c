#include "meshpage/readers_text/vrml.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/io/no_model_notes.h"
#include "meshpage/readers_text/vrml_protos.h"
#include "meshpage/readers_text/vrml_shape.h"
#include "meshpage/readers_text/vrml_walkers.h"
#include "meshpage/readers_text/vrml_words.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/recording_meters.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"

namespace {

// ---- Fixture builders ----

std::string Points(const std::vector<Vec3d>& points) {
  std::string out;
  for (const Vec3d& p : points)
    out += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ", ";
  return out;
}

const std::vector<Vec3d> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// A VRML 2 face set over the points.
std::string FaceSet(const std::string& coordIndex, const std::vector<Vec3d>& points = kSquare,
                    const std::string& extra = "") {
  return "geometry IndexedFaceSet { coord Coordinate { point [ " + Points(points) + " ] }\n" + extra +
         "\n coordIndex [ " + coordIndex + " ] }";
}

std::string Shape2(const std::string& inner, const std::string& def = "") {
  return (def.empty() ? "" : "DEF " + def + " ") + "Shape {\n" + inner + "\n}\n";
}

std::string Material2(const std::string& fields) {
  return "appearance Appearance { material Material { " + fields + " } }\n";
}

// One triangle with its colour, its corners moved by `at`.
std::string Triangle2(const std::string& color, double at) {
  return Shape2(Material2("diffuseColor " + color) + FaceSet("0 1 2", {{at, 0, 0}, {at + 1, 0, 0}, {at, 1, 0}}));
}

std::string Separator1(const std::string& inner, const std::string& kind = "Separator") {
  return kind + " {\n" + inner + "\n}\n";
}

std::string Geometry1(double at = 0) {
  return "Coordinate3 { point [ " + Points({{at, 0, 0}, {at + 1, 0, 0}, {at, 1, 0}}) +
         " ] }\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n";
}

Gons ReadShape2(const std::string& text, VrmlDropped* dropped = nullptr) {
  BlockTree tree(CutComments(text, "#"), "{[");
  return VRML2_Shape(tree.Root().Find("Shape"), dropped);
}

using Faces = std::vector<std::vector<int>>;

// One index of every corner, face by face.
Faces CornerIndices(const Gons& part, int32_t CornerIdx::*index) {
  Faces out;
  for (const Face& face : part.faces) {
    out.emplace_back();
    for (const CornerIdx& c : face) out.back().push_back(c.*index);
  }
  return out;
}
Faces VertexIndices(const Gons& part) { return CornerIndices(part, &CornerIdx::vertex); }
Faces TexIndices(const Gons& part) { return CornerIndices(part, &CornerIdx::texCoord); }

// ---- Shape reader ----

TEST(VrmlShape, FacesFromTheCoordinateIndexList) {
  const struct {
    const char* coordIndex;
    Faces faces;
  } cases[] = {
      {"0 1 2 -1 2 3 0", {{0, 1, 2}, {2, 3, 0}}},
      {"0 1 2 -1 2 3 0 -1", {{0, 1, 2}, {2, 3, 0}}},
      {"0, 1, 2, -1, 2, 3, 0, -1", {{0, 1, 2}, {2, 3, 0}}},
      {"0 1 2 -1 -1", {{0, 1, 2}, {}}},
      {"0 1 2 3", {{0, 1, 2, 3}}},
  };
  for (const auto& c : cases) {
    VrmlDropped dropped;
    const Gons part = ReadShape2(Shape2(FaceSet(c.coordIndex)), &dropped);
    EXPECT_EQ(VertexIndices(part), c.faces) << c.coordIndex;
    EXPECT_EQ(dropped.texIndices, 0u);
  }
}

// An index outside the vertex list (past it, negative but for the -1 that
// ends a face) names no vertex: kNoVertex, never another vertex, and the
// faces beside it stay as they are. The conversion leaves the face out and
// says so; the shape reader says nothing of it.
TEST(VrmlShape, IndicesOutsideTheListNameNoVertex) {
  constexpr int N = kNoVertex;
  const struct {
    const char* coordIndex;
    Faces faces;
  } cases[] = {
      {"0 1 4 -1 0 2 3 -1 0 1 2", {{0, 1, N}, {0, 2, 3}, {0, 1, 2}}},
      {"0 1 -2 -1 0 1 2 -1 1 2 3", {{0, 1, N}, {0, 1, 2}, {1, 2, 3}}},
      {"0 1 2 -1 2 3 2147483647", {{0, 1, 2}, {2, 3, N}}},
      {"0 1 2 -1 -2147483648 3 2", {{0, 1, 2}, {N, 3, 2}}},
      {"9 9 9 -1 9", {{N, N, N}, {N}}},
  };
  for (const bool normalsRedone : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.coordIndex) + (normalsRedone ? " (lean)" : " (full)"));
      BlockTree tree(Shape2(FaceSet(c.coordIndex)), "{[");
      VrmlDropped dropped;
      const Gons part = VRML2_Shape(tree.Root().Find("Shape"), &dropped, normalsRedone);
      EXPECT_EQ(VertexIndices(part), c.faces);
      EXPECT_EQ(part.vertices, kSquare);
      EXPECT_EQ(dropped.texIndices, 0u);
    }
  // A shape packed as it is read (more than twice as many points as faces):
  // the index stays kNoVertex and names none of the points kept.
  const Gons packed = ReadShape2(Shape2(FaceSet("2 1 7 -1 3 2 1", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                                   {5, 5, 5}, {6, 6, 6}, {7, 7, 7}})));
  EXPECT_EQ(VertexIndices(packed), (Faces{{0, 1, N}, {2, 0, 1}}));
  EXPECT_EQ(packed.vertices, (std::vector<Vec3d>{{1, 1, 0}, {1, 0, 0}, {0, 1, 0}}));
}

TEST(VrmlShape, TextureIndicesFollowTheCornerPositions) {
  const std::string texCoords = "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }\n";
  const struct {
    const char* texIndex;  // nullptr: no list
    Faces tex;
    size_t dropped;
  } cases[] = {
      {"0 1 2 -1 2 3 0", {{0, 1, 2}, {2, 3, 0}}, 0},
      // Without the list, the vertex indices name the texture coordinates too.
      {nullptr, {{0, 1, 2}, {2, 3, 0}}, 0},
      {"", {{0, 1, 2}, {2, 3, 0}}, 0},
      {"3 2", {{3, 2, -1}, {-1, -1, -1}}, 0},
      {"0 1 4 -1 2 -7 0", {{0, 1, -1}, {2, -1, 0}}, 2},
  };
  for (const auto& c : cases) {
    const std::string extra = texCoords + (c.texIndex ? std::string("texCoordIndex [ ") + c.texIndex + " ]" : "");
    VrmlDropped dropped;
    const Gons part = ReadShape2(Shape2(FaceSet("0 1 2 -1 2 3 0", kSquare, extra)), &dropped);
    EXPECT_EQ(part.texCoords.size(), 4u);
    EXPECT_EQ(TexIndices(part), c.tex) << (c.texIndex ? c.texIndex : "none");
    EXPECT_EQ(dropped.texIndices, c.dropped);
  }
  // Indices without texture coordinates all read as none.
  VrmlDropped dropped;
  const Gons part = ReadShape2(Shape2(FaceSet("0 1 2", kSquare, "texCoordIndex [ 0 1 2 ]")), &dropped);
  EXPECT_EQ(TexIndices(part), (Faces{{-1, -1, -1}}));
  EXPECT_EQ(dropped.texIndices, 3u);
  // Fewer texture coordinates than the vertex indices name: those past them read as none.
  VrmlDropped fewer;
  const Gons short2 =
      ReadShape2(Shape2(FaceSet("0 1 2 -1 2 3 0", kSquare, "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] }")),
                 &fewer);
  EXPECT_EQ(TexIndices(short2), (Faces{{0, 1, 2}, {2, -1, 0}}));
  EXPECT_EQ(fewer.texIndices, 1u);
}

// A VRML 2 face set with texture coordinates and no texCoordIndex: each
// corner takes the texture coordinate its vertex index names; a VRML 1 face
// set without textureCoordIndex keeps none.
TEST(VrmlShape, TextureCoordinatesByTheVertexIndices) {
  const std::vector<Vec2d> uv = {{0.1, 0.2}, {0.9, 0.2}, {0.9, 0.8}, {0.1, 0.8}};
  const std::string texCoords = "texCoord TextureCoordinate { point [ 0.1 0.2, 0.9 0.2, 0.9 0.8, 0.1 0.8 ] }";
  const Gons part = ReadShape2(Shape2(FaceSet("3 2 1 -1 1 0 3 -1", kSquare, texCoords)));
  EXPECT_EQ(VertexIndices(part), (Faces{{3, 2, 1}, {1, 0, 3}}));
  const std::vector<std::vector<Vec2d>> expected = {{uv[3], uv[2], uv[1]}, {uv[1], uv[0], uv[3]}};
  ASSERT_EQ(part.faces.size(), expected.size());
  for (size_t f = 0; f < part.faces.size(); ++f) {
    ASSERT_EQ(part.faces[f].size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      const int32_t t = part.faces[f][k].texCoord;
      ASSERT_TRUE(t >= 0 && t < static_cast<int32_t>(part.texCoords.size()));
      EXPECT_EQ(part.texCoords[static_cast<size_t>(t)], expected[f][k]) << "face " << f << ", corner " << k;
    }
  }
  BlockTree tree(Separator1("Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                            "TextureCoordinate2 { point [ 0 0, 1 0, 0 1 ] }\nIndexedFaceSet { coordIndex [ 0, 1, 2 ] }"),
                 "{[");
  EXPECT_EQ(TexIndices(VRML1_Shape(tree.Root().GetChild(0))), (Faces{{-1, -1, -1}}));
}

TEST(VrmlShape, Colour) {
  const struct {
    const char* appearance;
    int32_t color;
  } cases[] = {
      {"diffuseColor 1 0.5 0", 0x007FFF},
      {"diffuseColor 0.8 0.8 0.8", 0xCCCCCC},
      {"ambientIntensity 0.2 diffuseColor 0 0 1 shininess 0.5", 0xFF0000},
      // Outside 0..1: the low 8 bits of the truncated product.
      {"diffuseColor 2 -1 0.5", 0x7F01FE},
      {"diffuseColor 1e300 0 1", 0xFF0000},
      // Fewer than three numbers read as black.
      {"diffuseColor 1 0", 0x000000},
      // A list in brackets is a block of its own: the colour stays.
      {"diffuseColor [ 1 0 0 ]", kDefaultPartColor},
      // A PROTO's field is no number.
      {"diffuseColor IS c", kDefaultPartColor},
      {"diffuseColor, IS c", kDefaultPartColor},
      {"specularColor 1 1 1", kDefaultPartColor},
  };
  for (const auto& c : cases) {
    const Gons part = ReadShape2(Shape2(Material2(c.appearance) + FaceSet("0 1 2 -1 2 3 0")));
    EXPECT_EQ(part.GetColor(), c.color) << c.appearance;
  }
  EXPECT_EQ(ReadShape2(Shape2(FaceSet("0 1 2 -1 2 3 0"))).GetColor(), kDefaultPartColor);
}

TEST(VrmlShape, TextureTakesTheFirstFileName) {
  const struct {
    const char* texture;
    const char* name;
  } cases[] = {
      {"url \"wood.png\"", "wood.png"},
      {"url \"wood.png\" repeatS FALSE", "wood.png"},
      {"url \"wood.png\" \"other.png\"", "wood.png"},
      {"url [ \"wood.png\" \"other.png\" ]", "wood.png"},
      {"url [ \"wood.png\", \"other.png\" ] repeatT TRUE", "wood.png"},
      {"repeatS TRUE url [ \"my wood.png\" ]", "my wood.png"},
      {"url \"maps\\\\wood.png\"", "maps\\\\wood.png"},
      {"url wood.png repeatS FALSE", "wood.png"},
      {"url \"unclosed.png  ", "unclosed.png"},
      {"url [ ]", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string appearance = std::string("appearance Appearance { texture ImageTexture { ") + c.texture + " } }\n";
    const Gons part = ReadShape2(Shape2(appearance + FaceSet("0 1 2 -1 2 3 0")));
    EXPECT_EQ(part.GetTexture(), c.name) << c.texture;
  }
}

TEST(VrmlShape, FirstFileName) {
  const struct {
    const char* value;
    const char* name;
  } cases[] = {
      {" \"a.png\" ", "a.png"}, {"'a.png' x", "a.png"},   {" , \"a b.png\",\"c\"", "a b.png"},
      {"a.png,b.png", "a.png"}, {"\"\" \"b.png\"", ""},  {"  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstFileName(c.value), c.name) << c.value;
}

TEST(VrmlShape, NameFromDef) {
  EXPECT_EQ(ReadShape2(Shape2(FaceSet("0 1 2 -1 2 3 0"), "Wheel")).GetName(), "Wheel");
  EXPECT_EQ(ReadShape2("DEF\tA_1\r\n  Shape {" + FaceSet("0 1 2 -1 2 3 0") + "}").GetName(), "A_1");
  EXPECT_EQ(ReadShape2(Shape2(FaceSet("0 1 2 -1 2 3 0"))).GetName(), "");
}

TEST(VrmlShape, CoordinatesByReferenceGiveAnEmptyPart) {
  const Gons part = ReadShape2(
      Shape2(Material2("diffuseColor 1 0 0") + "geometry IndexedFaceSet { coord USE C1 coordIndex [ 0 1 2 ] }", "Named"));
  EXPECT_TRUE(part.vertices.empty());
  EXPECT_TRUE(part.faces.empty());
  EXPECT_EQ(part.GetColor(), kDefaultPartColor);
  EXPECT_EQ(part.GetName(), "");
}

TEST(VrmlShape, PackedOnlyWithMoreThanTwiceAsManyVerticesAsFaces) {
  std::vector<Vec3d> eight = kSquare;
  for (const Vec3d& p : kSquare) eight.push_back(p + Vec3d(0, 0, 1));
  const Gons three = ReadShape2(Shape2(FaceSet("0 1 2 -1 2 3 0 -1 0 1 3", eight)));
  EXPECT_EQ(three.vertices.size(), 4u);  // 8 > 6: the unused four go
  const Gons four = ReadShape2(Shape2(FaceSet("0 1 2 -1 2 3 0 -1 0 1 3 -1 1 2 3", eight)));
  EXPECT_EQ(four.vertices.size(), 8u);  // 8 = 8: kept as read
  // Every part gets normals.
  EXPECT_FALSE(four.normals.empty());
  for (const Face& face : four.faces)
    for (const CornerIdx& c : face) EXPECT_GE(c.normal, 0);
}

TEST(VrmlShape, Vrml1SeparatorUsesTheFirstCoordinatesBelowIt) {
  const std::string text = Separator1(Separator1("Coordinate3 { point [ 5 0 0, 6 0 0, 5 1 0 ] }") +
                                      "Material { diffuseColor 0 1 0 }\nTexture2 { filename \"bark.png\" }\n"
                                      "TextureCoordinate2 { point [ 0 0, 1 0, 0 1 ] }\n"
                                      "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 1, -1 ]"
                                      " textureCoordIndex [ 2, 1, 0, -1, 0, 0, 0, -1 ] }");
  BlockTree tree(text, "{[");
  const Gons part = VRML1_Shape(tree.Root().GetChild(0));
  ASSERT_EQ(part.vertices.size(), 3u);
  EXPECT_EQ(part.vertices[0], Vec3d(5, 0, 0));
  EXPECT_EQ(VertexIndices(part), (Faces{{0, 1, 2}, {0, 2, 1}}));
  EXPECT_EQ(TexIndices(part), (Faces{{2, 1, 0}, {0, 0, 0}}));
  EXPECT_EQ(part.GetColor(), 0x00FF00);
  EXPECT_EQ(part.GetTexture(), "bark.png");
  EXPECT_EQ(part.GetName(), "");
}

TEST(VrmlWords, WordBeforeAndTheFieldOfALabel) {
  const struct {
    const char* text;
    size_t at;
    const char* word;
  } words[] = {
      {"geometry USE Roof", 9, "geometry"}, {"a,\tcoord , USE C", 11, "coord"}, {"USE C", 0, ""},
      {"  ", 2, ""},                        {"x", 9, "x"},
  };
  for (const auto& w : words) EXPECT_EQ(WordBefore(w.text, w.at), w.word) << w.text;
  BlockTree tree("Humanoid { name \"h\" joints [ USE a ] humanoidBody DEF hr Joint { } viewpoints Viewpoint { }"
                 " skin USE s children, [ ] [ ] }",
                 "{[");
  std::vector<std::string> fields;
  for (BlockNode field : tree.Root().GetChild(0).GetChild(0).Children()) fields.emplace_back(FieldOf(field));
  EXPECT_EQ(fields, (std::vector<std::string>{"joints", "humanoidBody", "viewpoints", "children", ""}));
}

// ---- Walkers ----

TEST(VrmlWalkers, SiblingShapesOnePartEachOrMerged) {
  BlockTree tree("Transform { children [ " + Triangle2("1 0 0", 0) + Triangle2("0 1 0", 5) + " ] }", "{[");
  const GonsA each = VRML2_Walk(tree.Root());
  ASSERT_EQ(each.size(), 2u);
  EXPECT_EQ(each[0].GetColor(), 0x0000FF);
  EXPECT_EQ(each[1].GetColor(), 0x00FF00);

  const GonsA merged = VRML2_Merge(tree.Root());
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].GetColor(), 0x0000FF);
  EXPECT_EQ(merged[0].vertices.size(), 6u);
  EXPECT_EQ(merged[0].vertices[3], Vec3d(5, 0, 0));
  EXPECT_EQ(VertexIndices(merged[0]), (Faces{{0, 1, 2}, {3, 4, 5}}));
}

TEST(VrmlWalkers, MergedPartComesAfterThePartsBelowItsSiblings) {
  BlockTree tree(Triangle2("1 0 0", 0) + "Transform { children [ " + Triangle2("0 1 0", 5) + Triangle2("0 0 1", 9) +
                     " ] }",
                 "{[");
  const GonsA merged = VRML2_Merge(tree.Root());
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].GetColor(), 0x00FF00);
  EXPECT_EQ(merged[0].vertices.size(), 6u);
  EXPECT_EQ(merged[1].GetColor(), 0x0000FF);
  EXPECT_EQ(merged[1].vertices.size(), 3u);
  const GonsA each = VRML2_Walk(tree.Root());
  ASSERT_EQ(each.size(), 3u);
  EXPECT_EQ(each[0].GetColor(), 0x0000FF);
}

TEST(VrmlWalkers, Vrml2WalkLooksNoDeeperThanAShape) {
  BlockTree tree(Shape2("geometry IndexedFaceSet { coord USE C }") + Shape2(FaceSet("0 1 2") + Triangle2("1 0 0", 3)),
                 "{[");
  const GonsA parts = VRML2_Walk(tree.Root());
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].vertices[0], Vec3d(0, 0, 0));
  EXPECT_EQ(parts[0].faces.size(), 1u);
}

// Shapes with nothing to draw, between shapes with content, give no parts in
// any walk.
TEST(VrmlWalkers, ShapesWithNothingToDrawGiveNoParts) {
  const std::string empty2 = Shape2("") + "Shape{}" + Shape2("geometry IndexedFaceSet { coord USE C }") +
                             Shape2(Material2("diffuseColor 1 0 0")) + Shape2(FaceSet("", {})) +
                             Shape2("geometry IndexedFaceSet { coordIndex [ 0 1 2 ] }");
  const std::string empty1 = Separator1("Coordinate3 { point [ ] }") +
                             Separator1("Material { diffuseColor 1 0 0 }\nIndexedFaceSet { coordIndex [ ] }") +
                             Separator1("IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }");
  const struct {
    const char* what;
    std::string text;
    GonsA (*walk)(BlockNode, VrmlDropped*, bool);
    size_t parts;
  } cases[] = {
      {"VRML 2", empty2 + Triangle2("1 0 0", 0) + empty2 + Triangle2("0 1 0", 3) + empty2, VRML2_Walk, 2},
      {"VRML 2, nested in groups",
       "Group { children [ " + empty2 + " Transform { children [ " + empty2 + Triangle2("1 0 0", 0) + " ] } ] }",
       VRML2_Walk, 1},
      {"VRML 2, nothing but empty shapes", empty2 + empty2, VRML2_Walk, 0},
      // Points that no face uses are packed away: nothing is left.
      {"VRML 2, points without faces", Shape2(FaceSet("")), VRML2_Walk, 0},
      {"VRML 2 merged", empty2 + Triangle2("1 0 0", 0) + empty2, VRML2_Merge, 1},
      {"VRML 2 merged, nothing but empty shapes", empty2, VRML2_Merge, 0},
      {"VRML 1", empty1 + Separator1(Geometry1()) + empty1 + Separator1(Geometry1(5)) + empty1, VRML1_Walk, 2},
      {"VRML 1, nothing but empty separators", empty1 + empty1, VRML1_Walk, 0},
      {"VRML 1 merged", empty1 + Separator1("Material { diffuseColor 1 0 0 }\n" + Geometry1()) + empty1,
       VRML1_Merge, 1},
  };
  for (const auto& c : cases) {
    BlockTree tree(c.text, "{[");
    const GonsA parts = c.walk(tree.Root(), nullptr, false);
    EXPECT_EQ(parts.size(), c.parts) << c.what;
    for (const Gons& part : parts) EXPECT_TRUE(HasDrawing(part)) << c.what;
  }
  // The merging walk still drops a merged part without vertices.
  BlockTree lone(Shape2("geometry IndexedFaceSet { coord USE C }"), "{[");
  EXPECT_EQ(VRML2_Merge(lone.Root()).size(), 0u);
}

// A shape whose faces name no vertex (its points then packed away) gives a
// part in every walk, merging ones too: the conversion, not the walk, leaves
// the faces out and says so.
TEST(VrmlWalkers, FacesThatNameNoVertexAreKept) {
  const std::string material = "Material { diffuseColor 1 0 0 }\n";
  const struct {
    const char* what;
    std::string text;
    GonsA (*walk)(BlockNode, VrmlDropped*, bool);
  } cases[] = {
      {"VRML 2", Shape2(FaceSet("7 8 9")), VRML2_Walk},
      {"VRML 2 merged", Shape2(FaceSet("7 8 9")), VRML2_Merge},
      {"VRML 1", Separator1("Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nIndexedFaceSet { coordIndex [ 3, 4, 5 ] }"),
       VRML1_Walk},
      {"VRML 1 merged",
       Separator1(material + "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nIndexedFaceSet { coordIndex [ 3, 4, 5 ] }"),
       VRML1_Merge},
  };
  for (const bool normalsRedone : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (normalsRedone ? " (lean)" : " (full)"));
      BlockTree tree(c.text, "{[");
      const GonsA parts = c.walk(tree.Root(), nullptr, normalsRedone);
      ASSERT_EQ(parts.size(), 1u);
      EXPECT_TRUE(parts[0].vertices.empty());
      EXPECT_EQ(VertexIndices(parts[0]), (Faces{{kNoVertex, kNoVertex, kNoVertex}}));
    }
  // Merged with the shapes after them, in file order: the shapes' lists
  // taken in place of the part's none.
  for (const bool normalsRedone : {true, false}) {
    BlockTree tree("Group { children [ " + Shape2(FaceSet("7 8 9")) + Triangle2("1 0 0", 5) + Shape2(FaceSet("0 9 2")) +
                       " ] }",
                   "{[");
    const GonsA parts = VRML2_Merge(tree.Root(), nullptr, normalsRedone);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(VertexIndices(parts[0]), (Faces{{kNoVertex, kNoVertex, kNoVertex}, {0, 1, 2}, {3, kNoVertex, 4}}));
    EXPECT_EQ(parts[0].vertices.size(), 5u);  // the last shape packed to the points it names
    for (const Face& face : parts[0].faces)
      for (const CornerIdx& c : face) {
        EXPECT_LT(c.texCoord, static_cast<int32_t>(parts[0].texCoords.size()));
        EXPECT_LT(c.normal, parts[0].NormalCount());
      }
  }
}

TEST(VrmlWalkers, Vrml1) {
  const std::string material = "Material { diffuseColor 1 0 0 }\n";
  const struct {
    const char* what;
    std::string text;
    size_t walk, merge;
  } cases[] = {
      {"nested geometry is read with its separator",
       Separator1(material + Geometry1() + Separator1(Geometry1(5))), 1, 1},
      {"a trailing field hides the outer geometry", Separator1(Geometry1() + Separator1(material + Geometry1(5)) + "renderCulling ON"),
       1, 1},
      {"geometry without a material", Separator1(Geometry1()), 1, 0},
      {"groups count as separators", Separator1(material + Geometry1(), "Group"), 1, 1},
      {"two siblings", Separator1(material + Geometry1()) + Separator1(material + Geometry1(5)), 2, 1},
      {"no separator", Geometry1(), 0, 0},
  };
  for (const auto& c : cases) {
    BlockTree tree(c.text, "{[");
    EXPECT_EQ(VRML1_Walk(tree.Root()).size(), c.walk) << c.what;
    EXPECT_EQ(VRML1_Merge(tree.Root()).size(), c.merge) << c.what;
  }
  // The trailing field: the part is the inner separator's.
  BlockTree tree(Separator1(Geometry1() + Separator1(material + Geometry1(5)) + "renderCulling ON"), "{[");
  EXPECT_EQ(VRML1_Walk(tree.Root())[0].vertices[0], Vec3d(5, 0, 0));
  // Two merged siblings: the second one's faces after the first one's vertices.
  BlockTree siblings(Separator1(material + Geometry1()) + Separator1(material + Geometry1(5)), "{[");
  const GonsA merged = VRML1_Merge(siblings.Root());
  EXPECT_EQ(VertexIndices(merged[0]), (Faces{{0, 1, 2}, {3, 4, 5}}));
}

// What the per-shape and the merging walks of a version leave out of a
// text, and how many parts the per-shape walk gives.
struct Walked {
  Text walk, merge;
  size_t parts;
};
Walked WalkBoth(const std::string& text, bool vrml2) {
  BlockTree tree(text, "{[");
  VrmlRules rules;
  rules.vrml2 = vrml2;
  VrmlDropped walked{.nodes = VrmlLeftOut(rules)}, merged{.nodes = VrmlLeftOut(rules)};
  const GonsA parts = vrml2 ? VRML2_Walk(tree.Root(), &walked) : VRML1_Walk(tree.Root(), &walked);
  (void)(vrml2 ? VRML2_Merge(tree.Root(), &merged) : VRML1_Merge(tree.Root(), &merged));
  return {walked.nodes.Counts(), merged.nodes.Counts(), parts.size()};
}

// What the walks leave out, counted where they look for shapes: in VRML 2
// the kind of each shape's geometry (a PROTO's type too), or the shape when
// its geometry or coordinates come by USE, or its face set's
// CoordinateDouble; in VRML 1 every node of a kind not read, the face sets
// after a shape's first, and the shapes that lack coordinates or faces for
// a USE. Where the walks pass: Inline nodes, and the shapes every USE
// stands for (those of the last node of its name closed before it). The
// transforms not applied where they would change a shape read: in VRML 2 a
// Transform whose translation, rotation or scale is not the identity's,
// with a shape read in its block; in VRML 1 the five transform nodes, with
// a shape's face set read after them before the end of the separator
// around them.
TEST(VrmlWalkers, LeftOutWhereTheWalkLooksForShapes) {
  const std::string triangle = Triangle2("1 0 0", 0);
  auto shape = [](const std::string& geometry) { return Shape2("geometry " + geometry); };
  const std::string material = "Material { diffuseColor 1 0 0 }\n";
  auto transform2 = [](const std::string& fields, const std::string& children) {
    return "Transform { " + fields + " children [ " + children + " ] }\n";
  };
  const std::string shape1 = Separator1(material + Geometry1());
  const struct {
    const char* what;
    bool vrml2;
    std::string text;
    const char* walk;   // Counts() after the per-shape walk
    const char* merge;  // after the merging walk
  } cases[] = {
      {"VRML 2 kinds", true,
       "Transform { children [ " + triangle + shape("Box { size 1 1 1 }") + shape("Sphere { }") + shape("Cone { }") +
           shape("Cylinder { }") + shape("ElevationGrid { height [ 0 0 0 0 ] }") + shape("Extrusion { }") +
           shape("IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] }") +
           shape("PointSet { coord Coordinate { point [ 0 0 0 ] } }") + shape("DEF T Text { string [ \"a\" ] }") +
           shape("Box { }") + " ] }",
       "2 Box, 1 Cone, 1 Cylinder, 1 ElevationGrid, 1 Extrusion, 1 IndexedLineSet, 1 PointSet, 1 Sphere, 1 Text",
       nullptr},
      {"VRML 2 by USE", true,
       triangle + Shape2("appearance Appearance { }\ngeometry USE Roof") + shape("IndexedFaceSet { coord USE C }") +
           Shape2("appearance USE Red\n" + FaceSet("0 1 2")) +
           shape("IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                 "texCoord USE T coordIndex [ 0 1 2 ] }") +
           shape("IndexedLineSet { coord USE C coordIndex [ 0 1 ] }") + shape("USE Box"),
       "1 IndexedLineSet, 1 Appearance by USE, 1 Coordinate by USE, 1 TextureCoordinate by USE, 2 shapes by USE",
       nullptr},
      {"VRML 2 geometry is the first such node of a shape", true,
       shape("NurbsSweptSurface { trajectoryCurve NurbsCurve { } }") +
           Shape2("geometry Box { }\nchildren [ " + shape("Sphere { }") + " ]"),
       "1 Box, 1 NurbsSweptSurface", nullptr},
      {"VRML 2 outside shapes nothing counts, nor in a PROTO's declaration", true,
       "PROTO Roof [ field SFNode g Box { } ] { " + shape("Sphere { }") + " }\nDEF Box Transform { }\n" + triangle,
       "", nullptr},
      {"VRML 2 nothing left out", true, triangle + Shape2(Material2("diffuseColor 1 0 0")), "", nullptr},
      {"VRML 2 a shape drawn with its colour by USE", true,
       Shape2("appearance Appearance { material DEF Red Material { diffuseColor 1 0 0 } }\n" + FaceSet("0 1 2")) +
           Shape2("appearance Appearance { material USE Red }\n" + FaceSet("0 1 2")) +
           Shape2("appearance Appearance { texture ImageTexture { url \"a.png\" } material USE Red }\n" +
                  FaceSet("0 1 2")) +
           Shape2("appearance DEF Look Appearance { material USE Red }\n" + FaceSet("0 1 2")) +
           Shape2("appearance USE Look\n" + FaceSet("0 1 2")) +
           // Not drawn: what else it leaves out is said.
           Shape2("appearance Appearance { material USE Red }\ngeometry Box { }") +
           Shape2("appearance Appearance { material USE Red }\n" + FaceSet("")) +
           // Its own Material before the USE is the one read.
           Shape2("appearance Appearance { material Material { } material USE Red }\n" + FaceSet("0 1 2")),
       "1 Box, 1 Appearance by USE, 3 Material by USE", nullptr},
      {"VRML 2 a shape drawn with its texture or texture coordinates by USE", true,
       Shape2("appearance Appearance { texture DEF Wood ImageTexture { url \"w.png\" } }\n" +
              FaceSet("0 1 2", kSquare, "texCoord DEF TC TextureCoordinate { point [ 0 0, 1 0, 0 1, 1 1 ] }")) +
           Shape2("appearance Appearance { texture USE Wood }\n" + FaceSet("0 1 2", kSquare, "texCoord USE TC")) +
           Shape2("appearance Appearance { texture DEF Px PixelTexture { image 1 1 1 0xFF } }\n" +
                  FaceSet("0 1 2", kSquare, "texCoord DEF G TextureCoordinateGenerator { mode \"SPHERE\" }")) +
           Shape2("appearance Appearance { texture USE Px }\n" + FaceSet("0 1 2", kSquare, "texCoord USE G")) +
           // A name of no DEF: the node a texture field takes most.
           Shape2("appearance Appearance { texture USE Nowhere }\n" + FaceSet("0 1 2")) +
           // Its own texture before the USE is the one read; a whole
           // appearance by USE is said once.
           Shape2("appearance Appearance { texture ImageTexture { url \"a.png\" } texture USE Wood }\n" +
                  FaceSet("0 1 2", kSquare, "texCoord TextureCoordinate { point [ 0 0 ] } texCoord USE TC")) +
           Shape2("appearance DEF Look Appearance { texture USE Wood }\n" + FaceSet("0 1 2")) +
           Shape2("appearance USE Look\n" + FaceSet("0 1 2")) +
           // Not drawn: what else it leaves out is said.
           Shape2("appearance Appearance { texture USE Wood }\ngeometry Box { }") +
           Shape2("appearance Appearance { texture USE Wood }\n" + FaceSet("", kSquare, "texCoord USE TC")),
       "1 Box, 1 Appearance by USE, 3 ImageTexture by USE, 1 PixelTexture by USE, 1 TextureCoordinate by USE, "
       "1 TextureCoordinateGenerator by USE",
       nullptr},
      {"VRML 2 colour nodes of shapes drawn", true,
       shape("IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
             "color Color { color [ 1 0 0 ] } colorPerVertex FALSE coordIndex [ 0 1 2 ] }") +
           shape("IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                 "color DEF C Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } coordIndex [ 0 1 2 ] }") +
           shape("IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                 "color ColorRGBA { color [ 1 0 0 1 ] } colorPerVertex FALSE coordIndex [ 0 1 2 ] }") +
           shape("IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                 "color USE C coordIndex [ 0 1 2 ] }") +
           shape("IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] }\n"
                 "color Color { color [ 1 0 0 ] } coordIndex [ 0 1 ] }"),
       "3 Color, 1 ColorRGBA, 1 IndexedLineSet", nullptr},
      {"VRML 2 shapes and groups by USE", true,
       "DEF Chair Transform { children [ " + triangle + Triangle2("1 0 0", 1) + " ] }\n" +
           "Transform { children [ USE Chair ] }\n" + "DEF Room Group { children [ USE Chair " +
           Shape2("geometry Sphere { }", "Lamp") + " ] }\n" + "USE Room USE Lamp Transform { children USE Chair }\n" +
           Shape2(Material2("diffuseColor 1 0 0"), "Empty") + "USE Empty DEF Chair Material { } USE Chair\n" +
           "Group { children [ USE Nothing ] }\nUSE Room",
       "1 Sphere, 13 shapes by USE", nullptr},
      {"VRML 2 a group by USE in one of its name", true,
       "DEF A Group { children [ " + triangle + " ] } DEF A Group { children [ USE A " + triangle + " ] } USE A",
       "3 shapes by USE", nullptr},
      {"VRML 2 Inline and PROTO geometry", true,
       "Inline { url \"a.wrl\" }\nTransform { children [ DEF I Inline { url \"b.wrl\" } ] }\nUSE I\n"
       "PROTO MyBox [ ] { Box { } }\n" +
           shape("MyBox { }") + Shape2("geometry DEF b MyBox { }") +
           shape("Pile { box Box { } }") + triangle,
       "2 Inline, 2 MyBox, 1 Pile", nullptr},
      {"classic X3D CoordinateDouble", true,
       shape("IndexedFaceSet { coord CoordinateDouble { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] }") +
           shape("IndexedLineSet { coord CoordinateDouble { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] }") +
           shape("IndexedFaceSet { coord CoordinateDouble { } coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                 "coordIndex [ 0 1 2 ] }"),
       "1 CoordinateDouble, 1 IndexedLineSet", nullptr},
      {"VRML 1 kinds anywhere", false,
       Separator1(material + Geometry1() + "Cube { }") + Separator1("Sphere { radius 2 }") + "Cone { }\n" +
           Separator1(material + "Coordinate3 { point [ 0 0 0, 1 0 0 ] }\nIndexedLineSet { coordIndex [ 0, 1 ] }") +
           Separator1("PointSet { }\nAsciiText { string \"a\" }\nCylinder { }"),
       "1 AsciiText, 1 Cone, 1 Cube, 1 Cylinder, 1 IndexedLineSet, 1 PointSet, 1 Sphere", nullptr},
      {"VRML 1 by USE in shapes only", false,
       Separator1(material + "USE Corners\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }") +
           Separator1("USE Corners\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }") +
           Separator1(material + "USE Red\n" + Geometry1()),
       "2 shapes by USE", "1 shape by USE"},
      {"VRML 1 a shape drawn with its colour by USE", false,
       Separator1("DEF Red Material { diffuseColor 1 0 0 }\n" + Geometry1()) +
           Separator1("USE Red\n" + Geometry1(1)) + Separator1(material + "USE Red\n" + Geometry1(2)) +
           // The last before the face set is the shape's own, or comes after it.
           Separator1("USE Red\n" + material + Geometry1(3)) +
           Separator1(Geometry1(4) + "USE Red\nInfo { string \"after\" }") +
           // Not drawn.
           Separator1("USE Red\nCoordinate3 { point [ 0 0 0 ] }"),
       "2 Material by USE, 1 shape by USE", "1 Material by USE"},
      {"VRML 1 a shape drawn with its texture or texture coordinates by USE", false,
       Separator1(material + "DEF Wood Texture2 { filename \"w.png\" }\n" +
                  "DEF TC TextureCoordinate2 { point [ 0 0, 1 0, 0 1 ] }\n" + Geometry1()) +
           Separator1(material + "USE Wood\nUSE TC\n" + Geometry1(1)) +
           // The last before the face set is the shape's own, or comes after it.
           Separator1(material + "USE Wood\nTexture2 { filename \"o.png\" }\n" + Geometry1(2) + "USE TC") +
           Separator1(material + "TextureCoordinate2 { point [ 0 0 ] }\nUSE TC\n" + Geometry1(3)) +
           // Not drawn.
           Separator1(material + "USE Wood\nCoordinate3 { point [ 0 0 0 ] }"),
       "1 Texture2 by USE, 2 TextureCoordinate2 by USE, 1 shape by USE", nullptr},
      {"VRML 1 groups by USE", false,
       "DEF Part Separator { " + material + Geometry1() + "Cube { } }\n" +
           Separator1("Transform { translation 1 0 0 }\nUSE Part") + "USE Part\n" +
           Separator1(material + Geometry1(2) + "USE Part") + "DEF Part Material { }\n" +
           Separator1(material + Geometry1(4) + "USE Part"),
       "1 Cube, 6 shapes by USE", nullptr},
      {"VRML 1 WWWInline and face sets after the first", false,
       Separator1(material + Geometry1() + "IndexedFaceSet { coordIndex [ 1, 2, 0, -1 ] }\n" +
                  Separator1("IndexedFaceSet { coordIndex [ 2, 0, 1, -1 ] }")) +
           "WWWInline { name \"a.wrl\" }\n" + Separator1("WWWInline { name \"b.wrl\" }"),
       "2 WWWInline, 2 IndexedFaceSet after a shape's first", nullptr},
      {"VRML 2 each field", true,
       transform2("translation 1 0 0", triangle) + transform2("rotation 0 1 0 1.57", triangle) +
           transform2("scale 2 2 2 scaleOrientation 0 0 1 0", triangle) +
           "Transform { children [ " + triangle + " ] translation 0 0 5 }\n",
       "4 Transform", nullptr},
      {"VRML 2 identities", true,
       transform2("", triangle) + transform2("translation 0 0 0 rotation 0 0 1 0 scale 1 1 1", triangle) +
           transform2("center 5 5 5 scaleOrientation 0 1 0 1", triangle) +
           transform2("translation IS offset", triangle),
       "", nullptr},
      {"VRML 2 nothing read inside", true,
       transform2("translation 1 0 0", Shape2("geometry Box { }")) + transform2("scale 2 2 2", "USE Chair") +
           transform2("translation 1 0 0", "") + triangle,
       "1 Box", nullptr},
      {"VRML 2 nested, each once", true,
       "DEF Car " + transform2("translation 1 0 0",
                               transform2("", transform2("rotation 0 0 1 1", triangle + triangle)) +
                                   transform2("scale 3 3 3", Shape2("geometry Box { }"))),
       "1 Box, 2 Transform", nullptr},
      {"VRML 2 a Transform left open", true, "Transform { translation 1 0 0 children [ " + triangle, "1 Transform",
       nullptr},
      {"VRML 1 before a shape in its separator", false,
       Separator1("Translation { translation 1 0 0 }\n" + shape1) +
           Separator1(material + "Rotation { rotation 0 0 1 1 }\n" + Geometry1()) +
           Separator1("Transform { scaleFactor 2 2 2 }\nGroup { Scale { scaleFactor 1 2 1 } }\n" + shape1) +
           Separator1("MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 4 0 0 1 }\n" + shape1),
       "1 MatrixTransform, 1 Rotation, 1 Scale, 1 Transform, 1 Translation", nullptr},
      {"VRML 1 after the shapes, or closed in a separator before them", false,
       Separator1(material + Geometry1() + "Translation { translation 1 0 0 }\n") +
           Separator1(Separator1("Scale { scaleFactor 2 2 2 }") + shape1) +
           Separator1(shape1, "TransformSeparator") + Separator1("Translation { translation 1 0 0 }") +
           "Rotation { rotation 0 0 1 1 }\n",
       "", nullptr},
      {"VRML 1 identities", false,
       "Transform { translation 0 0 0 rotation 0 0 1 0 scaleFactor 1 1 1 center 2 2 2 }\n"
       "MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }\nTranslation { }\n" +
           shape1,
       "", nullptr},
      {"VRML 1 outside every separator", false,
       "Translation { translation 1 0 0 }\n" + Separator1(Separator1("Cube { }") + shape1),
       "1 Cube, 1 Translation", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked walked = WalkBoth(c.text, c.vrml2);
    EXPECT_EQ(walked.walk, c.walk);
    EXPECT_EQ(walked.merge, c.merge ? c.merge : c.walk);
  }
  // Transforms nested nearly as deep as the tree reads (two levels each,
  // the shape's own below them) count once each.
  const size_t depth = kMaxBlockDepth / 2 - 10;
  std::string nested = triangle;
  for (size_t k = 0; k < depth; ++k) nested = transform2("rotation 0 0 1 1", nested);
  BlockTree tree(nested, "{[");
  ASSERT_FALSE(tree.Cut());
  VrmlDropped dropped{.nodes = VrmlLeftOut(VrmlRules{.vrml2 = true})};
  EXPECT_EQ(VRML2_Walk(tree.Root(), &dropped).size(), 1u);
  EXPECT_EQ(dropped.nodes.Counts(), std::to_string(depth) + " Transform");
}

// A PROTO's declaration is no scene content: its body is neither drawn nor
// counted, and each instance of a PROTO declared in the file whose body
// would draw (a Shape, an Inline, a drawing PROTO's instance) is said by the
// PROTO's name; the fields of an instance that its body names with IS
// (outside a Script) are read as ever, the others are no part of the scene:
// a Humanoid's lists of its joints and segments by USE say nothing, nor
// count in a USE of the Humanoid; a USE of an instance stands for the shapes
// of its PROTO's body. An EXTERNPROTO's instance is said as
// geometry and walked into elsewhere, as any node of an unknown type.
TEST(VrmlWalkers, ProtoDeclarationsAndInstances) {
  const std::string tri =
      "PROTO Tri [ field SFColor c 1 0 0 ] { Shape { appearance Appearance { material Material { diffuseColor IS c } }\n"
      "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } } }\n";
  const std::string humanoidProtos =
      "PROTO Joint [ exposedField SFVec3f center 0 0 0 exposedField MFNode children [ ] ]\n"
      "{ Transform { center IS center children IS children } }\n"
      "PROTO Segment [ exposedField MFNode children [ ] ] { Group { children IS children } }\n"
      "PROTO Humanoid [ exposedField MFNode humanoidBody [ ] exposedField MFNode joints [ ]\n"
      "  exposedField MFNode segments [ ] exposedField MFString info [ ] ]\n"
      "{ Group { children [ Group { children IS humanoidBody } ] } }\n";
  const std::string humanoid =
      humanoidProtos + "DEF H Humanoid { info [ \"USE j1\" ]\nhumanoidBody [ DEF j1 Joint { children [\n" +
      "  DEF s1 Segment { children [ " + Triangle2("1 0 0", 0) + " ] }\n" +
      "  DEF j2 Joint { center 0 1 0 children [ DEF s2 Segment { children [ " + Triangle2("1 0 0", 5) +
      " ] } ] } ] } ]\n" + "joints [ USE j1 USE j2 " + Triangle2("0 1 0", 9) + " ]\nsegments [ USE s1, USE s2 ] }\n";
  // X3D's own humanoid lists its joints and segments as the PROTO does.
  const std::string hanim =
      "DEF H HAnimHumanoid { skeleton [ DEF j1 HAnimJoint { children [\n  DEF s1 HAnimSegment { children [ " +
      Triangle2("1 0 0", 0) + " ] }\n  DEF j2 HAnimJoint { center 0 1 0 children [ DEF s2 HAnimSegment { children [ " +
      Triangle2("1 0 0", 5) + " ] } ] } ] } ]\njoints [ USE j1 USE j2 ] segments [ USE s1, USE s2 ]\n" +
      "sites [ DEF t1 HAnimSite { children [ " + Triangle2("0 1 0", 9) + " ] } ] viewpoints USE t1 }\n";
  const struct {
    const char* what;
    std::string text;
    size_t parts, merged;  // of the per-shape and the merging walk
    const char* counts;
  } cases[] = {
      {"instances beside a shape", tri + "Tri { } Tri { c 0 1 0 } Transform { children [ Tri { } ] }\n" +
                                       Triangle2("1 0 0", 3),
       1, 1, "3 Tri"},
      {"instances alone", tri + "Tri { } Tri { } Tri { }", 0, 0, "3 Tri"},
      {"a declaration alone", tri, 0, 0, ""},
      {"an instance of a drawing PROTO in a body draws", tri + "PROTO Pair [ ] { Group { children [ Tri { } Tri { } ] } }\n"
                                                               "Pair { }",
       0, 0, "1 Pair"},
      {"an instance by USE stands for its body's shapes",
       tri + "PROTO Pair [ ] { Group { children [ Tri { } Tri { } ] } }\nDEF T Tri { } DEF P Pair { }\n"
             "Transform { children [ USE T USE P ] }",
       0, 0, "1 Pair, 1 Tri, 3 shapes by USE"},
      {"what a Script in a body holds draws nothing",
       tri + "PROTO Ctl [ exposedField MFNode kids [ ] ] { Group { } DEF S Script { field SFNode n Tri { } } }\n"
             "Ctl { }",
       0, 0, ""},
      {"a body of an Inline draws", "PROTO Far [ ] { Inline { url \"far.wrl\" } } Far { } Far { }", 0, 0, "2 Far"},
      {"a Humanoid's lists", humanoid, 2, 2, ""},
      {"a shape by USE elsewhere", humanoid + "Transform { children [ USE j2 USE H ] }", 2, 2, "3 shapes by USE"},
      {"an HAnimHumanoid's lists", hanim, 2, 2, ""},
      {"an HAnimHumanoid's shape by USE elsewhere", hanim + "Transform { children [ USE j2 USE H USE t1 ] }", 2, 2,
       "4 shapes by USE"},
      {"a field named in a Script only",
       "PROTO Anim [ exposedField MFNode parts [ ] ] { Group { } DEF S Script { field MFNode p IS parts } }\n"
       "Anim { parts [ " + Triangle2("1 0 0", 0) + " ] }",
       0, 0, ""},
      {"an EXTERNPROTO", "EXTERNPROTO Ext [ exposedField MFNode children ] [ \"ext.wrl#Ext\" \"x.wrl#Ext\" ]\n" +
                             Shape2("geometry Ext { }") + "Ext { children [ " + Triangle2("1 0 0", 0) + " ] }",
       1, 1, "1 Ext"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked walked = WalkBoth(c.text, true);
    EXPECT_EQ(walked.parts, c.parts);
    EXPECT_EQ(walked.walk, c.counts);
    EXPECT_EQ(walked.merge, c.counts);
    BlockTree tree(c.text, "{[");
    const GonsA parts = VRML2_Walk(tree.Root()), merged = VRML2_Merge(tree.Root());
    EXPECT_EQ(parts.size(), c.parts);
    EXPECT_EQ(merged.size(), c.merged);
    // Nothing is drawn black from a value given by IS, nor green from a list the scene does not draw.
    for (const GonsA* model : {&parts, &merged})
      for (const Gons& part : *model) EXPECT_EQ(part.GetColor(), 0x0000FF);
  }
}

// A face set whose coordinates come by USE (VRML 2: "coord USE"; VRML 1: a
// USE of a node DEF'd as a Coordinate3) gives nothing, in every walk, also
// when another coordinate node follows the USE in the shape: its indices
// are for the node named. It is said by that node's kind, not as a shape by
// USE, nor as a face set whose corners name no vertex; a shape that is
// itself named, or whose geometry is, stays a shape by USE. The shapes
// drawn beside it are read as without it.
TEST(VrmlWalkers, CoordinatesByUseGiveNothing) {
  const std::string material = "Material { diffuseColor 1 0 0 }\n";
  const std::string points = "point [ 0 0 0, 1 0 0, 0 1 0 ]";
  const std::string used2 = Shape2("geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 -1 ] }");
  const std::string defined2 =
      Shape2("geometry IndexedFaceSet { coord DEF C Coordinate { " + points + " } coordIndex [ 0 1 2 -1 ] }");
  const std::string defined1 = Separator1(material + "DEF C Coordinate3 { " + points + " }\n" +
                                          "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }");
  const std::string used1 = Separator1(material + "USE C\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }");
  const struct {
    const char* what;
    bool vrml2;
    std::string text;
    size_t faces;  // of the parts read, each walk
    const char* counts;
  } cases[] = {
      {"VRML 2 alone", true, used2 + used2, 0, "2 Coordinate by USE"},
      {"VRML 2 beside a drawn shape", true, defined2 + used2 + Triangle2("1 0 0", 5), 2, "1 Coordinate by USE"},
      {"VRML 2 a Coordinate after the USE", true,
       Shape2("geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 -1 ] }\n"
              "metadata MetadataSet { value [ Coordinate { point [ 9 9 9 ] } ] }"),
       0, "1 Coordinate by USE"},
      {"VRML 2 a Coordinate before the USE is the shape's", true,
       Shape2("geometry IndexedFaceSet { coord Coordinate { " + points +
              " } coordIndex [ 0 1 2 -1 ] }\nmetadata MetadataSet { value [ USE C ] }"),
       1, ""},
      {"VRML 2 geometry by USE", true, defined2 + Shape2("geometry USE Roof") + "USE Roof", 1, "1 shape by USE"},
      {"VRML 2 a line set's coordinates", true,
       Shape2("geometry IndexedLineSet { coord USE C coordIndex [ 0 1 ] }"), 0, "1 IndexedLineSet"},
      {"classic X3D CoordinateDouble by USE", true,
       Shape2("geometry IndexedFaceSet { coord DEF D CoordinateDouble { " + points + " } coordIndex [ 0 1 2 ] }") +
           Shape2("geometry IndexedFaceSet { coord USE D coordIndex [ 0 1 2 ] }"),
       0, "1 CoordinateDouble, 1 CoordinateDouble by USE"},
      {"VRML 1 alone", false, "DEF C Coordinate3 { " + points + " }\n" + used1 + used1, 0, "2 Coordinate3 by USE"},
      {"VRML 1 beside a drawn shape", false, defined1 + used1 + Separator1(material + Geometry1(5)), 2,
       "1 Coordinate3 by USE"},
      {"VRML 1 a Coordinate3 after the USE", false,
       defined1 + Separator1(material + "USE C\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n" +
                             Separator1("Coordinate3 { point [ 9 9 9 ] }")),
       1, "1 Coordinate3 by USE"},
      {"VRML 1 a USE of another kind", false,
       Separator1("DEF Red Material { diffuseColor 1 0 0 }\n" + Geometry1()) +
           Separator1(material + "USE Red\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }"),
       1, "1 shape by USE"},
      {"VRML 1 a Coordinate3 DEF'd after the USE", false, used1 + "DEF C Coordinate3 { " + points + " }\n", 0,
       "1 shape by USE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BlockTree tree(c.text, "{[");
    VrmlRules rules;
    rules.vrml2 = c.vrml2;
    for (GonsA (*walk)(BlockNode, VrmlDropped*, bool) :
         c.vrml2 ? std::vector{VRML2_Walk, VRML2_Merge} : std::vector{VRML1_Walk, VRML1_Merge}) {
      VrmlDropped dropped{.nodes = VrmlLeftOut(rules)};
      for (const GonsA& parts : {walk(tree.Root(), &dropped, false), walk(tree.Root(), nullptr, false)}) {
        size_t faces = 0;
        for (const Gons& part : parts) {
          faces += part.faces.size();
          for (const Face& face : part.faces)
            for (const CornerIdx& corner : face) EXPECT_NE(corner.vertex, kNoVertex);
        }
        EXPECT_EQ(faces, c.faces);
      }
      EXPECT_EQ(dropped.nodes.Counts(), c.counts);
    }
  }
}

// A transform counts only above a shape drawn (a face with corners): a shape
// of points alone (packed away), of empty faces (kept), or one that gives
// nothing places nothing said.
TEST(VrmlWalkers, TransformsCountAboveShapesDrawnOnly) {
  const std::string lineSet =
      Shape2("geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] }");
  const std::string pointSet = Shape2("geometry PointSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } }");
  const std::string empty = Shape2(FaceSet("-1 -1"));
  const std::string material = "Material { diffuseColor 1 0 0 }\n";
  auto transform2 = [](const std::string& children) {
    return "Transform { translation 1 0 0 children [ " + children + " ] }\n";
  };
  const struct {
    const char* what;
    bool vrml2;
    std::string text;
    size_t parts;  // of the per-shape walk
    const char* counts;
  } cases[] = {
      {"VRML 2 a line set", true, transform2(lineSet) + Triangle2("1 0 0", 0), 1, "1 IndexedLineSet"},
      {"VRML 2 points, and empty faces (kept)", true, transform2(pointSet + empty) + Triangle2("1 0 0", 0), 2,
       "1 PointSet"},
      {"VRML 2 coordinates by USE", true,
       transform2(Shape2("geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 ] }")) + Triangle2("1 0 0", 0), 1,
       "1 Coordinate by USE"},
      {"VRML 2 beside a shape drawn", true, transform2(lineSet + Triangle2("1 0 0", 0)), 1,
       "1 IndexedLineSet, 1 Transform"},
      {"VRML 1 points alone", false,
       Separator1("Translation { translation 1 0 0 }\n" + material + "Coordinate3 { point [ 0 0 0, 1 0 0 ] }") +
           Separator1(material + Geometry1()),
       1, ""},
      {"VRML 1 empty faces (kept)", false,
       Separator1("Translation { translation 1 0 0 }\n" + material + "Coordinate3 { point [ 0 0 0, 1 0 0 ] }\n" +
                  "IndexedFaceSet { coordIndex [ -1, -1 ] }") +
           Separator1(material + Geometry1()),
       2, ""},
      {"VRML 1 before a face set", false, Separator1("Translation { translation 1 0 0 }\n" + material + Geometry1()),
       1, "1 Translation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked walked = WalkBoth(c.text, c.vrml2);
    EXPECT_EQ(walked.parts, c.parts);
    EXPECT_EQ(walked.walk, c.counts);
    EXPECT_EQ(walked.merge, c.counts);
  }
}

TEST(VrmlWalkers, MeterPerLevelWithTenChildrenOrMore) {
  std::string shapes;
  for (int i = 0; i < 12; ++i) shapes += Triangle2("1 1 1", i);
  BlockTree tree("Group { children [ " + shapes + " ] }", "{[");
  testsupport::RecordingMeters meters;
  EXPECT_EQ(VRML2_Walk(tree.Root()).size(), 12u);
  size_t found = 0;
  for (const auto& e : meters.entries()) {
    if (e.caption != "Import WRL ...") continue;
    ++found;
    EXPECT_EQ(e.total, 12u);
    EXPECT_EQ(e.steps, 12u);
  }
  EXPECT_EQ(found, 1u);
}

// ---- Reader entry ----

TEST(VrmlReader, RulesFromHeaderAndSignatures) {
  const struct {
    std::string text;
    bool vrml2, turn;
    double scale;
    bool merge;
  } cases[] = {
      {"#VRML V2.0 utf8\nShape {}", true, true, 1000.0, false},
      {"#X3D V3.0 utf8\n", true, true, 1000.0, false},
      {"\r\n  \r\n#VRML V2.0 utf8\r\n", true, true, 1000.0, false},
      {"#VRML V1.0 ascii\n# exported as utf8\n", false, true, 1000.0, false},
      {"#VRML V1.0 ascii\nTexture2 { filename \"utf8.png\" }\n", false, true, 1000.0, false},
      {"#VRML V2.0 utf8\n# Cobblewright export\n", true, false, 1.0, true},
      {"#VRML V1.0 ascii\nWorldInfo { info \"VELKARN\" }\n", false, false, 1.0, true},
      {"#VRML V2.0 utf8\n# K.Tessaron\n", true, false, 1.0, false},
      {"#VRML V2.0 utf8\n# K.Tessaron with VELKARN\n", true, false, 1.0, true},
      {"#VRML V2.0 utf8\n# velkarn, k.tessaron\n", true, true, 1000.0, false},
      {"", false, true, 1000.0, false},
  };
  for (const auto& c : cases) {
    const VrmlRules rules = GetVrmlRules(c.text);
    EXPECT_EQ(rules.vrml2, c.vrml2) << c.text;
    EXPECT_EQ(rules.turn, c.turn) << c.text;
    EXPECT_EQ(rules.scale, c.scale) << c.text;
    EXPECT_EQ(rules.merge, c.merge) << c.text;
  }
}

// The header is the first line of the comments opening the text that
// begins with "#VRML" or "#X3D"; without one, the nodes give the version.
TEST(VrmlReader, HeaderAfterCommentsOrNone) {
  const struct {
    const char* text;
    bool header, vrml2;
  } cases[] = {
      {"#VRML V2.0 utf8\nShape { }", true, true},
      {"# robot arm: shoulder link\n#VRML V2.0 utf8\nShape { }", true, true},
      {"\n# a\n\n  # b\n#X3D V3.3 utf8\n", true, true},
      {"# a\n#VRML V1.0 ascii\nSeparator { }", true, false},
      {"#VRML_SIM R2020a utf8\n", true, true},
      {"Shape { }\n#VRML V2.0 utf8\n", false, false},
      {"# a\nTransform { }\n#VRML V2.0 utf8\n", false, false},
      {"# exported as utf8\nShape { }", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    const VrmlRules rules = GetVrmlRules(c.text);
    EXPECT_EQ(rules.header, c.header) << c.text;
    EXPECT_EQ(rules.vrml2, c.vrml2) << c.text;
  }
}

// The first node of one version only, in the order of the text.
TEST(VrmlReader, NodesShowTheVersion) {
  const struct {
    std::string text;
    bool vrml2;
  } cases[] = {
      {"Transform { children [ " + Triangle2("1 0 0", 0) + " ] }", true},
      {"Group { children [ Inline { url \"a.wrl\" } ] }", true},
      {"DEF Part Separator { " + Geometry1() + " }", false},
      {"Group { Coordinate3 { point [ 0 0 0 ] } }", false},
      {"Separator { } " + Triangle2("1 0 0", 0), false},
      {Triangle2("1 0 0", 0) + "Separator { }", true},
      {"Group { } Transform { }", false},
      {"", false},
  };
  for (const auto& c : cases) {
    BlockTree tree(c.text, "{[");
    EXPECT_EQ(NodesShowVrml2(tree.Root()), c.vrml2) << c.text;
  }
}

class VrmlFile : public ::testing::Test {
 protected:
  GonsA Read(const std::string& text, const std::string& name = "model.wrl") {
    scratch_.Write(name, text);
    return testsupport::ReadFile(WRL_ToGonsA, scratch_.Join(name));
  }
  // The debug dump lines of one read.
  GonsA ReadLogged(const std::string& text, std::vector<std::string>& lines) {
    ScopedLogSink sink([&](const Text& line) {
      lines.push_back(line);
      return true;
    });
    return Read(text);
  }
  testsupport::Scratch scratch_;
};

const std::string kHeader2 = "#VRML V2.0 utf8\n";
const std::string kHeader1 = "#VRML V1.0 ascii\n";

TEST_F(VrmlFile, WithoutSignatureTurnedAndScaled) {
  const std::string shape = Shape2(FaceSet("0 1 2", {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}}));
  const GonsA plain = Read(kHeader2 + shape);
  ASSERT_EQ(plain.size(), 1u);
  // A quarter turn about x takes (1, 2, 3) to (1, -3, 2); then 1000 times.
  EXPECT_EQ(plain[0].vertices[0], Vec3d(1000, -3000, 2000));
  EXPECT_EQ(plain.GetName(), scratch_.Join("model.wrl"));
  for (const char* signature : {"K.Tessaron", "VELKARN", "Cobblewright"}) {
    const GonsA kept = Read(kHeader2 + "# by " + signature + "\n" + shape);
    ASSERT_EQ(kept.size(), 1u) << signature;
    EXPECT_EQ(kept[0].vertices[0], Vec3d(1, 2, 3)) << signature;
  }
}

TEST_F(VrmlFile, SignaturesChooseOnePartPerShapeOrMerged) {
  const std::string shapes = Triangle2("1 0 0", 0) + Triangle2("0 1 0", 5);
  EXPECT_EQ(Read(kHeader2 + "# K.Tessaron\n" + shapes).size(), 2u);
  EXPECT_EQ(Read(kHeader2 + "# VELKARN\n" + shapes).size(), 1u);
  EXPECT_EQ(Read(kHeader2 + "# Cobblewright\n" + shapes).size(), 1u);
  EXPECT_EQ(Read(kHeader2 + shapes).size(), 2u);
}

TEST_F(VrmlFile, VersionFromTheHeaderLineAlone) {
  const std::string vrml2 = "Transform { children [ " + Triangle2("1 0 0", 0) + " ] }";
  EXPECT_EQ(Read(kHeader2 + vrml2).size(), 1u);
  EXPECT_EQ(Read("#X3D V3.3 utf8\nPROFILE Interchange\n" + vrml2, "model.x3dv").size(), 1u);
  // VRML 2 nodes under another header are read as VRML 1: nothing.
  EXPECT_EQ(Read("#VRML V2.0 ascii\n" + vrml2).size(), 0u);
  // "utf8" in a VRML 1 comment or texture name does not make it VRML 2.
  const std::string vrml1 = Separator1(Geometry1() + "Texture2 { filename \"utf8.png\" }");
  const GonsA one = Read(kHeader1 + "# saved as utf8\n" + vrml1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].vertices.size(), 3u);
}

// A file without a header is read as the version its nodes show, a header
// after a comment as the header; a file of VRML 2 nodes under a VRML 1
// header still reads as VRML 1.
TEST_F(VrmlFile, VersionWithoutAHeaderOrAfterAComment) {
  const std::string vrml2 = "Transform { children [ " + Triangle2("1 0 0", 0) + Triangle2("0 1 0", 5) + " ] }\n";
  const std::string vrml1 = Separator1(Separator1("Material { diffuseColor 1 0 0 }\n" + Geometry1()) +
                                       Separator1("Material { diffuseColor 0 1 0 }\n" + Geometry1(5)));
  const struct {
    const char* what;
    std::string text;
    size_t parts;
  } cases[] = {
      {"VRML 2 without a header", vrml2, 2},
      {"VRML 2 without a header, after a comment", "# arm: shoulder link\n" + vrml2, 2},
      {"VRML 2, the header after a comment", "# arm: shoulder link\n" + kHeader2 + vrml2, 2},
      {"VRML 1 without a header", vrml1, 2},
      {"VRML 1, the header after a comment", "# lamp\n" + kHeader1 + vrml1, 2},
      {"VRML 2 nodes under a VRML 1 header", "# lamp\n" + kHeader1 + vrml2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GonsA model;
    const testsupport::Said said = testsupport::SaidBy([&] { model = Read(c.text); });
    ASSERT_EQ(model.size(), c.parts);
    EXPECT_EQ(said, testsupport::Said());
    if (c.parts == 0) continue;
    EXPECT_EQ(model[0].GetColor(), 0x0000FF);
    EXPECT_EQ(model[1].GetColor(), 0x00FF00);
    EXPECT_EQ(model[1].vertices.size(), 3u);
  }
}

TEST_F(VrmlFile, HashInsideAQuotedTextureName) {
  scratch_.Write("tex#1.png", "png");
  const GonsA model = Read(kHeader2 + Shape2("appearance Appearance { texture ImageTexture { url \"tex#1.png\" } }\n" +
                                             FaceSet("0 1 2 -1 2 3 0")));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].GetTexture(), scratch_.Join("tex#1.png"));
}

TEST_F(VrmlFile, MissingFileGivesANamedModelWithoutParts) {
  const GonsA model = testsupport::ReadFile(WRL_ToGonsA, scratch_.Join("missing.wrl"));
  EXPECT_TRUE(model.empty());
  EXPECT_EQ(model.GetName(), scratch_.Join("missing.wrl"));
  EXPECT_TRUE(Read("").empty());
}

TEST_F(VrmlFile, ByteOrderMarkCutShort) {
  // Found by fuzzing: the first bytes of a mark without the rest.
  for (const std::string& bytes : {std::string("\xFE"), std::string("\0\0\xFE", 3), std::string("\xFF")})
    EXPECT_TRUE(Read(bytes).empty());
}

TEST_F(VrmlFile, DeepNestingReadsUpToTheLimit) {
  std::vector<std::string> lines;
  for (const char open : {'{', '['}) {
    lines.clear();
    const GonsA model = ReadLogged(kHeader2 + Triangle2("1 0 0", 0) + std::string(1000000, open) + "\n", lines);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].GetColor(), 0x0000FF);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nested deeper than 1000 levels"), std::string::npos) << lines[0];
  }
  // A shape deep inside, but within the limit, is read whatever walker runs.
  const std::string open = [] {
    std::string s;
    for (int i = 0; i < 490; ++i) s += "Transform { children [\n";
    return s;
  }();
  const std::string close = [] {
    std::string s;
    for (int i = 0; i < 490; ++i) s += "] }\n";
    return s;
  }();
  for (const char* signature : {"", "# VELKARN\n"}) {
    lines.clear();
    EXPECT_EQ(ReadLogged(kHeader2 + signature + open + Triangle2("1 0 0", 0) + close, lines).size(), 1u);
    EXPECT_TRUE(lines.empty());
  }
  for (const char* signature : {"", "# VELKARN\n"}) {
    std::string deep1 = kHeader1 + signature;
    for (int i = 0; i < 997; ++i) deep1 += "Separator {\n";
    deep1 += "Material { diffuseColor 1 1 1 }\n" + Geometry1() + std::string(997, '}');
    EXPECT_EQ(Read(deep1).size(), 1u) << signature;
  }
}

TEST_F(VrmlFile, BadIndicesLoggedOnce) {
  std::vector<std::string> lines;
  const GonsA model = ReadLogged(kHeader2 + Shape2(FaceSet("0 1 7 -1 0 1 2 -1 0 2 3", kSquare,
                                                           "texCoord TextureCoordinate { point [ 0 0 ] }\n"
                                                           "texCoordIndex [ 0 0 0 -1 0 5 0 -1 0 0 0 ]")),
                                 lines);
  ASSERT_EQ(model.size(), 1u);
  // The face with a vertex index outside the list is the conversion's to leave out and say.
  EXPECT_EQ(VertexIndices(model[0]), (Faces{{0, 1, kNoVertex}, {0, 1, 2}, {0, 2, 3}}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("indices out of range: 1 texture indices dropped"), std::string::npos) << lines[0];
  // (Before the path, which may hold any word.)
  EXPECT_EQ(lines[0].substr(0, lines[0].rfind("   ")).find("faces"), std::string::npos) << lines[0];
}

// Every corner of every part names an entry of its part's lists, or no
// vertex (kNoVertex).
void ExpectIndicesInRange(const GonsA& model) {
  for (const Gons& part : model)
    for (const Face& face : part.faces)
      for (const CornerIdx& c : face) {
        ASSERT_TRUE(c.vertex >= kNoVertex && c.vertex < part.VertexCount());
        ASSERT_TRUE(c.texCoord >= -1 && c.texCoord < static_cast<int>(part.texCoords.size()));
        ASSERT_TRUE(c.normal >= -1 && c.normal < part.NormalCount());
      }
}

// Coordinates by USE through the file entry: a file of nothing else gives
// no model, and the line is why (its only word on the matter: no line of
// faces whose corners name no vertex); beside a shape drawn, the shape is
// read as it is and the line is said.
TEST_F(VrmlFile, CoordinatesByUseGiveNothingAndAreSaidSo) {
  const std::string why = "left out (only IndexedFaceSet shapes are read, USE is not followed): ";
  const std::string used2 = Shape2("geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 -1 ] }");
  const std::string used1 =
      Separator1("USE C\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1, 2, 1, 0, -1 ] }");
  const std::string coordinate1 = "DEF C Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n";
  const struct {
    const char* what;
    std::string text, name;
    size_t faces;
    std::string line;
  } cases[] = {
      {"VRML 2 alone", kHeader2 + used2 + used2, "a.wrl", 0, why + "2 Coordinate by USE"},
      {"classic X3D alone", "#X3D V3.3 utf8\nPROFILE Interchange\n" + used2, "a.x3dv", 0,
       why + "1 Coordinate by USE"},
      {"VRML 1 alone", kHeader1 + coordinate1 + used1, "a.wrl", 0, why + "1 Coordinate3 by USE"},
      {"VRML 2 beside a drawn shape", kHeader2 + used2 + Triangle2("1 0 0", 0), "b.wrl", 1,
       why + "1 Coordinate by USE"},
      {"VRML 1 beside a drawn shape", kHeader1 + coordinate1 + used1 + Separator1(Geometry1()), "b.wrl", 1,
       why + "1 Coordinate3 by USE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NoModelNotesScope notes;
    GonsA model;
    const testsupport::Said said = testsupport::SaidBy([&] { model = Read(c.text, c.name); });
    size_t faces = 0;
    for (const Gons& part : model) faces += part.faces.size();
    EXPECT_EQ(faces, c.faces);
    ExpectIndicesInRange(model);
    if (c.faces == 0) {
      EXPECT_TRUE(model.empty());
      EXPECT_EQ(NoModelNotes(), TextList{c.line});
      EXPECT_EQ(said, testsupport::Said());
    } else {
      EXPECT_TRUE(NoModelNotes().empty());
      EXPECT_EQ(said, testsupport::SaidOnce(c.line + ": " + scratch_.Join(c.name)));
    }
  }
}

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a png";
// The head of an SGI image, which the page cannot draw.
const std::string kRgb = std::string("\x01\xDA\x01\x01\x00\x02", 6) + "rest of an rgb";

// A texture named by a list of alternatives takes the first found beside the
// file that is an image, an http entry by its file name; when none is, the
// first, said by itself; no quote and no list reaches the name. A single
// name (VRML 1 filename too) is looked up as before.
TEST_F(VrmlFile, TextureUrlListTakesTheFirstImageFound) {
  scratch_.Write("palmtop.rgb", kRgb);
  scratch_.Write("palmtop.png", kPng);
  scratch_.Write("maps/bark.png", kPng);
  const struct {
    const char* what;
    bool vrml2;
    const char* field;
    const char* texture;  // the file found below the scratch folder, or the name kept
    const char* notFound;   // the name said not found; null: none
  } cases[] = {
      {"first not an image, second a PNG", true, R"(url [ "palmtop.rgb" "palmtop.png" ])", "palmtop.png", nullptr},
      {"first missing, second present", true, R"(url [ "gone.png", "bark.png" ])", "maps/bark.png", nullptr},
      {"single quotes", true, "url [ 'gone.png' 'palmtop.png' ]", "palmtop.png", nullptr},
      {"an http entry by its file name", true, R"(url [ "gone.png" "http://palms.example/tex/palmtop.png" ])",
       "palmtop.png", nullptr},
      {"none found: the first", true, R"(url [ "gone.png", "http://palms.example/away.png" ])", "gone.png",
       "gone.png"},
      {"none an image: the first", true, R"(url [ "palmtop.rgb" "gone.png" ])", "palmtop.rgb", nullptr},
      {"one name", true, R"(url "bark.png")", "maps/bark.png", nullptr},
      {"one name in brackets", true, R"(url [ "gone.png" ])", "gone.png", "gone.png"},
      {"VRML 1 filename", false, R"(filename "palmtop.png")", "palmtop.png", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shape =
        c.vrml2 ? kHeader2 + Shape2("appearance Appearance { texture ImageTexture { " + std::string(c.field) +
                                    " } }\n" + FaceSet("0 1 2 -1 2 3 0"))
                : kHeader1 + Separator1("Texture2 { " + std::string(c.field) + " }\n" + Geometry1());
    GonsA model;
    const testsupport::Said said = testsupport::SaidBy([&] { model = Read(shape); });
    ASSERT_EQ(model.size(), 1u);
    const std::string texture = c.notFound ? std::string(c.texture) : scratch_.Join(c.texture);
    EXPECT_EQ(model[0].GetTexture(), texture);
    EXPECT_EQ(said, testsupport::SaidOnce(c.notFound ? "texture not found: " + std::string(c.notFound) + ": " +
                                                           scratch_.Join("model.wrl")
                                                     : std::string()));
  }
}

TEST_F(VrmlFile, DamagedFilesGiveWhatTheyHold) {
  const std::string base =
      kHeader2 + "# VELKARN\nTransform { children [\n" + Triangle2("1 0 0", 0) +
      Shape2("appearance Appearance { texture ImageTexture { url [ \"a.png\" ] } }\n" +
             FaceSet("0 1 2 -1 2 3 0", kSquare,
                     "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } texCoordIndex [ 0 1 2 -1 2 3 0 ]")) +
      "] }\n";
  std::mt19937 random(1919);
  const std::string pieces[] = {"{", "}", "[", "]", "-1", "99999999", "-7", "\"", "#", "Shape", "DEF ", "utf8", " "};
  for (int round = 0; round < 300; ++round) {
    std::string text = base;
    for (int edits = 1 + random() % 6; edits > 0; --edits) {
      const size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: text.insert(at, pieces[random() % std::size(pieces)]); break;
        case 1: text.erase(at, random() % 8); break;
        default: text.resize(at); break;
      }
    }
    const GonsA model = Read(text);
    ExpectIndicesInRange(model);
  }
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(VrmlCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(WRL_ToGonsA, "m.wrl", [](const std::string& word, int at) {
    return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, " +
           testsupport::NotNumberVertex(word, at, " ") +
           ", 1.5abc 1 1 ] }\ncoordIndex [ 0 1 2 -1 1 2 3 -1 2 1 4 -1 ] } }\n";
  });
}

}  // namespace
