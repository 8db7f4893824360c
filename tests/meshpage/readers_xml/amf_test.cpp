// The AMF reader: meshes found at any depth, volumes as parts over only the
// vertices they use, colours, names, the unit table, texture maps and the
// parts' bitmaps, compressed files, and the failures that give no model.
#include "meshpage/readers_xml/amf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/marked_lines.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_writer.h"

namespace {

std::string Vertex(double x, double y, double z) {
  return "<vertex><coordinates><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><z>" +
         std::to_string(z) + "</z></coordinates></vertex>";
}

std::string Triangle(int a, int b, int c, const std::string& extra = "") {
  return "<triangle><v1>" + std::to_string(a) + "</v1><v2>" + std::to_string(b) + "</v2><v3>" + std::to_string(c) +
         "</v3>" + extra + "</triangle>";
}

// Four vertices of a unit square at height z, corners 0 1 2 3.
std::string Square(double z) {
  return "<vertices>" + Vertex(0, 0, z) + Vertex(1, 0, z) + Vertex(1, 1, z) + Vertex(0, 1, z) + "</vertices>";
}

std::string Amf(const std::string& inner, const std::string& rootAttributes = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<amf" + rootAttributes + ">" + inner + "</amf>\n";
}

std::vector<int32_t> Vertices(const Face& face) {
  std::vector<int32_t> v;
  for (const CornerIdx& c : face) v.push_back(c.vertex);
  return v;
}

class AmfReader : public ::testing::Test {
 protected:
  GonsA ReadText(const std::string& name, const std::string& text) {
    scratch_.Write(name, text);
    return testsupport::ReadFile(AMF_FileToGonsA, scratch_.Join(name));
  }

  testsupport::Scratch scratch_;
  std::vector<std::string> dump_;
  ScopedLogSink sink_{[this](const Text& t) {
    dump_.push_back(t);
    return true;
  }};
};

TEST_F(AmfReader, UnitTable) {
  const struct {
    const char* attributes;
    double factor;
  } cases[] = {
      {" unit=\"millimeter\"", 1.0}, {" unit=\"meter\"", 1000.0}, {" unit=\"inch\"", 25.4},
      {" unit=\"feet\"", 304.8},      {" unit=\"foot\"", 1.0},     {" unit=\"Meter\"", 1.0},
      {" unit=\"micron\"", 1.0},      {" unit=\"\"", 1.0},         {"", 1.0},
      {" version=\"1.1\" unit=\"inch\"", 25.4},
  };
  const std::string object = "<object id=\"0\"><mesh>" + Square(2) + "<volume>" + Triangle(0, 1, 2) +
                             "</volume></mesh></object>";
  for (const auto& c : cases) {
    const GonsA model = ReadText("unit.amf", Amf(object, c.attributes));
    ASSERT_EQ(model.size(), 1u) << c.attributes;
    const Box3d box = GetBox(model);
    EXPECT_EQ(box.max, Vec3d(c.factor, c.factor, 2 * c.factor)) << c.attributes;
    EXPECT_EQ(model.name, scratch_.Join("unit.amf"));
  }
}

TEST_F(AmfReader, VolumeColours) {
  const struct {
    const char* children;
    int32_t color;
  } cases[] = {
      {"", 0xC0C0C0},
      {"<color><r>1.0</r><g>0.5</g><b>0</b></color>", 0x007FFF},
      {"<color><r>0</r><g>0</g><b>1</b><a>0.5</a></color>", 0xFF0000},
      // A missing or empty channel is 0; a later channel or colour replaces an earlier one.
      {"<color><g>1</g><b></b></color>", 0x00FF00},
      {"<color><r>1</r><r>0.2</r></color>", 0x000033},
      {"<color><r>1</r></color><color><b>1</b></color>", 0xFF0000},
      // Beyond 0..1 keeps the low eight bits of the truncated product.
      {"<color><r>-0.5</r><g>2</g><b>1.5</b></color>", 0x7EFE81},
  };
  for (const auto& c : cases) {
    const GonsA model = AMF_ToGonsA(ParseXml(Amf("<object><mesh>" + Square(0) + "<volume>" + c.children +
                                                 Triangle(0, 1, 2) + "</volume></mesh></object>")));
    ASSERT_EQ(model.size(), 1u) << c.children;
    EXPECT_EQ(model[0].color, c.color) << c.children;
  }
}

TEST_F(AmfReader, MeshesAndVolumesBecomeParts) {
  // Two objects of one volume each; a mesh of three volumes, one of them
  // empty (no part); a mesh right under the root; a mesh in some other element.
  const std::string text = Amf(
      "<object id='1'><mesh>" + Square(0) + "<volume><metadata type='name'>first</metadata>" + Triangle(0, 1, 2) +
      "</volume></mesh></object>"
      "<object id='2'><mesh>" + Square(1) + "<volume>" + Triangle(3, 2, 1) + "<metadata type='name'>a</metadata>" +
      "<metadata type='other'>last</metadata></volume>"
      "<volume materialid='2'>" + Triangle(2, 3, 0) + Triangle(3, 1, 2) + "</volume><volume/></mesh></object>"
      "<mesh>" + Square(2) + "<volume>" + Triangle(0, 1, 3) + "</volume></mesh>"
      "<constellation><instance objectid='1'><deltax>50</deltax></instance></constellation>"
      "<group><mesh>" + Square(3) + "<volume>" + Triangle(0, 1, 2) + "</volume></mesh></group>");
  const GonsA model = ReadText("parts.amf", text);
  ASSERT_EQ(model.size(), 5u);
  const struct {
    const char* name;
    std::vector<Vec3d> vertices;
    std::vector<std::vector<int32_t>> faces;
  } expected[] = {
      {"first", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}},
      // Only the vertices the triangles use, numbered in order of first use.
      {"last", {{0, 1, 1}, {1, 1, 1}, {1, 0, 1}}, {{0, 1, 2}}},
      {"", {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}}, {{0, 1, 2}, {1, 3, 0}}},
      {"", {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}, {{0, 1, 2}}},
      {"", {{0, 0, 3}, {1, 0, 3}, {1, 1, 3}}, {{0, 1, 2}}},
  };
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(model[i].name, expected[i].name) << i;
    EXPECT_EQ(model[i].vertices, expected[i].vertices) << i;
    std::vector<std::vector<int32_t>> faces;
    for (const Face& f : model[i].faces) faces.push_back(Vertices(f));
    EXPECT_EQ(faces, expected[i].faces) << i;
    // No normals in the file: computed, one per corner's vertex side.
    EXPECT_EQ(model[i].normals.empty(), model[i].faces.empty()) << i;
  }
  // No placement from the constellation, no rotation.
  EXPECT_EQ(GetBox(model).min, Vec3d(0, 0, 0));
  EXPECT_EQ(GetBox(model).max, Vec3d(1, 1, 3));
}

TEST_F(AmfReader, VertexListsAndNormals) {
  // The first "vertices" below the mesh; of every vertex, its coordinates and normal.
  const Xml_E mesh = ParseXml(
      "<mesh><vertices>"
      "<vertex><coordinates><x>1</x><y>2</y><z>3</z><x>4</x></coordinates><normal><nx>0</nx><ny>0</ny><nz>1</nz></normal></vertex>"
      "<v><coordinates><y>5.5</y><z></z></coordinates></v>"
      "<vertex><normal><nx>1</nx></normal></vertex>"
      "<vertex><coordinates><x>1e1</x><y>-2</y><z>x</z></coordinates></vertex>"
      "</vertices><vertices><vertex><coordinates><x>9</x></coordinates></vertex></vertices></mesh>");
  const AmfVertices v = AMF_vertices_To(mesh);
  // A missing coordinate reads as 0; one that holds no number (empty, a word) as NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Vec3d> coordinates = {{4, 2, 3}, {0, 5.5, nan}, {10, -2, nan}};
  ASSERT_EQ(v.coordinates.size(), coordinates.size());
  for (size_t k = 0; k < coordinates.size(); ++k)
    EXPECT_TRUE(testsupport::SameCoordinates(v.coordinates[k], coordinates[k])) << k;
  EXPECT_EQ(v.normals, (std::vector<Vec3d>{{0, 0, 1}, {1, 0, 0}}));
  EXPECT_EQ(AMF_coordinates_To(ParseXml("<normal><x>1</x></normal>")), Vec3d(0, 0, 0));
  EXPECT_EQ(AMF_normal_To(ParseXml("<normal><nx>1</nx><ny>2</ny><nz>3</nz></normal>")), Vec3d(1, 2, 3));
  EXPECT_TRUE(AMF_vertices_To(ParseXml("<mesh><volume/></mesh>")).coordinates.empty());

  // A mesh with normals keeps them: each corner points to its vertex's
  // normal; a vertex past the end of the normal list gets the zero normal.
  const GonsA model = AMF_mesh_To(ParseXml("<mesh>" +
                                           std::string("<vertices>") + Vertex(0, 0, 0) + Vertex(1, 0, 0) +
                                           "<vertex><coordinates><x>0</x><y>1</y></coordinates>"
                                           "<normal><nx>0</nx><ny>0</ny><nz>-1</nz></normal></vertex>" +
                                           Vertex(5, 5, 5) + "</vertices><volume>" + Triangle(3, 2, 0) +
                                           "</volume></mesh>"));
  ASSERT_EQ(model.size(), 1u);
  const Gons& part = model[0];
  EXPECT_EQ(part.vertices, (std::vector<Vec3d>{{5, 5, 5}, {0, 1, 0}, {0, 0, 0}}));
  // The file's one normal belongs to vertex 0 (the lists are filled apart).
  EXPECT_EQ(part.normals, (std::vector<Vec3d>{{0, 0, 0}, {0, 0, 0}, {0, 0, -1}}));
  ASSERT_EQ(part.faces.size(), 1u);
  EXPECT_EQ(part.faces[0], (Face{{0, 0, -1}, {1, 1, -1}, {2, 2, -1}}));
}

TEST_F(AmfReader, TriangleIndices) {
  constexpr int32_t N = kNoVertex;
  const struct {
    std::string triangle;
    std::vector<int32_t> corners;  // mesh vertex of each corner, N for none
  } cases[] = {
      {Triangle(0, 1, 2), {0, 1, 2}},
      {"<triangle><v3>1</v3><v2>2</v2><v1>3</v1></triangle>", {3, 2, 1}},
      // A later one replaces; a text without digits is 0; the number at the start counts.
      {"<triangle><v1>1</v1><v1>2</v1><v2>3</v2><v3>0</v3></triangle>", {2, 3, 0}},
      {"<triangle><v1>x</v1><v2> 3abc</v2><v3>1.9</v3><color><r>1</r></color></triangle>", {0, 3, 1}},
      // A missing one names no vertex (never vertex 0).
      {"<triangle><v1>1</v1><v1>2</v1><v2>3</v2></triangle>", {2, 3, N}},
      {"<triangle><v2>1</v2><v3>2</v3></triangle>", {N, 1, 2}},
      // Outside the mesh's four vertices: no vertex either.
      {Triangle(0, 1, 4), {0, 1, N}},
      {Triangle(-1, 1, 2), {N, 1, 2}},
      {"<triangle><v1>99999999999</v1><v2>1</v2><v3>2</v3></triangle>", {N, 1, 2}},
      {Triangle(7, -8, 9), {N, N, N}},
  };
  for (const auto& c : cases) {
    dump_.clear();
    const GonsA model = AMF_mesh_To(ParseXml("<mesh>" + Square(0) + "<volume>" + c.triangle + "</volume></mesh>"));
    ASSERT_EQ(model.size(), 1u) << c.triangle;
    ASSERT_EQ(model[0].faces.size(), 1u) << c.triangle;
    // Positions: a corner that names no vertex stands as (-9, -9, -9).
    auto position = [](int32_t i) {
      return i == kNoVertex ? Vec3d(-9, -9, -9) : Vec3d(i == 1 || i == 2 ? 1 : 0, i >= 2 ? 1 : 0, 0);
    };
    std::vector<Vec3d> expected;
    for (int32_t i : c.corners) expected.push_back(position(i));
    std::vector<Vec3d> got;
    for (const CornerIdx& k : model[0].faces[0])
      got.push_back(k.vertex == kNoVertex ? position(kNoVertex) : model[0].vertices.at(k.vertex));
    EXPECT_EQ(got, expected) << c.triangle;
    EXPECT_TRUE(dump_.empty()) << c.triangle;
  }
  // Triangles that name no vertex stand among the others as they were
  // written, their corners without a normal; the reader writes no line of
  // them (the conversion leaves them out and says so), read in full or for
  // the conversion, from the whole tree or the compact lists.
  const std::string normal = "<normal><nx>0</nx><ny>0</ny><nz>1</nz></normal>";
  const std::string text = Amf("<mesh><vertices><vertex><coordinates><x>0</x></coordinates>" + normal +
                               "</vertex><vertex><coordinates><x>1</x></coordinates>" + normal +
                               "</vertex><vertex><coordinates><y>1</y></coordinates>" + normal +
                               "</vertex></vertices><volume>" + Triangle(0, 1, 9) + Triangle(0, 1, 2) +
                               Triangle(7, 1, 2) + "</volume></mesh>");
  const Face bad1{{0, 0, -1}, {1, 1, -1}, {N, -1, -1}}, good{{0, 0, -1}, {1, 1, -1}, {2, 2, -1}},
      bad2{{N, -1, -1}, {1, 1, -1}, {2, 2, -1}};
  for (const GonsA& model : {AMF_ToGonsA(ParseXml(text)), AMF_CompactToGonsA(text)}) {
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].faces, (FaceList{bad1, good, bad2}));
    EXPECT_EQ(model[0].vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  }
  scratch_.Write("bad.amf", text);
  for (const bool normalsRedone : {false, true}) {
    dump_.clear();
    const GonsA model =
        testsupport::ReadFile(AMF_FileToGonsA, scratch_.Join("bad.amf"), {.normalsRedone = normalsRedone});
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].faces, (FaceList{bad1, good, bad2}));
    EXPECT_TRUE(dump_.empty()) << testing::PrintToString(dump_);
  }
  // A mesh without vertices: its triangles name none.
  const GonsA none = AMF_mesh_To(ParseXml("<mesh><volume>" + Triangle(0, 1, 2) + "</volume></mesh>"));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0].vertices.empty());
  EXPECT_EQ(none[0].faces, (FaceList{Face{{N, -1, -1}, {N, -1, -1}, {N, -1, -1}}}));
}

TEST_F(AmfReader, TextureMaps) {
  const struct {
    const char* xml;
    bool hasTexture;
    const char* text;
    Vec2d uv1, uv2, uv3;
  } cases[] = {
      {"<texmap rtexid='1' gtexid='2' btexid='3' atexid='4'><utex1>0.1</utex1><utex2>0.2</utex2><utex3>0.3</utex3>"
       "<vtex1>0.4</vtex1><vtex2>0.5</vtex2><vtex3>0.6</vtex3></texmap>",
       true, "R=1 G=2 B=3 a=4 ", {0.1, 0.4}, {0.2, 0.5}, {0.3, 0.6}},
      // Either spelling under either name; a later child replaces.
      {"<map rtexid='r'><u1>1</u1><u2>2</u2><utex3>3</utex3><v1>4</v1><vtex2>5</vtex2><v3>6</v3><u1>7</u1></map>",
       true, "R=r G= B= a= ", {7, 4}, {2, 5}, {3, 6}},
      // A coordinate missing or empty: no texture, the ids stay.
      {"<texmap rtexid='1'><utex1>0</utex1><utex2>0</utex2><utex3>0</utex3><vtex1>0</vtex1><vtex2>0</vtex2></texmap>",
       false, "R=1 G= B= a= ", {0, 0}, {0, 0}, {0, 0}},
      {"<texmap><u1>1</u1><u2>1</u2><u3>1</u3><v1>1</v1><v2>1</v2><v3></v3></texmap>", false, "R= G= B= a= ",
       {1, 1}, {1, 1}, {1, 0}},
      {"<tex rtexid='1'><u1>1</u1><u2>1</u2><u3>1</u3><v1>1</v1><v2>1</v2><v3>1</v3></tex>", false,
       "R= G= B= a= ", {0, 0}, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    const AmfTriangle t = AMF_texmap_To(ParseXml(c.xml));
    EXPECT_EQ(t.hasTexture, c.hasTexture) << c.xml;
    EXPECT_EQ(t.ToText(), c.text) << c.xml;
    EXPECT_EQ(t.uv1, c.uv1) << c.xml;
    EXPECT_EQ(t.uv2, c.uv2) << c.xml;
    EXPECT_EQ(t.uv3, c.uv3) << c.xml;
  }
}

TEST_F(AmfReader, TextureCoordinatesAndTheFirstTrianglesIds) {
  const std::string full = "<texmap rtexid='1' gtexid='1' btexid='1'><u1>0</u1><u2>1</u2><u3>1</u3>"
                           "<v1>0</v1><v2>0</v2><v3>1</v3></texmap>";
  const std::string partial = "<texmap rtexid='5'><u1>0</u1></texmap>";
  const GonsA model = AMF_mesh_To(ParseXml("<mesh>" + Square(0) + "<volume>" + Triangle(0, 1, 2, partial) +
                                           Triangle(0, 2, 3, full) + "</volume><volume>" + Triangle(0, 1, 2) +
                                           "</volume><volume/></mesh>"));
  ASSERT_EQ(model.size(), 2u);
  // The first triangle's ids make the texture text, textured or not.
  EXPECT_EQ(model[0].texture, "R=5 G= B= a= ");
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{0, 0}, {1, 0}, {1, 1}}));
  ASSERT_EQ(model[0].faces.size(), 2u);
  for (const CornerIdx& k : model[0].faces[0]) EXPECT_EQ(k.texCoord, -1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(model[0].faces[1][k].texCoord, k);
  EXPECT_EQ(model[1].texture, "R= G= B= a= ");
}

// The file's parts get bitmaps of their own: the channels of the first
// triangle's ids, else the first texture in grey; none without textures.
TEST_F(AmfReader, PartBitmaps) {
  const std::string textured = "<texmap rtexid='r' gtexid='g' btexid='b'><u1>0</u1><u2>1</u2><u3>1</u3>"
                               "<v1>0</v1><v2>0</v2><v3>1</v3></texmap>";
  const std::string volumes = "<volume>" + Triangle(0, 1, 2, textured) + "</volume><volume>" + Triangle(0, 2, 3) +
                              "</volume><volume/>";
  const std::string textures =
      "<texture id='g' width='2' height='1' depth='1' type='grayscale'>\n  AQI=\n</texture>"
      "<texture id='r' width='2' height='1'>CgsM</texture><texture id='b' width='2' height='1'>AwQ=</texture>";
  const GonsA model = ReadText("tex.amf", Amf("<object><mesh>" + Square(0) + volumes + "</mesh></object>" + textures));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_NE(model[0].texture.find("/convert/amf/"), std::string::npos) << model[0].texture;
  EXPECT_EQ(model[0].texture.substr(model[0].texture.rfind('/') + 1), "R_r_G_g_B_b_a__.bmp");
  EXPECT_EQ(model[1].texture.substr(model[1].texture.rfind('/') + 1), "R__G__B__a__.bmp");
  EXPECT_NE(model[0].texture.substr(0, model[0].texture.rfind('/')),
            model[1].texture.substr(0, model[1].texture.rfind('/')));
  // Pixels: red 10 11, green 1 2, blue 3 4 (the "r" channel has a third byte, unused).
  std::string bmp = scratch_.Read(model[0].texture.substr(scratch_.path().size() + 1));
  ASSERT_GE(bmp.size(), 54u + 8u);
  EXPECT_EQ(bmp.substr(bmp.size() - 8), std::string("\x03\x01\x0A\xFF\x04\x02\x0B\xFF", 8));
  // The second part's bitmap is the first texture ("g") in grey.
  bmp = scratch_.Read(model[1].texture.substr(scratch_.path().size() + 1));
  ASSERT_GE(bmp.size(), 54u + 8u);
  EXPECT_EQ(bmp.substr(bmp.size() - 8), std::string("\x01\x01\x01\xFF\x02\x02\x02\xFF", 8));

  // Without textures, or with one too large to write, a part has no texture.
  for (const std::string& t : {std::string(), std::string("<texture id='r' width='20000' height='20000'>AAAA</texture>")}) {
    const GonsA plain = ReadText("plain.amf", Amf("<object><mesh>" + Square(0) + volumes + "</mesh></object>" + t));
    ASSERT_EQ(plain.size(), 2u);
    for (const Gons& part : plain) EXPECT_EQ(part.texture, "") << t;
  }
}

// A part holds only the vertices its triangles use; after packing it is the
// part that carries the mesh's whole vertex list (and every normal), bit for bit.
TEST_F(AmfReader, PartsEqualWholeListPartsAfterPacking) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const int vertexCount = 1 + static_cast<int>(random() % 40);
    const bool normals = round % 2 == 1;
    std::string text = "<mesh><vertices>";
    std::vector<Vec3d> coordinates, normalList;
    for (int i = 0; i < vertexCount; ++i) {
      // Few distinct positions, so that packing merges some.
      const Vec3d p(random() % 3, random() % 3, random() % 2);
      coordinates.push_back(p);
      text += "<vertex><coordinates><x>" + std::to_string(p.x) + "</x><y>" + std::to_string(p.y) + "</y><z>" +
              std::to_string(p.z) + "</z></coordinates>";
      // Some vertices without a normal: the lists go out of step.
      if (normals && random() % 4 != 0) {
        const Vec3d n(0, random() % 2, 1);
        normalList.push_back(n);
        text += "<normal><nx>0</nx><ny>" + std::to_string(n.y) + "</ny><nz>1</nz></normal>";
      }
      text += "</vertex>";
    }
    text += "</vertices>";
    std::vector<std::vector<std::vector<int32_t>>> volumes(1 + random() % 4);
    for (auto& volume : volumes) {
      text += "<volume>";
      for (int t = static_cast<int>(random() % 12); t > 0; --t) {
        std::vector<int32_t> tri = {static_cast<int32_t>(random() % vertexCount),
                                    static_cast<int32_t>(random() % vertexCount),
                                    static_cast<int32_t>(random() % vertexCount)};
        volume.push_back(tri);
        text += Triangle(tri[0], tri[1], tri[2]);
      }
      text += "</volume>";
    }
    text += "</mesh>";
    // A volume without triangles gives no part.
    volumes.erase(std::remove_if(volumes.begin(), volumes.end(), [](const auto& v) { return v.empty(); }),
                  volumes.end());
    const GonsA model = AMF_mesh_To(ParseXml(text));
    ASSERT_EQ(model.size(), volumes.size());
    for (size_t v = 0; v < volumes.size(); ++v) {
      Gons reference;
      reference.vertices = coordinates;
      reference.normals = normalList;
      for (const auto& tri : volumes[v]) {
        Face face;
        for (int32_t i : tri) face.push_back(CornerIdx{i, normalList.empty() ? -1 : i, -1});
        reference.faces.push_back(face);
      }
      if (reference.normals.empty()) CalcNormal(reference, 30);
      Gons packed = model[v];
      Pack(packed);
      Pack(reference);
      EXPECT_EQ(packed.vertices, reference.vertices) << round << " " << v;
      EXPECT_EQ(packed.normals, reference.normals) << round << " " << v;
      EXPECT_EQ(packed.faces, reference.faces) << round << " " << v;
    }
  }
}

TEST_F(AmfReader, CompressedFiles) {
  using testsupport::MakeZip;
  using testsupport::ZipFile;
  const std::string one = Amf("<object><mesh>" + Square(0) + "<volume>" + Triangle(0, 1, 2) + "</volume></mesh></object>");
  const std::string two = Amf("<object><mesh>" + Square(5) + "<volume>" + Triangle(0, 1, 2) + "</volume><volume>" +
                              Triangle(0, 2, 3) + "</volume></mesh></object>", " unit='meter'");
  const struct {
    const char* file;
    std::string zip;
    size_t parts;
    double top;
  } cases[] = {
      {"one.amf", MakeZip({ZipFile("one.amf", one, true)}), 1, 0},
      {"in_folder.amf", MakeZip({ZipFile("d/e/model.amf", two, true)}), 2, 5000},
      // The first file listed: the folder's own files before those of subfolders.
      {"several.amf", MakeZip({ZipFile("sub/one.amf", one), ZipFile("two.amf", two)}), 2, 5000},
      {"none.amf", MakeZip({ZipFile("model.obj", "v 0 0 0\n")}), 0, 0},
      {"broken.amf", "PK\x03\x04 not really an archive", 0, 0},
  };
  for (const auto& c : cases) {
    const GonsA model = ReadText(c.file, c.zip);
    EXPECT_EQ(model.size(), c.parts) << c.file;
    if (c.parts == 0) {
      EXPECT_EQ(model.name, "") << c.file;
      continue;
    }
    EXPECT_EQ(model.name, scratch_.Join(c.file)) << c.file;
    EXPECT_EQ(GetBox(model).max.z, c.top) << c.file;
  }
}

TEST_F(AmfReader, FailuresGiveNoModel) {
  const struct {
    const char* file;
    std::string text;
  } cases[] = {
      {"other.amf", "<?xml version='1.0'?><model><object><mesh/></object></model>"},
      {"empty.amf", ""},
      {"prefixed.amf", "<a:amf><object><mesh>" + Square(0) + "<volume>" + Triangle(0, 1, 2) + "</volume></mesh></object></a:amf>"},
      {"upper.amf", "<AMF><object><mesh>" + Square(0) + "<volume>" + Triangle(0, 1, 2) + "</volume></mesh></object></AMF>"},
  };
  for (const auto& c : cases) {
    const GonsA model = ReadText(c.file, c.text);
    EXPECT_TRUE(model.empty()) << c.file;
    EXPECT_EQ(model.name, "") << c.file;
  }
  const GonsA missing = testsupport::ReadFile(AMF_FileToGonsA, scratch_.Join("missing.amf"));
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(missing.name, "");
  // A file without meshes is read: a named model without parts.
  EXPECT_EQ(ReadText("no_mesh.amf", Amf("<object/>")).name, scratch_.Join("no_mesh.amf"));
}

}  // namespace

namespace {

bool SameParts(const GonsA& a, const GonsA& b, std::string& why) {
  if (a.size() != b.size()) {
    why = "part count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const Gons &x = a[i], &y = b[i];
    // Bit for bit: a coordinate that holds no number is NaN in both.
    const bool same = SameBits(x.vertices, y.vertices) && x.normals == y.normals && x.texCoords == y.texCoords &&
                      x.faces == y.faces && x.lines == y.lines && x.name == y.name && x.texture == y.texture &&
                      x.color == y.color;
    if (!same) {
      why = "part " + std::to_string(i);
      return false;
    }
  }
  return true;
}

// The entry keeps a big mesh's vertices and triangles compact beside the
// tree; the parts are those of the tree parsed as it is, whatever the file
// nests where.
TEST(AmfCompactTest, SamePartsAsTheWholeTree) {
  const std::string texmap = "<texmap rtexid='1' gtexid='2'><u1>0</u1><u2>1</u2><u3>1</u3><v1>0</v1><v2>0</v2>"
                             "<v3>1</v3></texmap>";
  const std::string normalVertex =
      "<vertex><coordinates><x>1</x><y>2</y><z>3</z></coordinates><normal><nx>0</nx><ny>1</ny><nz>0</nz></normal>"
      "<coordinates><x>4</x></coordinates><color><r>1</r></color></vertex>";
  const std::string docs[] = {
      Amf("<object><mesh>" + Square(0) + "<volume>" + Triangle(0, 1, 2, texmap) + Triangle(0, 2, 3) +
          "<triangle><v1>1</v1><map rtexid='x'><u1>1</u1></map><texmap gtexid='y'/><v1>3</v1><v2>2</v2></triangle>"
          "</volume></mesh></object>"),
      // A "vertices" and a "mesh" inside a triangle count as they stand.
      Amf("<mesh><volume><triangle><v1>0</v1><vertices>" + Vertex(9, 9, 9) + "</vertices></triangle>" +
          Triangle(0, 0, 0) + "</volume>" + Square(1) + "</mesh>"),
      Amf("<mesh>" + Square(0) + "<volume><triangle><v1>1</v1><mesh>" + Square(3) + "<volume>" + Triangle(0, 1, 2) +
          "</volume></mesh></triangle></volume></mesh>"),
      // A vertex list's children are vertices whatever their names; a vertex
      // may hold several coordinates and normals, and deeper elements.
      Amf("<mesh><vertices>" + normalVertex + "<triangle><coordinates><x>5</x></coordinates><v1>1</v1></triangle>"
          "<v><coordinates><x><b>7</b></x></coordinates></v><mesh><vertices>" + Vertex(1, 1, 1) +
          "</vertices><volume>" + Triangle(0, 0, 0) + "</volume></mesh><volume/>" + Vertex(0, 0, 1) +
          "</vertices><volume>" + Triangle(0, 1, 2) + Triangle(2, 3, 1) + "</volume></mesh>"),
      // Texture maps nested deeper than their coordinates, elements named
      // like the compact ones, and loose text.
      Amf("<mesh>" + Square(0) + "<volume><triangle><v1>1</v1><texmap><u1><i>1</i></u1></texmap></triangle>"
          "<amf&#32;triangle>0</amf&#32;triangle><amf&#32;vertex>0</amf&#32;vertex>" + Triangle(3, 2, 1) +
          "text</volume></mesh>"),
      "<mesh>" + Square(0) + "<volume>" + Triangle(0, 1, 2) + "</volume></mesh>",
      "<amf><mesh><vertices><vertex><coordinates><x>1</x></coordinates></vertex><vertex>",
      // Volumes without triangles are not kept; one holding a mesh, a vertex
      // list or a triangle not made compact is.
      Amf("<mesh>" + Square(0) + "<volume/><volume><metadata>m</metadata><color><r>1</r></color></volume>"
          "<volume>" + Triangle(0, 1, 2) + "</volume><volume><mesh>" + Square(4) + "<volume>" + Triangle(1, 2, 3) +
          "</volume></mesh></volume><volume><x><vertices>" + Vertex(7, 7, 7) + "</vertices></x></volume>"
          "<volume><triangle><v1>1</v1><v2>2</v2><v3>3</v3><x><y><z/></y></x></triangle></volume></mesh>"
          "<volume/><mesh><vertices><volume/><volume><coordinates><x>5</x></coordinates></volume>" +
          Vertex(1, 0, 0) + Vertex(0, 1, 0) + "</vertices><volume>" + Triangle(0, 1, 2) + "</volume></mesh>"),
  };
  for (const std::string& doc : docs) {
    std::string why;
    EXPECT_TRUE(SameParts(AMF_CompactToGonsA(doc), AMF_ToGonsA(ParseXml(doc)), why)) << why << "\n" << doc;
  }
  EXPECT_EQ(AMF_CompactToGonsA(docs[std::size(docs) - 1]).size(), 4u);
}

// Plain vertices and triangles are read straight from the text; every way
// of writing them that the plain form does not cover is read by the parser,
// and the parts stay those of the whole tree.
TEST(AmfCompactTest, PlainElementsReadFromTheTextGiveTheSameParts) {
  const std::string odd[] = {
      // Spacing, attributes, repeated and missing children, unreadable numbers.
      "<triangle id='4'>\n <v1> 1 </v1>\t<v2>2</v2>\r\n<v3>3</v3> </triangle>",
      "<triangle><v3>0</v3><v1>2</v1><v1>3</v1><w>9</w></triangle>",
      "<triangle><v1>x</v1><v2>-1</v2></triangle>",
      // What the parser reads its own way: references, comments, empty tags,
      // blanks in end tags, a vertical tab after a name, text between children,
      // texture maps written as leaves.
      "<triangle><v1>&#49;</v1><v2>2</v2><v3>3</v3></triangle>",
      "<triangle><v1>1</v1><!-- c --><v2>2</v2><v3>3</v3></triangle>",
      "<triangle><v1/><v2>2</v2><v3>3</v3></triangle>",
      "<triangle><v1>1</v1 ><v2>2</v2><v3>3</v3></triangle >",
      "<triangle><v1\v>1</v1><v2>2</v2><v3>3</v3></triangle>",
      "<triangle>t<v1>1</v1><v2>2</v2><v3>3</v3></triangle>",
      "<triangle><v1>1</v1><v2>2</v2><v3>3</v3><texmap rtexid='1'>0</texmap></triangle>",
      "<triangle></triangle><triangle/>",
  };
  const std::string vertices =
      "<vertices>" + Vertex(0, 0, 0) +
      "<vertex><coordinates><x>1</x><y>0</y><x>2</x></coordinates></vertex>"
      "<vertex> <normal><nx>0</nx><ny>0</ny><nz>1</nz></normal>\n<coordinates a='1'><z>1</z><y>1</y><x>1</x>"
      "</coordinates></vertex><vertex><coordinates><x>&#51;</x><y>0</y><z>0</z></coordinates></vertex>"
      "<vertex><coordinates><x>0</x><y>3</y><z>0</z><color>1</color></coordinates></vertex>"
      "<vertex><coordinates></coordinates></vertex><vertex><coordinates><x>0</x></coordinates><color>1</color>"
      "</vertex><vertex><!-- c --><coordinates><x>5</x></coordinates></vertex><p><coordinates><x>6</x>"
      "</coordinates></p><vertex><coordinates><x>7</x></coordinates></vertex ><vertex><coordinates>"
      "<vertices>1</vertices></coordinates></vertex></vertices>";
  for (const std::string& triangle : odd) {
    const std::string doc = Amf("<object><mesh>" + vertices + "<volume>" + Triangle(0, 1, 2) + triangle +
                                Triangle(2, 3, 4) + "</volume></mesh></object>");
    std::string why;
    EXPECT_TRUE(SameParts(AMF_CompactToGonsA(doc), AMF_ToGonsA(ParseXml(doc)), why)) << why << "\n" << doc;
  }
}

// What the reader leaves out of the colours and placements is counted where
// it would show: AMF colours a triangle by its own colour, else each corner
// by its vertex's, else by the volume's, the object's, the material's. The
// model is that of the file without the lines marked "!", whether the tree is
// read whole or with its big meshes compact.
TEST(AmfLeftOutTest, CountedWhereTheyWouldShow) {
  const std::string red = "<color><r>1</r><g>0</g><b>0</b></color>";
  const std::string blue = "<color><r>0</r><g>0</g><b>1</b></color>";
  const std::string redMaterial = "!<material id='2'><metadata type='name'>red</metadata>" + red + "</material>\n";
  // A square whose vertices 0 and 1 have a colour.
  const std::string coloredSquare = "<vertices>\n<vertex><coordinates><x>0</x></coordinates>\n!" + red +
                                    "\n</vertex>\n<vertex><coordinates><x>1</x></coordinates>\n!" + blue +
                                    "\n</vertex>\n" + Vertex(1, 1, 0) + Vertex(0, 1, 0) + "</vertices>\n";
  auto object = [](const std::string& inside) { return "<object id='1'>\n" + inside + "</object>\n"; };
  auto mesh = [](const std::string& volumes) { return "<mesh>" + Square(0) + "\n" + volumes + "</mesh>\n"; };
  auto volume = [](const std::string& attributes, const std::string& inside) {
    return "<volume" + attributes + ">\n" + inside + "</volume>\n";
  };
  const std::string one = Triangle(0, 1, 2) + "\n";
  const std::string colored = "<triangle><v1>0</v1><v2>2</v2><v3>3</v3>\n!" + red + "\n</triangle>\n";
  const std::string instance = "<instance objectid='1'><deltax>10</deltax></instance>";
  struct Case {
    const char* what;
    std::string inner;
    AmfLeftOut counts;  // constellations, object, triangle, vertex colours, volumes by material
  } cases[] = {
      {"volume colours only", object(mesh(volume("", red + one) + volume(" materialid='2'", blue + one))), {}},
      {"a material's colour", redMaterial + object(mesh(volume(" materialid='2'", one))), {0, 0, 0, 0, 1}},
      {"for each volume that names it",
       redMaterial + object(mesh(volume(" materialid='2'", one) + volume(" materialid='2'", one))), {0, 0, 0, 0, 2}},
      {"a material without colour",
       "<material id='2'><metadata type='name'>steel</metadata></material>\n" +
           object(mesh(volume(" materialid='2'", one))),
       {}},
      {"a material named by a volume with its own colour",
       redMaterial + object(mesh(volume(" materialid='2'", blue + one))), {}},
      {"a material named by no volume, a volume naming no material",
       redMaterial + object(mesh(volume(" materialid='3'", one) + volume("", one))), {}},
      {"a material of a volume without triangles",
       redMaterial + object(mesh(volume(" materialid='2'", "") + volume("", one))), {}},
      {"an object's colour comes before the material's",
       redMaterial + object("!" + blue + "\n" + mesh(volume(" materialid='2'", one) + volume("", one))),
       {0, 1, 0, 0, 0}},
      {"an object whose volumes have their own colours", object("!" + blue + "\n" + mesh(volume("", red + one))), {}},
      {"an object without a volume drawn", object("!" + blue + "\n" + mesh(volume("", ""))) +
                                               "<object id='3'>" + mesh(volume("", one)) + "</object>\n", {}},
      {"two objects", object("!" + blue + "\n" + mesh(volume("", one))) + "<object id='3'>\n!" + red + "\n" +
                          mesh(volume("", one) + volume("", one)) + "</object>\n",
       {0, 2, 0, 0, 0}},
      {"triangle colours", redMaterial + object(mesh(volume(" materialid='2'", colored + one + colored))),
       {0, 0, 2, 0, 1}},
      {"triangle colours hide the volume's",
       redMaterial + object("!" + blue + "\n" + mesh(volume(" materialid='2'", colored + colored))),
       {0, 0, 2, 0, 0}},
      {"a triangle that names no vertex", object(mesh(volume("", "<triangle><v1>0</v1><v2>9</v2><v3>3</v3>\n!" +
                                                                   red + "\n</triangle>\n" + one))),
       {}},
      {"vertex colours, each once", object("<mesh>" + coloredSquare + volume("", one + Triangle(1, 0, 3) + "\n")),
       {0, 0, 0, 2, 0}},
      // Vertex 1 is used by a triangle with its own colour only; vertex 0 by another.
      {"vertex colours under a triangle colour",
       object("<mesh>" + coloredSquare + volume("", "<triangle><v1>1</v1><v2>2</v2><v3>3</v3>\n!" + red +
                                                        "\n</triangle>\n" + Triangle(0, 2, 3) + "\n")),
       {0, 0, 1, 1, 0}},
      // However little it holds: kept out of the compact lists, counted alike.
      {"empty colours",
       object("<mesh><vertices>\n<vertex><coordinates><x>0</x></coordinates>\n!<color/>\n</vertex>\n" +
              Vertex(1, 0, 0) + Vertex(1, 1, 0) + "</vertices>\n" +
              volume("", "<triangle><v1>0</v1><v2>1</v2><v3>2</v3>\n!<color></color>\n</triangle>\n" +
                             Triangle(0, 2, 1) + "\n")),
       {0, 0, 1, 1, 0}},
      {"a vertex colour no triangle uses", object("<mesh>" + coloredSquare + volume("", Triangle(1, 2, 3) + "\n")),
       {0, 0, 0, 1, 0}},
      {"corners all coloured hide the material's",
       redMaterial + "<object id='1'>\n<mesh>" +
           coloredSquare.substr(0, coloredSquare.rfind("</vertices>")) +
           "<vertex><coordinates><x>2</x></coordinates>\n!" + red + "\n</vertex>\n</vertices>\n" +
           volume(" materialid='2'", Triangle(0, 1, 4) + "\n") + "</mesh></object>\n",
       {0, 0, 0, 3, 0}},
      {"a constellation",
       object(mesh(volume("", one))) + "!<constellation id='5'>" + instance + "</constellation>\n",
       {1, 0, 0, 0, 0}},
      {"constellations of constellations",
       object(mesh(volume("", one))) + "!<constellation id='5'>" + instance + "</constellation>\n" +
           "!<constellation id='6'><instance objectid='5'/></constellation>\n",
       {2, 0, 0, 0, 0}},
      {"constellations that place nothing",
       object(mesh(volume("", one))) + "!<constellation id='5'><instance objectid='9'/></constellation>\n" +
           "!<constellation id='6'><instance objectid='6'/></constellation>\n!<constellation id='7'/>\n" +
           "!<constellation><instance/></constellation>\n",
       {}},
      {"a constellation of an object not drawn",
       "<object id='3'><mesh>" + Square(0) + "<volume/></mesh></object>\n" + object(mesh(volume("", one))) +
           "!<constellation id='5'><instance objectid='3'/></constellation>\n",
       {}},
      {"a constellation of an object whose triangles name no vertex",
       "<object id='3'><mesh>" + Square(0) + "<volume>" + Triangle(0, 1, 7) + "</volume></mesh></object>\n" +
           object(mesh(volume("", one))) + "!<constellation id='5'><instance objectid='3'/></constellation>\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Amf("\n" + c.inner);
    const std::string marked = testsupport::Marked(text, true);
    AmfLeftOut whole, compact;
    const GonsA model = AMF_ToGonsA(ParseXml(marked), &whole);
    EXPECT_EQ(whole.Line(), c.counts.Line());
    std::string why;
    EXPECT_TRUE(SameParts(AMF_CompactToGonsA(marked, &compact), model, why)) << why;
    EXPECT_EQ(compact.Line(), c.counts.Line());
    ASSERT_FALSE(model.empty());
    EXPECT_TRUE(SameParts(model, AMF_ToGonsA(ParseXml(testsupport::Marked(text, false))), why)) << why;
  }
}

TEST(AmfLeftOutTest, Line) {
  const std::string both = "left out (only a volume's own color is read, constellations are not placed): ";
  EXPECT_EQ((AmfLeftOut{1, 2, 12, 0, 1}.Line()),
            both + "1 constellation, 2 object colors, 12 triangle colors, 1 volume color by material");
  EXPECT_EQ((AmfLeftOut{2, 1, 1, 1, 2}.Line()),
            both + "2 constellations, 1 object color, 1 triangle color, 1 vertex color, 2 volume colors by material");
  EXPECT_EQ((AmfLeftOut{0, 0, 0, 3, 0}.Line()), "left out (only a volume's own color is read): 3 vertex colors");
  EXPECT_EQ((AmfLeftOut{1, 0, 0, 0, 0}.Line()), "left out (constellations are not placed): 1 constellation");
  EXPECT_EQ(AmfLeftOut().Line(), "");
}

// Through the entry the line is said once with the file's path, also for a
// compressed file; a file with only volume colours says nothing.
TEST_F(AmfReader, LeftOutSaidOnce) {
  using testsupport::MakeZip;
  using testsupport::ZipFile;
  const std::string red = "<color><r>1</r><g>0</g><b>0</b></color>";
  const std::string halves =
      Amf("<material id='1'>" + red + "</material><object id='1'><mesh>" + Square(0) + "<volume materialid='1'>" +
          Triangle(0, 1, 2, red) + Triangle(0, 2, 3) + "</volume></mesh></object><constellation id='2'>"
          "<instance objectid='1'/></constellation>");
  const std::string own = Amf("<object id='1'><mesh>" + Square(0) + "<volume>" + red + Triangle(0, 1, 2) +
                              "</volume></mesh></object>");
  const std::string said = "left out (only a volume's own color is read, constellations are not placed): "
                           "1 constellation, 1 triangle color, 1 volume color by material: ";
  const struct {
    const char* file;
    std::string bytes;
    bool leftOut;
  } cases[] = {
      {"halves.amf", halves, true},
      {"packed.amf", MakeZip({ZipFile("inner/halves.amf", halves, true)}), true},
      {"own.amf", own, false},
  };
  for (const auto& c : cases) {
    scratch_.Write(c.file, c.bytes);
    GonsA model;
    const testsupport::Said lines =
        testsupport::SaidBy([&] { model = testsupport::ReadFile(AMF_FileToGonsA, scratch_.Join(c.file)); });
    EXPECT_EQ(lines.stream, testsupport::SaidOnce(c.leftOut ? said + scratch_.Join(c.file) : "").stream) << c.file;
    ASSERT_EQ(model.size(), 1u) << c.file;
  }
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(AmfCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(AMF_FileToGonsA, "m.amf", [](const std::string& word, int at) {
    const auto vertex = [](const std::string& x, const std::string& y, const std::string& z) {
      return "<vertex><coordinates><x>" + x + "</x><y>" + y + "</y><z>" + z + "</z></coordinates></vertex>\n";
    };
    const auto triangle = [](int a, int b, int c) {
      return "<triangle><v1>" + std::to_string(a) + "</v1><v2>" + std::to_string(b) + "</v2><v3>" +
             std::to_string(c) + "</v3></triangle>";
    };
    const std::string w[3] = {at == 0 ? word : "0", at == 1 ? word : "0", at == 2 ? word : "0"};
    return "<?xml version=\"1.0\"?>\n<amf><object id=\"1\"><mesh><vertices>\n" + vertex("0", "0", "0") +
           vertex("1", "0", "0") + vertex("0", "1", "0") + vertex(w[0], w[1], w[2]) + vertex("1.5abc", "1", "1") +
           "</vertices>\n<volume>" + triangle(0, 1, 2) + triangle(1, 2, 3) + triangle(2, 1, 4) +
           "</volume></mesh></object></amf>\n";
  });
}

}  // namespace
