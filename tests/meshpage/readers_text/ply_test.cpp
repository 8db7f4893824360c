#include "meshpage/readers_text/ply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/dump_lines.h"
#include "tests/support/meshpage/corner_points.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/scratch.h"

namespace {

// A PLY text: the header lines between the format line and end_header, then the data lines.
std::string Ply(const std::string& header, const std::string& data) {
  return "ply\nformat ascii 1.0\n" + header + "end_header\n" + data;
}

const std::string kXyz = "property float x\nproperty float y\nproperty float z\n";
const std::string kTriangleFaces = "element face 1\nproperty list uchar int vertex_indices\n";
const std::string kTriangle = "0 0 0\n1 0 0\n0 1 0\n";

TEST(PlyTest, TriangleWithComputedNormals) {
  const GonsA model =
      PLY_TextToGonsA(Ply("element vertex 3\n" + kXyz + kTriangleFaces, kTriangle + "3 0 1 2\n"), "t.ply");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model.name, "t.ply");
  const Gons& part = model[0];
  EXPECT_EQ(part.color, -1);
  EXPECT_TRUE(part.name.empty());
  EXPECT_EQ(part.vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  ASSERT_EQ(part.faces.size(), 1u);
  ASSERT_EQ(part.faces[0].size(), 3u);
  // Not turned: the normal computed at 30 degrees points up.
  for (const CornerIdx& c : part.faces[0]) {
    ASSERT_GE(c.normal, 0);
    EXPECT_EQ(part.normals[static_cast<size_t>(c.normal)], Vec3d(0, 0, 1));
    EXPECT_EQ(c.texCoord, -1);
  }
}

TEST(PlyTest, VertexColors) {
  struct Case {
    std::string properties;
    const char* values;
    int32_t color;
  } cases[] = {
      {"property uchar red\nproperty uchar green\nproperty uchar blue\n", "255 0 0", static_cast<int32_t>(0xFF0000FF)},
      {"property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n", "1 2 3 128",
       static_cast<int32_t>(0x80030201)},
      {"property uint red\nproperty uint green\nproperty uint blue\n", "255 128 0", static_cast<int32_t>(0xFF0080FF)},
      {"property uint32 red\nproperty uint32 green\nproperty uint32 blue\n", "255 128 0",
       static_cast<int32_t>(0xFF0080FF)},
      {"property float red\nproperty float green\nproperty float blue\n", "1 0.5 0", static_cast<int32_t>(0xFF007FFF)},
      {"property double red\nproperty float32 green\nproperty float64 blue\nproperty float alpha\n", "0 1 0.2 1",
       static_cast<int32_t>(0xFF33FF00)},
      // Integers keep their low 8 bits.
      {"property int red\nproperty int green\nproperty int blue\n", "256 -1 511", static_cast<int32_t>(0xFFFFFF00)},
      {"property uchar green\n", "7", static_cast<int32_t>(0xFFFF07FF)},
      // No colour at all is no colour.
      {"", "", -1},
  };
  for (const Case& c : cases) {
    const std::string line = std::string(" ") + c.values + "\n";
    const std::string text = Ply("element vertex 3\n" + kXyz + c.properties + kTriangleFaces,
                                 "0 0 0" + line + "1 0 0" + line + "0 1 0" + line + "3 0 1 2\n");
    const GonsA model = PLY_TextToGonsA(text, "c.ply");
    ASSERT_EQ(model.size(), 1u) << c.properties;
    EXPECT_EQ(model[0].color, c.color) << c.properties << c.values;
  }
}

TEST(PlyTest, PartPerRunOfEqualColoursAndTextures) {
  const std::string header = "element vertex 4\n" + kXyz +
                             "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                             "element face 5\nproperty list uchar int vertex_indices\nproperty int texnumber\n";
  // Vertices 0 and 1 red, 2 and 3 blue.
  const std::string vertices = "0 0 0 255 0 0\n1 0 0 255 0 0\n1 1 0 0 0 255\n0 1 0 0 0 255\n";
  struct Case {
    const char* faces;
    std::vector<size_t> facesPerPart;
  } cases[] = {
      // Runs of the first vertex's colour, not one part per colour.
      {"3 0 1 2 -1\n3 1 2 3 -1\n3 2 3 0 -1\n3 3 0 1 -1\n3 0 2 3 -1\n", {2, 2, 1}},
      {"3 0 1 2 -1\n3 0 1 2 0\n3 0 1 2 0\n3 0 1 2 1\n3 1 2 3 1\n", {1, 2, 2}},
      // A face without a valid first vertex takes the colour of the first one it has.
      {"3 9 2 3 -1\n3 -1 0 1 -1\n3 0 1 2 -1\n3 9 9 9 -1\n0 -1\n", {1, 4}},
      // A face that names no vertex (indices outside, a line cut short) goes
      // on in the part before it, whatever its texture number: the conversion
      // leaves it out, and a part of its own would cut a run in two.
      {"3 0 1 2 0\n3 5 6 7 1\n3 0 1 2 0\n", {3}},
      {"3 0 1 2 0\n4 5 6\n3 0 1 2 0\n", {3}},
      {"3 0 1 2 0\n3 5 2 7 0\n3 0 1 2 0\n", {1, 1, 1}},
      {"3 5 6 7 1\n3 0 1 2 0\n", {1, 1}},
      // A face of no corners keeps its own number.
      {"3 0 1 2 0\n0 1\n3 0 1 2 0\n", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const GonsA model = PLY_TextToGonsA(Ply(header, vertices + c.faces), "r.ply");
    std::vector<size_t> counts;
    for (const Gons& part : model) counts.push_back(part.faces.size());
    EXPECT_EQ(counts, c.facesPerPart) << c.faces;
  }
}

TEST(PlyTest, TextureFileBesideTheModel) {
  testsupport::Scratch scratch;
  scratch.Write("tex.png", "png");
  scratch.Write("t.ply", Ply("comment TextureFile tex.png\nelement vertex 3\n" + kXyz +
                                 "element face 2\nproperty list uchar int vertex_indices\n"
                                 "property list uchar float texcoord\nproperty int texnumber\n",
                             kTriangle + "3 0 1 2 6 0 0 1 0 0 1 0\n3 2 1 0 6 0 0 1 0 0 1 0\n"));
  const GonsA model = testsupport::ReadFile(PLY_ToGonsA, scratch.Join("t.ply"));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].texture, scratch.Join("tex.png"));
  EXPECT_EQ(model[0].name, "tex.png");
  EXPECT_EQ(model[0].color, -1);
  // Six numbers give three coordinates, one per corner; equal ones are shared.
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{0, 0}, {1, 0}, {0, 1}}));
  ASSERT_EQ(model[0].faces.size(), 2u);
  EXPECT_EQ(model[0].faces[1][0].texCoord, 0);
  EXPECT_EQ(model[0].faces[1][2].texCoord, 2);
}

// A texture as the common writers name it: a "comment TextureFile" line
// names it by the rest of the line, blanks at its ends trimmed. Without a
// texnumber property the faces with texture coordinates take the first
// texture named, those without none; with one, each face takes the texture
// its number names. A textured part has no colour; one without keeps its
// vertices'. A texture not found is said once, by its whole name, with the
// model, and kept as written.
TEST(PlyTest, TexturesAsTheCommonWritersNameThem) {
  testsupport::Scratch scratch;
  for (const char* name : {"uv.jpg", "my tex.jpg", "b.png"}) scratch.Write(name, "picture");
  const std::string path = scratch.Join("t.ply");
  const std::string vertices =
      "element vertex 3\n" + kXyz + "property uchar red\nproperty uchar green\nproperty uchar blue\n";
  const std::string red = "0 0 0 255 0 0\n1 0 0 255 0 0\n0 1 0 255 0 0\n";
  const std::string indices = "property list uchar int vertex_indices\n";
  const std::string texcoord = "property list uchar float texcoord\n";
  const std::string texnumber = "property int texnumber\n";
  const std::string uv = " 6 0 0 1 0 0 1";
  struct Part {
    size_t faces;
    const char* texture;  // as the header names it; "" for none
    bool found = true;
  };
  struct Case {
    const char* what;
    std::string textureLines, faceProperties, faces;
    std::vector<Part> parts;
    std::string said;  // before ": <path>" on the error stream; "" for nothing
  } cases[] = {
      {"one texture, no texnumber", "comment TextureFile uv.jpg\n", indices + texcoord,
       "3 0 1 2" + uv + "\n3 2 1 0" + uv + "\n", {{2, "uv.jpg"}}, ""},
      {"a name with inner and trailing blanks", "comment TextureFile \t my tex.jpg \t\n", indices + texcoord,
       "3 0 1 2" + uv + "\n", {{1, "my tex.jpg"}}, ""},
      {"faces without texture coordinates have none", "comment TextureFile uv.jpg\n", indices + texcoord,
       "3 0 1 2" + uv + "\n3 0 1 2 0\n3 0 1 2 1 0.5\n3 2 1 0" + uv + "\n", {{1, "uv.jpg"}, {2, ""}, {1, "uv.jpg"}},
       ""},
      {"no texcoord property", "comment TextureFile uv.jpg\n", indices, "3 0 1 2\n", {{1, ""}}, ""},
      {"several textures, no texnumber: the first", "comment TextureFile b.png\ncomment TextureFile uv.jpg\n",
       indices + texcoord, "3 0 1 2" + uv + "\n", {{1, "b.png"}}, ""},
      {"an empty TextureFile line names none", "comment TextureFile \ncomment TextureFile uv.jpg\n",
       indices + texcoord, "3 0 1 2" + uv + "\n", {{1, "uv.jpg"}}, ""},
      {"texnumber as today", "comment TextureFile uv.jpg\ncomment TextureFile b.png\n", indices + texcoord + texnumber,
       "3 0 1 2" + uv + " 1\n3 0 1 2" + uv + " -1\n3 0 1 2 0 0\n", {{1, "b.png"}, {1, ""}, {1, "uv.jpg"}}, ""},
      {"a texture not found", "comment TextureFile gone dir/no such.png\n", indices + texcoord,
       "3 0 1 2" + uv + "\n3 0 1 2 0\n3 0 1 2" + uv + "\n",
       {{1, "gone dir/no such.png", false}, {1, ""}, {1, "gone dir/no such.png", false}},
       "texture not found: gone dir/no such.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t faces = static_cast<size_t>(std::count(c.faces.begin(), c.faces.end(), '\n'));
    scratch.Write("t.ply", Ply(c.textureLines + vertices + "element face " + std::to_string(faces) + "\n" +
                                   c.faceProperties,
                               red + c.faces));
    testing::internal::CaptureStderr();
    const GonsA model = testsupport::ReadFile(PLY_ToGonsA, path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said.empty() ? "" : "meshpage: " + c.said + ": " + path + "\n");
    ASSERT_EQ(model.size(), c.parts.size());
    for (size_t p = 0; p < model.size(); ++p) {
      const Part& want = c.parts[p];
      const std::string texture = !*want.texture ? "" : want.found ? scratch.Join(want.texture) : want.texture;
      EXPECT_EQ(model[p].faces.size(), want.faces) << p;
      EXPECT_EQ(model[p].texture, texture) << p;
      EXPECT_EQ(model[p].name, want.texture) << p;
      EXPECT_EQ(model[p].color, *want.texture ? -1 : static_cast<int32_t>(0xFF0000FF)) << p;
    }
  }
}

TEST(PlyTest, FaceLines) {
  const std::string header = "element vertex 3\n" + kXyz +
                             "element face 2\nproperty list uchar int vertex_indices\n"
                             "property list uchar float texcoord\n";
  const Vec3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), n = kNoVertexPoint;
  struct Case {
    const char* what;
    const char* face;
    FacePoints corners;  // the face's, then the sound triangle's after it
    size_t texCoords;
  } cases[] = {
      {"a plain triangle", "3 0 1 2", {{a, b, c}, {c, b, a}}, 0},
      {"a texcoord list of six numbers gives three coordinates", "3 0 1 2 6 0 0 1 0 0 1", {{a, b, c}, {c, b, a}}, 3},
      {"an odd number left over is dropped", "3 0 1 2 5 0 0 1 0 0", {{a, b, c}, {c, b, a}}, 2},
      // An index outside the vertices names no vertex, in its place: the
      // conversion leaves the face out and says so.
      {"an index equal to the vertex count", "3 0 3 2", {{a, n, c}, {c, b, a}}, 0},
      {"a negative index", "3 -1 1 2", {{n, b, c}, {c, b, a}}, 0},
      {"no index inside", "3 7 8 -2147483648", {{n, n, n}, {c, b, a}}, 0},
      {"texture coordinates stay in their places", "3 0 9 2 6 0 0 1 0 0 1", {{a, n, c}, {c, b, a}}, 2},
      // The count says more than the line holds (or is negative): the line is
      // cut short, its face one corner that names no vertex.
      {"an index list longer than its line", "4 0 1 2", {{n}, {c, b, a}}, 0},
      {"a texcoord list longer than its line", "3 0 1 2 6 0 0 1 0", {{n}, {c, b, a}}, 0},
      {"a negative count", "-1 0 1 2", {{n}, {c, b, a}}, 0},
      {"a huge count", "2147483647 0 1 2", {{n}, {c, b, a}}, 0},
  };
  for (const bool normalsRedone : {true, false})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (normalsRedone ? " (lean)" : " (full)"));
      const GonsA model = PLY_TextToGonsA(Ply(header, kTriangle + k.face + "\n3 2 1 0\n"), "f.ply",
                                          ReadOptions{.normalsRedone = normalsRedone});
      ASSERT_EQ(model.size(), 1u);
      EXPECT_EQ(CornerPoints(model[0]), k.corners);
      EXPECT_EQ(model[0].texCoords.size(), k.texCoords);
      EXPECT_EQ(model[0].normals.empty(), normalsRedone);
    }
  // A cut line's face alone gives a part without vertices.
  const GonsA alone = PLY_TextToGonsA(Ply("element vertex 3\n" + kXyz + kTriangleFaces, kTriangle + "5 0 1\n"), "f.ply");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alone[0].vertices.empty());
  EXPECT_EQ(CornerPoints(alone[0]), (FacePoints{{n}}));
}

// Elements and properties are read as declared, whatever else the file declares.
TEST(PlyTest, ElementsAndPropertiesAsDeclared) {
  const std::string faces = "element face 1\nproperty list uchar int vertex_indices\n";
  struct Case {
    const char* what;
    std::string header, data;
  } cases[] = {
      {"an edge element before the faces", "element vertex 3\n" + kXyz + "element edge 2\nproperty int vertex1\n" +
                                               "property int vertex2\n" + faces,
       kTriangle + "0 1\n1 2\n3 0 1 2\n"},
      {"a material element between vertices and faces",
       "element vertex 3\n" + kXyz + "element material 1\nproperty uchar red\nproperty float x\n" + faces,
       kTriangle + "9 9\n3 0 1 2\n"},
      {"an element after the faces", "element vertex 3\n" + kXyz + faces + "element edge 1\nproperty int a\n",
       kTriangle + "3 0 1 2\n5 5 5 5\n"},
      {"faces declared before the vertices", faces + "element vertex 3\n" + kXyz, "3 0 1 2\n" + kTriangle},
      {"an element of no lines", "element camera 0\nproperty float x\nelement vertex 3\n" + kXyz + faces,
       kTriangle + "3 0 1 2\n"},
      {"unknown properties of each type skipped in place",
       "element vertex 3\nproperty list uchar float extra\nproperty double x\nproperty uchar flag\nproperty float y\n"
       "property float z\n" +
           faces,
       "2 9 9 0 5 0 0\n0 1 1 0 0\n1 7 0 4 1 0\n3 0 1 2\n"},
      {"face properties around the index list",
       "element vertex 3\n" + kXyz + "element face 1\nproperty uchar flags\nproperty list uint uint tags\n"
                                     "property list uchar int vertex_index\nproperty float quality\n",
       kTriangle + "1 2 8 8 3 0 1 2 0.5\n"},
      {"blank lines do not count", "element vertex 3\n" + kXyz + faces, "\n0 0 0\n  \n1 0 0\n\t\n0 1 0\n\n3 0 1 2\n"},
      {"lines beyond the counts are ignored", "element vertex 3\n" + kXyz + faces, kTriangle + "3 0 1 2\n3 2 1 0\n"},
  };
  for (const Case& c : cases) {
    const GonsA model = PLY_TextToGonsA(Ply(c.header, c.data), "e.ply");
    ASSERT_EQ(model.size(), 1u) << c.what;
    EXPECT_EQ(CornerPoints(model[0]), (FacePoints{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})) << c.what;
  }
}

TEST(PlyTest, CountsLargerThanTheFile) {
  // Nothing is allocated by the counts: the lines there are give the model.
  const GonsA model = PLY_TextToGonsA(
      Ply("element vertex 2147483647\n" + kXyz + "element face 2147483647\nproperty list uchar int vertex_indices\n",
          kTriangle),
      "h.ply");
  EXPECT_TRUE(model.empty());
  const GonsA fewer = PLY_TextToGonsA(
      Ply("element vertex 3\n" + kXyz + "element face 4000000000\nproperty list uchar int vertex_indices\n",
          kTriangle + "3 0 1 2\n"),
      "h.ply");
  ASSERT_EQ(fewer.size(), 1u);
  EXPECT_EQ(fewer[0].faces.size(), 1u);
}

// What the reader does not read is said in one left-out line with counts:
// the entries of other elements (a tristrips element with the strips of its
// lists, runs of indices between negative ones), and faces that give a colour
// of their own. The model is the one the file gives without them; a file
// without them says nothing.
TEST(PlyTest, WhatIsNotReadIsSaid) {
  const std::string vertices = "element vertex 4\n" + kXyz;
  const std::string square = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  const std::string faces = "element face 1\nproperty list uchar int vertex_indices\n";
  const std::string strips = "element tristrips 1\nproperty list int int vertex_indices\n";
  const std::string edges = "element edge 3\nproperty int vertex1\nproperty int vertex2\n";
  const std::string colours = "property uchar red\nproperty uchar green\nproperty uchar blue\n";
  const std::string kElements = "left out (only vertex and face elements are read): ";
  const FacePoints triangle{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}};
  struct Case {
    const char* what;
    std::string header, data;
    std::string said;  // empty for nothing
    FacePoints points;
    // What of it took faces away, as a refusal would give it: face colours
    // take nothing away. Null: all of `said`.
    const char* removed = nullptr;
  } cases[] = {
      {"faces alone", vertices + faces, square + "3 0 1 2\n", "", triangle},
      {"strips alone", vertices + strips, square + "6 0 1 2 -1 1 2 3\n", kElements + "1 tristrips element of 2 strips",
       {}},
      {"strips with faces", vertices + faces + strips, square + "3 0 1 2\n8 0 1 -1 -1 1 2 3 -1\n",
       kElements + "1 tristrips element of 2 strips", triangle},
      {"strips of one strip before the faces", vertices + strips + faces, square + "3 0 1 2\n3 0 1 2\n",
       kElements + "1 tristrips element of 1 strip", triangle},
      {"two tristrips elements summed", vertices + strips + strips + faces,
       square + "4 0 1 2 3\n3 1 2 3\n3 0 1 2\n", kElements + "2 tristrips elements of 2 strips", triangle},
      {"a tristrips element cut short", vertices + strips + faces, square + "9 0 1 2\n3 0 1 2\n",
       kElements + "1 tristrips element", triangle},
      {"edges", vertices + faces + edges, square + "3 0 1 2\n0 1\n1 2\n2 0\n", kElements + "3 edge elements",
       triangle},
      {"edges fewer than declared", vertices + faces + edges, square + "3 0 1 2\n0 1\n", kElements + "1 edge element",
       triangle},
      {"elements by name in the order met", vertices + edges + "element material 1\nproperty uchar red\n" + faces,
       square + "0 1\n1 2\n2 0\n9\n3 0 1 2\n", kElements + "3 edge elements, 1 material element", triangle},
      {"face colours", vertices + "element face 2\nproperty list uchar int vertex_indices\n" + colours,
       square + "3 0 1 2 255 0 0\n3 0 2 3 0 255 0\n", "left out (face colours are not read): 2 face colours",
       {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, ""},
      {"a face line without its colour", vertices + "element face 2\nproperty list uchar int vertex_indices\n" + colours,
       square + "3 0 1 2 255 0 0\n3 0 2 3\n", "left out (face colours are not read): 1 face colour",
       {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, ""},
      {"vertex colours are read", "element vertex 3\n" + kXyz + colours + faces,
       "0 0 0 255 0 0\n1 0 0 255 0 0\n1 1 0 255 0 0\n3 0 1 2\n", "", triangle},
      {"everything", vertices + strips + "element face 1\nproperty list uchar int vertex_indices\n" + colours + edges,
       square + "5 0 1 2 -1 3\n3 0 1 2 9 9 9\n0 1\n1 2\n2 0\n",
       "left out (only vertex and face elements are read, face colours are not read): 1 tristrips element of 2 "
       "strips, 3 edge elements, 1 face colour",
       triangle, "left out (only vertex and face elements are read): 1 tristrips element of 2 strips, 3 edge elements"},
      {"an element of no lines", vertices + faces + "element edge 0\nproperty int a\n", square + "3 0 1 2\n", "",
       triangle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text leftOut = "unset", removed = "unset";
    const GonsA model = PLY_TextToGonsA(Ply(c.header, c.data), "s.ply", {}, &leftOut, &removed);
    EXPECT_EQ(leftOut, c.said);
    EXPECT_EQ(removed, c.removed ? c.removed : c.said);
    FacePoints points;
    for (const Gons& part : model)
      for (const auto& face : CornerPoints(part)) points.push_back(face);
    EXPECT_EQ(points, c.points);
  }
}

// Element names past the first 64 are said together.
TEST(PlyTest, ManyElementKindsAreSaidTogetherAfterTheFirst) {
  std::string header = "element vertex 3\n" + kXyz + kTriangleFaces, data = kTriangle + "3 0 1 2\n";
  for (int e = 0; e < 66; ++e) {
    header += "element e" + std::to_string(e) + " 2\nproperty int a\n";
    data += "1\n2\n";
  }
  Text leftOut;
  PLY_TextToGonsA(Ply(header, data), "m.ply", {}, &leftOut);
  EXPECT_TRUE(leftOut.starts_with("left out (only vertex and face elements are read): 2 e0 elements, 2 e1 elements"))
      << leftOut;
  EXPECT_TRUE(leftOut.ends_with(", 2 e63 elements, 4 elements of other kinds")) << leftOut;
}

TEST(PlyTest, SharedValuesAndGivenNormals) {
  const std::string header = "element vertex 4\n" + kXyz +
                             "property float nx\nproperty float ny\nproperty float nz\n"
                             "element face 2\nproperty list uchar int vertex_indices\n";
  // Vertex 3 is vertex 0 again with another normal; vertex 2 has none.
  const std::string data = "0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 0\n0 0 0 1 0 0\n3 0 1 2\n3 3 2 1\n";
  const GonsA model = PLY_TextToGonsA(Ply(header, data), "n.ply");
  ASSERT_EQ(model.size(), 1u);
  const Gons& part = model[0];
  EXPECT_EQ(part.vertices.size(), 3u);
  EXPECT_EQ(part.normals, (std::vector<Vec3d>{{0, 0, 1}, {1, 0, 0}}));
  ASSERT_EQ(part.faces.size(), 2u);
  EXPECT_EQ(part.faces[0], (Face{{0, 0, -1}, {1, 0, -1}, {2, -1, -1}}));
  EXPECT_EQ(part.faces[1], (Face{{0, 1, -1}, {2, -1, -1}, {1, 0, -1}}));
}

// A broken file says so in one debug-dump line; a sound one writes none.
TEST(PlyTest, DumpLines) {
  struct Case {
    const char* what;
    const char* faces;  // the face count declared
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"a sound file", "1", kTriangle + "3 0 1 2\n", {}},
      // The conversion says what it leaves out of them.
      {"indices outside the vertices", "2", kTriangle + "3 0 1 2\n3 0 3 -1\n", {}},
      {"lists longer than their lines and indices outside the vertices", "4",
       kTriangle + "3 0 1 2\n4 0 1 2\n3 0 3 -1\n9 0\n",
       {"PLY_ToGonsA   2 face lines cut short (lists longer than their lines): their faces name no vertex   d.ply"}},
  };
  for (const Case& c : cases) {
    const std::string header =
        "element vertex 3\n" + kXyz + "element face " + c.faces + "\nproperty list uchar int vertex_indices\n";
    EXPECT_EQ(testsupport::DumpLinesOf([&] { PLY_TextToGonsA(Ply(header, c.data), "d.ply"); }), c.lines) << c.what;
  }
}

// A file that ends before the vertices or faces its header declares says how
// many it read of how many, once, on the error stream and in the debug dump;
// blank lines do not count, lines beyond the counts change nothing, and the
// counts of other elements and of a binary file are not looked at.
TEST(PlyTest, FilesThatEndBeforeTheirCounts) {
  const std::string vertices = "element vertex 3\n" + kXyz;
  const std::string indexList = "property list uchar int vertex_indices\n";
  const std::string faces = "element face 2\n" + indexList;
  const std::string twoFaces = "3 0 1 2\n3 2 1 0\n";
  struct Case {
    const char* what;
    std::string header, data;
    const char* said;  // before " read, the file ends before the rest: c.ply"; empty for nothing
    const char* format = "ascii";
  } cases[] = {
      {"counts met", vertices + faces, kTriangle + twoFaces, ""},
      {"blank lines between data lines", vertices + faces,
       "\n0 0 0\n  \n1 0 0\n\t\n0 1 0\n\n3 0 1 2\n\n3 2 1 0\n\n", ""},
      {"lines beyond the counts", vertices + faces, kTriangle + twoFaces + "3 0 1 2\n", ""},
      {"faces short", vertices + faces, kTriangle + "3 0 1 2\n", "1 of 2 faces"},
      {"blank lines in place of faces", vertices + faces, kTriangle + "3 0 1 2\n\n \n", "1 of 2 faces"},
      {"no face line", vertices + faces, kTriangle, "0 of 2 faces"},
      {"vertices short (faces declared first)", faces + vertices, twoFaces + "0 0 0\n1 0 0\n", "2 of 3 vertices"},
      {"vertices and faces short", vertices + faces, "0 0 0\n1 0 0\n", "2 of 3 vertices and 0 of 2 faces"},
      {"no data line", vertices + faces, "", "0 of 3 vertices and 0 of 2 faces"},
      {"no faces declared", vertices, "0 0 0\n", "1 of 3 vertices"},
      {"an element after the faces", vertices + faces + "element edge 4\nproperty int a\n", kTriangle + twoFaces,
       ""},
      // Counts are said as written, whatever their size.
      {"counts beyond 31 bits", "element vertex 2147483648\n" + kXyz + "element face 4000000000\n" + indexList,
       kTriangle, "3 of 2147483648 vertices and 0 of 4000000000 faces"},
      {"counts at and beyond 32 bits", "element vertex 4294967295\n" + kXyz + "element face 4294967296\n" +
                                           indexList,
       kTriangle, "3 of 4294967295 vertices and 0 of 4294967296 faces"},
      {"counts at and beyond 64 bits",
       "element vertex 18446744073709551615\n" + kXyz + "element face 18446744073709551616\n" + indexList,
       kTriangle, "3 of 18446744073709551615 vertices and 0 of more than 18446744073709551615 faces"},
      {"a count of many digits, after faces of many", faces + "element vertex 0099999999999999999999999\n" + kXyz,
       twoFaces + kTriangle, "3 of more than 18446744073709551615 vertices"},
      {"a binary format line", vertices + faces, kTriangle, "", "binary_little_endian"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "ply\nformat " + std::string(c.format) + " 1.0\n" + c.header + "end_header\n" + c.data;
    testing::internal::CaptureStderr();
    const std::vector<std::string> dump = testsupport::DumpLinesOf([&] { PLY_TextToGonsA(text, "c.ply"); });
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = *c.said ? std::string(c.said) + " read, the file ends before the rest: c.ply" : "";
    EXPECT_EQ(err, line.empty() ? "" : "meshpage: " + line + "\n");
    EXPECT_EQ(dump, line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line});
  }
}

// A binary PLY is told by its first line and its format line, also when the
// head ends inside the header; the data after the header does not matter.
TEST(PlyTest, BinaryHeadersAreToldFromOthers) {
  const std::string header = "element vertex 1\n" + kXyz + "end_header\n";
  const struct {
    std::string head;
    bool binary;
  } cases[] = {
      {"ply\nformat binary_little_endian 1.0\n" + header + "\x01\x02\x03", true},
      {"ply\r\nformat binary_big_endian 1.0\r\n" + header, true},
      {"ply \ncomment made by hand\nformat binary_little_endian 1.0\nelement ver", true},
      {"ply\nformat ascii 1.0\n" + header + "0 0 0\n", false},
      {"ply\nformat ascii 1.0\ncomment format binary_little_endian 1.0\n" + header, false},
      // The first line must be "ply".
      {"solid ply\nformat binary_little_endian 1.0\n" + header, false},
      {"format binary_little_endian 1.0\n" + header, false},
      {"\nply\nformat binary_little_endian 1.0\n" + header, false},
      {"ply\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PLY_IsBinaryHeader(c.head), c.binary) << c.head;
}

TEST(PlyTest, NothingToRead) {
  for (const char* text : {"", "ply\nformat ascii 1.0\nend_header\n", "ply\nformat ascii 1.0\nelement vertex 3\n"}) {
    const GonsA model = PLY_TextToGonsA(text, "x.ply");
    EXPECT_TRUE(model.empty()) << text;
    EXPECT_EQ(model.name, "x.ply");
  }
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(PlyCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(PLY_ToGonsA, "m.ply", [](const std::string& word, int at) {
    return "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
           "element face 3\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n" +
           testsupport::NotNumberVertex(word, at, " ") + "\n1.5abc 1 1\n3 0 1 2\n3 1 2 3\n3 2 1 4\n";
  });
}

}  // namespace
