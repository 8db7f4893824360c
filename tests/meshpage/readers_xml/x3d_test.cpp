// The X3D reader: shapes found below the scene, their lists, faces and
// polylines, colour and texture, the turn and scale of the model, and the
// file entry with its texture lookup.
#include "meshpage/readers_xml/x3d.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "meshpage/io/no_model_notes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"

namespace {

// One shape read on its own (not turned or scaled).
Gons ReadShape(const std::string& inner) { return X3D_Shape(ParseXml("<Shape DEF='s'>" + inner + "</Shape>")); }

std::string Document(const std::string& scene) {
  return "<?xml version='1.0'?><!DOCTYPE X3D PUBLIC 'x' 'y.dtd'><X3D><Scene>" + scene + "</Scene></X3D>";
}

const std::string kSquare =
    "<IndexedFaceSet coordIndex='0 1 2 -1 2 3 0'><Coordinate point='0 0 0, 1 0 0, 1 1 0, 0 1 0'/></IndexedFaceSet>";

std::vector<int32_t> Vertices(const Face& face) {
  std::vector<int32_t> v;
  for (const CornerIdx& c : face) v.push_back(c.vertex);
  return v;
}

TEST(X3dTest, FacesFromCoordIndex) {
  struct Case {
    const char* coordIndex;
    std::vector<std::vector<int32_t>> faces;
  };
  const Case cases[] = {
      {"0 1 2 -1 2 3 0", {{0, 1, 2}, {2, 3, 0}}},
      {"0 1 2 -1 2 3 0 -1", {{0, 1, 2}, {2, 3, 0}}},
      {"0,1,2,-1,2,3,0", {{0, 1, 2}, {2, 3, 0}}},
      {"0 1 2 -1 -1 2 3 0", {{0, 1, 2}, {}, {2, 3, 0}}},
      {"\r\n0\t1 2 3\n", {{0, 1, 2, 3}}},
      {"", {}},
      {"-1", {{}}},
  };
  for (const Case& c : cases) {
    const Gons part = ReadShape(std::string("<IndexedFaceSet coordIndex='") + c.coordIndex +
                                "'><Coordinate point='0 0 0 1 0 0 1 1 0 0 1 0'/></IndexedFaceSet>");
    std::vector<std::vector<int32_t>> faces;
    for (const Face& f : part.faces) faces.push_back(Vertices(f));
    EXPECT_EQ(faces, c.faces) << c.coordIndex;
  }
}

TEST(X3dTest, CornersTakeFaceNormalsAndTextureIndices) {
  // Two normals for three faces: the third face has none. Texture indices go
  // by position in coordIndex, -1 entries included.
  const Gons part = ReadShape(
      "<IndexedFaceSet coordIndex='0 1 2 -1 0 2 3 -1 1 2 3' texCoordIndex='5 6 7 -1 8'>"
      "<Coordinate point='0 0 0 1 0 0 1 1 0 0 1 0'/><Normal vector='0 0 1, 0 0 -1'/>"
      "<TextureCoordinate point='0 0 1 0 1 1 0 1'/></IndexedFaceSet>");
  ASSERT_EQ(part.faces.size(), 3u);
  EXPECT_EQ(part.faces[0][0], (CornerIdx{0, 0, 5}));
  EXPECT_EQ(part.faces[0][2], (CornerIdx{2, 0, 7}));
  EXPECT_EQ(part.faces[1][0], (CornerIdx{0, 1, 8}));
  EXPECT_EQ(part.faces[1][1], (CornerIdx{2, 1, -1}));
  EXPECT_EQ(part.faces[2][0], (CornerIdx{1, -1, -1}));
  EXPECT_EQ(part.normals.size(), 2u);  // given normals are kept, none computed
  EXPECT_EQ(part.texCoords.size(), 4u);
  // Without texCoordIndex, the vertex indices name the texture coordinates too.
  const Gons byVertex = ReadShape(
      "<IndexedFaceSet coordIndex='3 2 1 -1 1 0 3'><Coordinate point='0 0 0 1 0 0 1 1 0 0 1 0'/>"
      "<TextureCoordinate point='0.1 0.2 0.9 0.2 0.9 0.8 0.1 0.8'/></IndexedFaceSet>");
  ASSERT_EQ(byVertex.faces.size(), 2u);
  for (const Face& face : byVertex.faces)
    for (const CornerIdx& c : face) EXPECT_EQ(c.texCoord, c.vertex);
  EXPECT_EQ(byVertex.texCoords[static_cast<size_t>(byVertex.faces[1][1].texCoord)], Vec2d(0.1, 0.2));
  EXPECT_EQ(ReadShape(kSquare).faces[0][0].texCoord, -1);  // no texture coordinates: none
}

TEST(X3dTest, ColourTable) {
  struct Case {
    const char* what;
    std::string appearance;
    int32_t color;
  };
  const Case cases[] = {
      {"blanks", "<Material diffuseColor='1 0.5 0'/>", 0x007FFF},
      {"commas (mended: read as numbers)", "<Material diffuseColor='1,0.5,0'/>", 0x007FFF},
      {"commas and blanks", "<Material diffuseColor='0, 0, 1'/>", 0xFF0000},
      {"no diffuseColor (mended: 0.8 gray)", "<Material shininess='0.2'/>", kX3dDefaultDiffuse},
      {"no Material", "<ImageTexture url='a.png'/>", kDefaultPartColor},
      {"too few numbers", "<Material diffuseColor='1 1'/>", 0},
      {"entities in the value", "<Material diffuseColor='1&#32;1&#x20;1'/>", 0xFFFFFF},
  };
  for (const Case& c : cases) {
    const Gons part = ReadShape("<Appearance>" + c.appearance + "</Appearance>" + kSquare);
    EXPECT_EQ(part.GetColor(), c.color) << c.what;
  }
}

TEST(X3dTest, TextureUrl) {
  struct Case {
    const char* url;
    const char* texture;
  };
  const Case cases[] = {
      {"'\"a\"'", "a"},
      {"'wood.png'", "wood.png"},
      {"'\"a.png\" \"http://x/a.png\"'", "a.png"},
      {"\"&quot;a&amp;b.png&quot;\"", "a&b.png"},
  };
  for (const Case& c : cases) {
    const Gons part = ReadShape(std::string("<Appearance><ImageTexture url=") + c.url + "/></Appearance>" + kSquare);
    EXPECT_EQ(part.GetTexture(), c.texture) << c.url;
  }
}

TEST(X3dTest, ShapePartsAndWhatTheyHold) {
  // A shape without its own geometry ("USE") still gives a part, an empty one.
  const Gons used = ReadShape("<IndexedFaceSet USE='F'/>");
  EXPECT_TRUE(used.vertices.empty());
  EXPECT_TRUE(used.faces.empty());
  EXPECT_EQ(used.GetColor(), kDefaultPartColor);
  EXPECT_EQ(used.GetName(), "");

  // Faces and polylines over the same vertex list; normals computed.
  const Gons both = ReadShape(kSquare + "<IndexedLineSet coordIndex='0 1 -1 -1 2 3'><Coordinate point='9 9 9'/></IndexedLineSet>");
  EXPECT_EQ(both.GetName(), "s");
  EXPECT_EQ(both.vertices.size(), 4u);
  EXPECT_EQ(both.faces.size(), 2u);
  EXPECT_EQ(both.lines, (PolylineList{{0, 1}, {}, {2, 3}}));
  EXPECT_FALSE(both.normals.empty());
  for (const Face& f : both.faces)
    for (const CornerIdx& c : f) EXPECT_GE(c.normal, 0);
}

TEST(X3dTest, ModelShapesAnywhereBelowTheScene) {
  const GonsA model = X3D_ToGonsA(ParseXml(Document(
      "<Transform translation='5 5 5'><Transform scale='2 2 2'><Shape DEF='deep'>" + kSquare +
      "</Shape></Transform></Transform>"
      "<Shape DEF='outer'><Group><Shape DEF='inner'>" + kSquare + "</Shape></Group></Shape>"
      "<Shape USE='deep'/>")));
  // The last shape has nothing to draw: no part.
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(model[0].GetName(), "deep");
  // The outer shape takes the first geometry below it, the inner shape's.
  EXPECT_EQ(model[1].GetName(), "outer");
  EXPECT_EQ(model[1].faces.size(), 2u);
  EXPECT_EQ(model[2].GetName(), "inner");
  // Transforms are ignored; the model is turned a quarter turn about X and
  // scaled by 1000: (x, y, z) becomes (1000 x, -1000 z, 1000 y).
  const std::vector<Vec3d>& v = model[0].vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[2].x, 1000, 1e-9);
  EXPECT_NEAR(v[2].y, 0, 1e-9);
  EXPECT_NEAR(v[2].z, 1000, 1e-9);
}

TEST(X3dTest, NotAnX3dTree) {
  EXPECT_TRUE(X3D_ToGonsA(ParseXml("<x3d><Scene><Shape>" + kSquare + "</Shape></Scene></x3d>")).empty());
  EXPECT_TRUE(X3D_ToGonsA(ParseXml("<X3D><Shape>" + kSquare + "</Shape></X3D>")).empty());  // no scene
  EXPECT_TRUE(X3D_ToGonsA(ParseXml("")).empty());
  // A shape above the scene is not read.
  const GonsA below = X3D_ToGonsA(ParseXml("<X3D><Shape DEF='a'>" + kSquare + "</Shape><Scene><Shape DEF='b'>" +
                                           kSquare + "</Shape></Scene></X3D>"));
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].GetName(), "b");
}

TEST(X3dTest, ShapesWithNothingToDrawGiveNoParts) {
  const std::string empties =
      "<Shape/><Shape DEF='e'></Shape><Shape><Appearance><Material diffuseColor='1 0 0'/></Appearance></Shape>"
      "<Shape><IndexedFaceSet coordIndex=''><Coordinate point=''/></IndexedFaceSet></Shape>";
  const std::string points = "<Shape DEF='p'><PointSet><Coordinate point='1 2 3'/></PointSet></Shape>";
  const GonsA model = X3D_ToGonsA(ParseXml(Document(empties + "<Shape DEF='s'>" + kSquare + "</Shape>" + empties + points)));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].GetName(), "s");
  EXPECT_EQ(model[1].GetName(), "p");  // points alone are something to draw
  GonsA found;
  X3D_FindShapes(found, ParseXml("<Shape/>"));
  EXPECT_TRUE(found.empty());

  // Read from a file, the empty shapes never reach the tree; the parts are the same.
  testsupport::Scratch scratch;
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "<Shape/>\n";
  scratch.Write("m.x3d", Document(many + "<Shape DEF='s'>" + kSquare + "</Shape>" + many + empties));
  const GonsA read = testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("m.x3d"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].GetName(), "s");
  ChildlessOwnerDropper dropper("Shape");
  const Xml_E root = ParseXml(Document(many + "<Shape DEF='s'>" + kSquare + "</Shape>" + empties), &dropper);
  EXPECT_EQ(dropper.Dropped(), 1002u);  // <Shape/> and <Shape></Shape>
  ASSERT_NE(root.FindDescendant("Scene"), nullptr);
  EXPECT_EQ(root.FindDescendant("Scene")->Children().size(), 3u);
}

// What the reader leaves out below the scene: the kind of each shape's
// geometry (a PROTO's instance by its name) when it is neither a face set
// nor a line set, else the shape when it, its geometry or its coordinates
// come by USE, else its CoordinateDouble; outside the shapes every Inline,
// the shapes each USE stands for, and each Transform (not by USE) whose
// translation, rotation or scale is not the identity's, once a shape the
// model keeps stands below it. The file's parse takes childless
// shapes out of the tree: those by USE still count, and the count is the
// same, DEFs too (values of a byte and more read as stand-ins as well).
TEST(X3dTest, LeftOutOfTheShapesBelowTheScene) {
  auto shape = [](const std::string& inner) { return "<Shape>" + inner + "</Shape>"; };
  auto transform = [](const std::string& fields, const std::string& inner) {
    return "<Transform " + fields + ">" + inner + "</Transform>";
  };
  const std::string square = shape(kSquare);
  const std::string lines = "<IndexedLineSet coordIndex='0 1'><Coordinate point='0 0 0 1 0 0'/></IndexedLineSet>";
  const struct {
    const char* what;
    std::string scene;
    const char* counts;
  } cases[] = {
      {"kinds", shape(kSquare) + shape(lines) + shape("<Box size='1 1 1'/>") + shape("<Sphere/>") + shape("<Cone/>") +
                    shape("<Appearance/><Cylinder/>") + shape("<ElevationGrid height='0 0 0 0'/>") +
                    shape("<Extrusion/>") + shape("<Text string='\"a\"'/>") +
                    shape("<PointSet><Coordinate point='0 0 0'/></PointSet>") +
                    shape("<LineSet vertexCount='2'><Coordinate point='0 0 0 1 0 0'/></LineSet>") +
                    shape("<TriangleSet><Coordinate point='0 0 0 1 0 0 0 1 0'/></TriangleSet>") +
                    shape("<IndexedTriangleSet index='0 1 2'/>") + shape("<Box/>"),
       "2 Box, 1 Cone, 1 Cylinder, 1 ElevationGrid, 1 Extrusion, 1 IndexedTriangleSet, 1 LineSet, 1 PointSet, "
       "1 Sphere, 1 Text, 1 TriangleSet"},
      {"by USE",
       "<Transform><Shape USE='a'/><Shape USE='b'/></Transform><Shape USE='c'/>" +
           shape("<IndexedFaceSet USE='f'/>") +
           shape("<IndexedFaceSet coordIndex='0 1 2'><Coordinate USE='c'/></IndexedFaceSet>") +
           shape("<Appearance USE='red'/>" + kSquare) + shape("<Box USE='b'/>") + "<Shape USE=''/>",
       "1 Box, 1 Appearance by USE, 1 Coordinate by USE, 4 shapes by USE"},
      {"colours by USE and colour nodes of shapes drawn",
       shape("<Appearance><Material DEF='red' diffuseColor='1 0 0'/></Appearance>" + kSquare) +
           shape("<Appearance><Material USE='red'/></Appearance>" + kSquare) +
           shape("<Appearance DEF='look'><Material USE='red'/></Appearance>" + kSquare) +
           shape("<Appearance USE='look'/>" + lines) +
           shape("<Appearance><Material/><Material USE='red'/></Appearance>" + kSquare) +
           shape("<Appearance><Material USE='red'/></Appearance><Box/>") +
           shape("<IndexedFaceSet coordIndex='0 1 2' colorPerVertex='false'><Color color='1 0 0'/>"
                 "<Coordinate point='0 0 0 1 0 0 0 1 0'/></IndexedFaceSet>") +
           shape("<IndexedLineSet coordIndex='0 1'><ColorRGBA color='1 0 0 1 0 1 0 1'/>"
                 "<Coordinate point='0 0 0 1 0 0'/></IndexedLineSet>") +
           shape("<IndexedFaceSet coordIndex='0 1 2'><Color color='1 0 0'/><Coordinate USE='c'/></IndexedFaceSet>"),
       "1 Box, 1 Color, 1 ColorRGBA, 1 Appearance by USE, 1 Coordinate by USE, 2 Material by USE"},
      {"textures and texture coordinates by USE of shapes drawn",
       shape("<Appearance><ImageTexture DEF='wood' url='\"w.png\"'/></Appearance><IndexedFaceSet coordIndex='0 1 2'>"
             "<Coordinate point='0 0 0 1 0 0 0 1 0'/><TextureCoordinate DEF='tc' point='0 0 1 0 0 1'/></IndexedFaceSet>") +
           shape("<Appearance><ImageTexture USE='wood'/></Appearance><IndexedFaceSet coordIndex='0 1 2'>"
                 "<Coordinate point='0 0 0 1 0 0 0 1 0'/><TextureCoordinate USE='tc'/></IndexedFaceSet>") +
           shape("<Appearance><Material/><PixelTexture USE='px'/></Appearance>" + kSquare) +
           shape("<IndexedFaceSet coordIndex='0 1 2'><Coordinate point='0 0 0 1 0 0 0 1 0'/>"
                 "<TextureCoordinateGenerator USE='g'/></IndexedFaceSet>") +
           // Its own before the USE is the one read; a whole appearance by
           // USE is said once.
           shape("<Appearance><ImageTexture url='a.png'/><ImageTexture USE='wood'/></Appearance>" + kSquare) +
           shape("<Appearance USE='look'/>" + kSquare) +
           // Not drawn.
           shape("<Appearance><ImageTexture USE='wood'/></Appearance><Box/>") +
           shape("<Appearance><ImageTexture USE='wood'/></Appearance><IndexedFaceSet coordIndex='0 1 2'>"
                 "<Coordinate USE='c'/></IndexedFaceSet>"),
       "1 Box, 1 Appearance by USE, 1 Coordinate by USE, 1 ImageTexture by USE, 1 PixelTexture by USE, "
       "1 TextureCoordinate by USE, 1 TextureCoordinateGenerator by USE"},
      {"a shape's geometry is the first such element",
       shape("<NurbsSweptSurface><NurbsCurve containerField='trajectoryCurve'/></NurbsSweptSurface>") +
           shape("<Box/><Shape><Sphere/></Shape>"),
       "1 Box, 1 NurbsSweptSurface, 1 Sphere"},
      {"nothing left out", shape(kSquare) + shape(lines) + "<Shape/>" + shape("<Appearance/>"), ""},
      {"groups by USE",
       "<Transform DEF='T'>" + shape(kSquare) + shape(kSquare) + shape("<Appearance/>") +
           "</Transform><Transform USE='T'/><Group DEF='G'><Transform USE='T'/>" + shape("<Box/>") +
           "<Shape USE='s'/></Group><Group USE='G'/><Group><Group USE='G'/></Group>"
           "<Material DEF='m'/><Material USE='m'/><Group USE='none'/><Group DEF='G'><Group USE='G'/></Group>"
           "<Group DEF='E'>" + shape("<Sphere/>") + "</Group><Shape DEF='E'><Shape/></Shape><Group USE='E'/>",
       "1 Box, 1 Sphere, 18 shapes by USE"},
      {"Inline, PROTO geometry and CoordinateDouble",
       "<Inline url='\"a.x3d\"'/><Transform><Inline DEF='i' url='\"b.x3d\"'/></Transform><Inline USE='i'/>" +
           shape("<ProtoInstance name='MyBox' containerField='geometry'/>") +
           shape("<Appearance><ProtoInstance name='Look' containerField='appearance'/></Appearance>" + kSquare) +
           shape("<ProtoInstance USE='p' containerField='geometry'/>") +
           shape("<IndexedFaceSet coordIndex='0 1 2'><CoordinateDouble point='0 0 0 1 0 0 0 1 0'/></IndexedFaceSet>") +
           shape("<IndexedLineSet coordIndex='0 1'><CoordinateDouble point='0 0 0 1 0 0'/></IndexedLineSet>"),
       "2 CoordinateDouble, 2 Inline, 1 MyBox, 1 shape by USE"},
      {"each field", transform("translation='1 0 0'", square) + transform("rotation='0 1 0 1.57'", square) +
                         transform("scale='2,2,2'", square),
       "3 Transform"},
      {"identities", transform("", square) + transform("translation='0 0 0' rotation='0 0 1 0' scale='1 1 1'", square) +
                         transform("center='3 3 3'", square),
       ""},
      {"nested, each once",
       transform("translation='1 0 0'", transform("", transform("scale='2 2 2'", square + square)) +
                                           transform("rotation='1 0 0 1'", "<Shape><Box/></Shape>")),
       "1 Box, 2 Transform"},
      {"nothing kept below",
       transform("translation='1 0 0'", "<Shape><Box/></Shape><Shape/><Shape USE='s'/>") +
           transform("DEF='t' scale='2 2 2'", "<Group/>") + "<Transform USE='t' translation='1 0 0'/>" + square,
       "1 Box, 1 shape by USE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = Document(c.scene);
    EXPECT_EQ(X3D_LeftOut(ParseXml(document)).Counts(), c.counts);
    for (const size_t viewBytes : {size_t{1}, size_t{1} << 16}) {
      LeftOutNodes leftOut;
      const GonsA model = X3D_TextToGonsA(document, {}, viewBytes, &leftOut);
      EXPECT_EQ(leftOut.Counts(), c.counts);
      EXPECT_EQ(model.size(), X3D_TextToGonsA(document, {}, viewBytes).size());
    }
  }
  // Outside the scene nothing counts, a shape by USE neither.
  const std::string outside = "<X3D>" + shape("<Box/>") + "<Shape USE='a'/><Scene>" + shape(kSquare) + "</Scene></X3D>";
  EXPECT_TRUE(X3D_LeftOut(ParseXml(outside)).Empty());
  LeftOutNodes leftOut;
  X3D_TextToGonsA(outside, {}, 1 << 16, &leftOut);
  EXPECT_TRUE(leftOut.Empty());
  EXPECT_TRUE(X3D_LeftOut(ParseXml("<x3d><Scene>" + shape("<Box/>") + "</Scene></x3d>")).Empty());
  X3D_TextToGonsA(Document(transform("translation='0 0 1'", square)), {}, 1 << 16, &leftOut);
  EXPECT_EQ(leftOut.Line(),
            "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE is not followed, transforms are not "
            "applied): 1 Transform");
  // Five thousand nested transforms around one shape count once each.
  std::string nested = square;
  for (int k = 0; k < 5000; ++k) nested = transform("scale='2 2 2'", nested);
  X3D_TextToGonsA(Document(nested), {}, 1 << 16, &leftOut);
  EXPECT_EQ(leftOut.Counts(), "5000 Transform");
}

// A triangle in the colour, its corners moved by `at`.
std::string Triangle(const std::string& color, int at) {
  const std::string x = std::to_string(at), x1 = std::to_string(at + 1);
  return "<Shape><Appearance><Material diffuseColor='" + color + "'/></Appearance><IndexedFaceSet coordIndex='0 1 2'>"
         "<Coordinate point='" + x + " 0 0 " + x1 + " 0 0 " + x + " 1 0'/></IndexedFaceSet></Shape>";
}

// A scene, the parts drawn of it and what it leaves out.
struct SceneCase {
  const char* what;
  std::string scene;
  size_t parts;
  const char* counts;
};

// Parts and counts of a scene as the file entry reads it (values left in
// the text or not) and as the tree entries do; every part drawn is red.
void ExpectScene(const std::string& scene, size_t parts, const char* counts) {
  const std::string document = Document(scene);
  const Xml_E root = ParseXml(document);
  EXPECT_EQ(X3D_LeftOut(root).Counts(), counts);
  EXPECT_EQ(X3D_ToGonsA(root).size(), parts);
  for (const size_t viewBytes : {size_t{1}, size_t{1} << 16}) {
    LeftOutNodes leftOut;
    const GonsA model = X3D_TextToGonsA(document, {}, viewBytes, &leftOut);
    EXPECT_EQ(leftOut.Counts(), counts);
    ASSERT_EQ(model.size(), parts);
    for (const Gons& part : model) EXPECT_EQ(part.GetColor(), 0x0000FF);
  }
}

// A PROTO's declaration is no scene content: its body is neither drawn nor
// counted (a value it gives by IS is never read), and each instance of a
// PROTO declared before it whose body would draw (a Shape, an Inline, a
// drawing PROTO's instance, outside a Script) is said by the PROTO's name;
// the fieldValues of an instance that its body connects are read as ever,
// the others are no part of the scene (their DEFs stay known). A USE of an
// instance stands for the shapes of its body. An ExternProtoDeclare's
// instance, or one of no declaration, is said as geometry and read as a
// group elsewhere.
TEST(X3dTest, ProtoDeclarationsAndInstances) {
  const std::string tri =
      "<ProtoDeclare name='Tri'><ProtoInterface><field name='c' type='SFColor' value='1 0 0' "
      "accessType='initializeOnly'/></ProtoInterface><ProtoBody><Shape><Appearance><Material><IS>"
      "<connect nodeField='diffuseColor' protoField='c'/></IS></Material></Appearance>"
      "<IndexedFaceSet coordIndex='0 1 2'><Coordinate point='0 0 0 1 0 0 0 1 0'/></IndexedFaceSet></Shape>"
      "</ProtoBody></ProtoDeclare>";
  const std::string pair =
      "<ProtoDeclare name='Pair'><ProtoBody><Group><ProtoInstance name='Tri'/><ProtoInstance name='Tri'/></Group>"
      "</ProtoBody></ProtoDeclare>";
  const std::string holder =
      "<ProtoDeclare name='Holder'><ProtoInterface><field name='kids' type='MFNode' accessType='inputOutput'/>"
      "<field name='spare' type='MFNode' accessType='inputOutput'/></ProtoInterface><ProtoBody><Group><IS>"
      "<connect nodeField='children' protoField='kids'/></IS></Group></ProtoBody></ProtoDeclare>"
      "<ProtoInstance name='Holder' DEF='H'><fieldValue name='kids'>" + Triangle("1 0 0", 0) +
      "</fieldValue><fieldValue name='spare'><Group DEF='g'>" + Triangle("0 1 0", 3) + Triangle("0 1 0", 5) +
      "</Group><Shape USE='s'/><Box/><Inline url='\"spare.x3d\"'/></fieldValue><Shape USE='s'/></ProtoInstance>";
  const std::string tris = "<ProtoInstance name='Tri'/><ProtoInstance name='Tri'>"
                           "<fieldValue name='c' value='0 1 0'/></ProtoInstance>";
  const SceneCase cases[] = {
      {"instances beside a shape",
       tri + tris + "<Transform><ProtoInstance name='Tri'/></Transform>" + Triangle("1 0 0", 3), 1, "3 Tri"},
      {"instances alone", tri + tris + "<ProtoInstance name='Tri'/>", 0, "3 Tri"},
      {"a declaration alone", tri, 0, ""},
      {"an instance before its declaration", "<ProtoInstance name='Tri'/>" + tri, 0, ""},
      {"an instance of a drawing PROTO in a body draws", tri + pair + "<ProtoInstance name='Pair'/>", 0, "1 Pair"},
      {"an instance by USE stands for its body's shapes",
       tri + pair + "<ProtoInstance name='Tri' DEF='T'/><ProtoInstance name='Pair' DEF='P'/>"
                    "<Transform><ProtoInstance name='Tri' USE='T'/><ProtoInstance name='Pair' USE='P'/></Transform>",
       0, "1 Pair, 1 Tri, 3 shapes by USE"},
      {"what a Script in a body holds draws nothing",
       tri + "<ProtoDeclare name='Ctl'><ProtoBody><Group/><Script DEF='S'><field name='n' type='SFNode' "
             "accessType='initializeOnly'><ProtoInstance name='Tri'/></field></Script></ProtoBody></ProtoDeclare>"
             "<ProtoInstance name='Ctl'/>",
       0, ""},
      {"a body of an Inline draws",
       "<ProtoDeclare name='Far'><ProtoBody><Inline url='\"far.x3d\"'/></ProtoBody></ProtoDeclare>"
       "<ProtoInstance name='Far'/><ProtoInstance name='Far'/>",
       0, "2 Far"},
      {"the fields its body connects", holder, 1, ""},
      {"a field not drawn keeps its DEFs", holder + "<Transform><Group USE='g'/><ProtoInstance USE='H'/></Transform>", 1,
       "3 shapes by USE"},
      {"a field connected in a Script only",
       "<ProtoDeclare name='Anim'><ProtoBody><Group/><Script><field name='p' type='MFNode' accessType='inputOutput'/>"
       "<IS><connect nodeField='p' protoField='parts'/></IS></Script></ProtoBody></ProtoDeclare>"
       "<ProtoInstance name='Anim'><fieldValue name='parts'>" + Triangle("1 0 0", 0) + "</fieldValue></ProtoInstance>",
       0, ""},
      {"the nodes of an interface",
       "<ProtoDeclare name='Roof'><ProtoInterface><field name='g' type='SFNode' accessType='initializeOnly'>"
       "<Shape><Box/></Shape>" + Triangle("0 1 0", 0) + "</field></ProtoInterface><ProtoBody><Group/></ProtoBody>"
       "</ProtoDeclare><ProtoInstance name='Roof'/>",
       0, ""},
      {"an ExternProtoDeclare",
       "<ExternProtoDeclare name='Ext' url='\"ext.x3d#Ext\"'><field name='children' type='MFNode' "
       "accessType='inputOutput'/></ExternProtoDeclare><Shape><ProtoInstance name='Ext' containerField='geometry'/>"
       "</Shape><ProtoInstance name='Ext'><fieldValue name='children'>" + Triangle("1 0 0", 0) +
           "</fieldValue></ProtoInstance>",
       1, "1 Ext"},
      {"an ExternProtoDeclare after a ProtoDeclare of its name",
       tri + "<ExternProtoDeclare name='Tri' url='\"tri.x3d#Tri\"'/><ProtoInstance name='Tri'/>", 0, ""},
      {"an instance of no declaration",
       "<ProtoInstance name='Nowhere'><fieldValue name='children'>" + Triangle("1 0 0", 0) + "</fieldValue></ProtoInstance>",
       1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectScene(c.scene, c.parts, c.counts);
  }
  // A value its body gives by IS is no colour, nor the default one.
  const Xml_E body = ParseXml(tri);
  const Gons part = X3D_Shape(*body.FindDescendant("Shape"));
  EXPECT_EQ(part.faces.size(), 1u);
  EXPECT_EQ(part.GetColor(), Gons().GetColor());
  EXPECT_EQ(ReadShape("<Appearance><Material/></Appearance>" + kSquare).GetColor(), kX3dDefaultDiffuse);
}

// An HAnimHumanoid's joints, segments, sites and viewpoints lists name
// nodes that its skeleton holds: they are not drawn, and a USE there counts
// nothing; its skeleton and skin are drawn as any group's children. Their
// DEFs stay known to a USE elsewhere.
TEST(X3dTest, HAnimHumanoidListsAreNotDrawn) {
  const std::string humanoid =
      "<HAnimHumanoid DEF='h'><HAnimJoint DEF='j1' containerField='skeleton'><HAnimSegment DEF='s1'>" +
      Triangle("1 0 0", 0) + "</HAnimSegment><HAnimJoint DEF='j2'><HAnimSegment DEF='s2'>" + Triangle("1 0 0", 3) +
      "</HAnimSegment></HAnimJoint></HAnimJoint>"
      "<HAnimJoint USE='j1' containerField='joints'/><HAnimJoint USE='j2' containerField='joints'/>"
      "<HAnimSegment USE='s1' containerField='segments'/><HAnimSegment USE='s2' containerField='segments'/>"
      "<HAnimSite DEF='t1' containerField='sites'>" + Triangle("0 1 0", 6) + "</HAnimSite>"
      "<HAnimSite USE='t1' containerField='viewpoints'/></HAnimHumanoid>";
  const std::string skin =
      "<HAnimHumanoid><Coordinate DEF='sc' containerField='skinCoord' point='0 0 0 1 0 0 0 1 0'/>"
      "<Shape containerField='skin'><IndexedFaceSet coordIndex='0 1 2'><Coordinate USE='sc'/></IndexedFaceSet>"
      "</Shape>" + Triangle("1 0 0", 0) + "<Shape USE='x' containerField='joints'/></HAnimHumanoid>";
  const SceneCase cases[] = {
      {"the lists", humanoid, 2, ""},
      {"a USE elsewhere", humanoid + "<Transform><HAnimJoint USE='j2'/><HAnimHumanoid USE='h'/><HAnimSite USE='t1'/>"
                                     "</Transform>",
       2, "4 shapes by USE"},
      {"the skin, and a Shape in a list", skin, 1, "1 Coordinate by USE, 1 shape by USE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectScene(c.scene, c.parts, c.counts);
  }
}

// A shape whose first Coordinate comes by USE gives nothing (its indices are
// for the node named: no face whose corners name no vertex), and is said as
// "Coordinate by USE"; a shape or geometry by USE stays a shape by USE, and a
// geometry kind not read is said as that kind. Shapes drawn beside it are
// read as without it.
TEST(X3dTest, CoordinatesByUseGiveNothing) {
  const std::string faces = "<IndexedFaceSet coordIndex='0 1 2 -1 2 1 0'>";
  const std::string used = "<Shape>" + faces + "<Coordinate USE='c'/></IndexedFaceSet></Shape>";
  const std::string defined = "<Shape>" + faces + "<Coordinate DEF='c' point='0 0 0 1 0 0 0 1 0'/></IndexedFaceSet></Shape>";
  const struct {
    const char* what;
    std::string scene;
    size_t parts, faces;
    const char* counts;
  } cases[] = {
      {"alone", used + used, 0, 0, "2 Coordinate by USE"},
      {"beside a drawn shape", defined + used + "<Shape>" + kSquare + "</Shape>", 2, 4, "1 Coordinate by USE"},
      {"a line set's", "<Shape><IndexedLineSet coordIndex='0 1'><Coordinate USE='c'/></IndexedLineSet></Shape>", 0, 0,
       "1 Coordinate by USE"},
      {"the first Coordinate", "<Shape>" + faces + "<Coordinate USE='c'/><Coordinate point='9 9 9'/></IndexedFaceSet></Shape>",
       0, 0, "1 Coordinate by USE"},
      {"of a geometry not read", "<Shape><TriangleSet><Coordinate USE='c'/></TriangleSet></Shape>", 0, 0,
       "1 TriangleSet"},
      {"geometry by USE", defined + "<Shape><IndexedFaceSet USE='f'/></Shape>", 1, 2, "1 shape by USE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = Document(c.scene);
    EXPECT_EQ(X3D_LeftOut(ParseXml(document)).Counts(), c.counts);
    LeftOutNodes leftOut;
    const GonsA model = X3D_TextToGonsA(document, {}, 1, &leftOut);
    EXPECT_EQ(leftOut.Counts(), c.counts);
    ASSERT_EQ(model.size(), c.parts);
    size_t faceCount = 0;
    for (const Gons& part : model) {
      faceCount += part.faces.size();
      for (const Face& face : part.faces)
        for (const CornerIdx& corner : face) EXPECT_LT(corner.vertex, part.VertexCount());
    }
    EXPECT_EQ(faceCount, c.faces);
  }
  const Gons part = X3D_Shape(ParseXml(used));
  EXPECT_TRUE(part.vertices.empty());
  EXPECT_TRUE(part.faces.empty());
}

// A Transform counts only above a shape drawn (faces or polylines): shapes of
// a geometry not read keep their points as parts (the model as before), but
// the transforms above them are not said.
TEST(X3dTest, TransformsCountAboveShapesDrawnOnly) {
  auto transform = [](const std::string& inner) { return "<Transform translation='1 0 0'>" + inner + "</Transform>"; };
  const std::string triangles =
      "<Shape><IndexedTriangleSet index='0 1 2'><Coordinate point='0 0 0 1 0 0 0 1 0'/></IndexedTriangleSet></Shape>";
  const std::string points = "<Shape><PointSet><Coordinate point='0 0 0'/></PointSet></Shape>";
  const std::string lines = "<Shape><IndexedLineSet coordIndex='0 1'><Coordinate point='0 0 0 1 0 0'/></IndexedLineSet></Shape>";
  std::string nested;
  for (int k = 0; k < 7; ++k) nested += transform(transform(k % 2 ? triangles : triangles + triangles));
  const SceneCase cases[] = {
      {"triangle sets under transforms", nested, 11, "11 IndexedTriangleSet"},
      {"points", transform(points) + "<Shape>" + kSquare + "</Shape>", 2, "1 PointSet"},
      {"beside a face set", transform(triangles + "<Shape>" + kSquare + "</Shape>"), 2,
       "1 IndexedTriangleSet, 1 Transform"},
      {"above a line set", transform(transform(lines) + triangles), 2, "1 IndexedTriangleSet, 2 Transform"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = Document(c.scene);
    EXPECT_EQ(X3D_LeftOut(ParseXml(document)).Counts(), c.counts);
    LeftOutNodes leftOut;
    EXPECT_EQ(X3D_TextToGonsA(document, {}, 1 << 16, &leftOut).size(), c.parts);
    EXPECT_EQ(leftOut.Counts(), c.counts);
  }
}

TEST(X3dTest, FindShapesIncludesTheElementItself) {
  GonsA model;
  X3D_FindShapes(model, ParseXml("<Shape DEF='a'><Shape DEF='b'>" + kSquare + "</Shape><x><Shape DEF='c'>" + kSquare +
                                     "</Shape></x></Shape>"));
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(model[0].GetName(), "a");
  EXPECT_EQ(model[1].GetName(), "b");
  EXPECT_EQ(model[2].GetName(), "c");
}

TEST(X3dTest, DeeplyNestedShapesEachReadOnce) {
  // Shapes nested nearly to the parser's depth bound (the document type
  // declaration, X3D, Scene and the geometry take five levels): one part
  // each, the innermost geometry shared by all (one pass, not one search per shape).
  const size_t depth = kXmlMaxDepth - 5;
  std::string scene;
  for (size_t d = 0; d < depth; ++d) scene += "<Shape>";
  scene += kSquare;
  for (size_t d = 0; d < depth; ++d) scene += "</Shape>";
  const GonsA model = X3D_ToGonsA(ParseXml(Document(scene)));
  ASSERT_EQ(model.size(), depth);
  EXPECT_EQ(model.front().faces.size(), 2u);
  EXPECT_EQ(model.back().faces.size(), 2u);
}

TEST(X3dTest, FileEntryNamesTheModelAndFindsTextures) {
  testsupport::Scratch scratch;
  // The texture's name is written with an entity (mended: decoded, so the file is found).
  scratch.Write("maps/a&b.png", "png");
  scratch.Write("m.x3d", Document("<Shape><Appearance><ImageTexture url='\"maps/a&amp;b.png\"'/></Appearance>" +
                                  kSquare + "</Shape>"));
  const GonsA model = testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("m.x3d"));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model.GetName(), scratch.Join("m.x3d"));
  EXPECT_TRUE(model.IsModified());
  EXPECT_EQ(model[0].GetTexture(), scratch.Join("maps/a&b.png"));

  scratch.Write("other.x3d", "<?xml version='1.0'?><nxr/>");
  const GonsA other = testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("other.x3d"));
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(other.GetName(), "");
  EXPECT_TRUE(testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("missing.x3d")).empty());
}

// Through the file entry: a file of coordinates by USE alone gives no model,
// the line its reason; beside a shape drawn, the line is said with the path.
TEST(X3dTest, FileEntrySaysCoordinatesByUse) {
  testsupport::Scratch scratch;
  const std::string used = "<Shape><IndexedFaceSet coordIndex='0 1 2'><Coordinate USE='c'/></IndexedFaceSet></Shape>";
  const std::string why =
      "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE is not followed): 2 Coordinate by USE";
  scratch.Write("alone.x3d", Document(used + used));
  scratch.Write("beside.x3d", Document(used + "<Shape>" + kSquare + "</Shape>" + used));
  {
    const NoModelNotesScope notes;
    GonsA model;
    const testsupport::Said said =
        testsupport::SaidBy([&] { model = testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("alone.x3d")); });
    EXPECT_TRUE(model.empty());
    EXPECT_EQ(said, testsupport::Said());
    EXPECT_EQ(NoModelNotes(), TextList{why});
  }
  const NoModelNotesScope notes;
  GonsA model;
  const testsupport::Said said =
      testsupport::SaidBy([&] { model = testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("beside.x3d")); });
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].faces.size(), 2u);
  EXPECT_EQ(said, testsupport::SaidOnce(why + ": " + scratch.Join("beside.x3d")));
  EXPECT_TRUE(NoModelNotes().empty());
}

// A url of several entries takes the first found beside the file that is an
// image, an http entry by its file name; when none is, the first, said by
// itself. No quote and no list reaches the texture's name.
TEST(X3dTest, FileEntryTakesTheFirstImageOfAUrlList) {
  testsupport::Scratch scratch;
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a png";
  scratch.Write("tex.rgb", std::string("\x01\xDA\x01\x01\x00\x02", 6) + "rest of an rgb");
  scratch.Write("tex-big.png", png);
  scratch.Write("maps/tex.png", png);
  const struct {
    const char* what;
    const char* url;      // the attribute as written
    const char* texture;  // the file found below the scratch folder, or the name kept
    const char* notFound;
  } cases[] = {
      {"first missing, an http entry found by its file name", R"('"tex.gif" "http://host/x/tex-big.png" "a.gif"')",
       "tex-big.png", nullptr},
      {"first not an image, second a PNG", R"('"tex.rgb","tex.png"')", "maps/tex.png", nullptr},
      {"single quotes", R"("'gone.png' 'maps/tex.png' 'a.gif'")", "maps/tex.png", nullptr},
      {"entities", R"("&quot;gone.png&quot; &quot;tex-big.png&quot;")", "tex-big.png", nullptr},
      {"none found: the first, by itself", R"('"gone.png" "http://host/x/away.png"')", "gone.png", "gone.png"},
      {"an unquoted url", "'tex-big.png'", "tex-big.png", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.Write("m.x3d", Document(std::string("<Shape><Appearance><ImageTexture url=") + c.url +
                                    "/></Appearance>" + kSquare + "</Shape>"));
    GonsA model;
    const testsupport::Said said =
        testsupport::SaidBy([&] { model = testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("m.x3d")); });
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].GetTexture(), c.notFound ? std::string(c.texture) : scratch.Join(c.texture));
    EXPECT_EQ(said, testsupport::SaidOnce(c.notFound ? "texture not found: " + std::string(c.notFound) + ": " +
                                                           scratch.Join("m.x3d")
                                                     : std::string()));
  }
}

TEST(X3dTest, FileWithACommentAfterItsRoot) {
  // As exporters write them: the document type declaration, then a comment
  // and a processing instruction after the root.
  testsupport::Scratch scratch;
  scratch.Write("m.x3d", Document("<Shape>" + kSquare + "</Shape>") + "\n<!-- exported -->\n<?pi x?>\n");
  const GonsA model = testsupport::ReadFile(X3D_FileToGonsA, scratch.Join("m.x3d"));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].faces.size(), 2u);
}

// ---- The file entry's road: values left in the text, lists read in blocks ----

void ExpectSameModel(const GonsA& a, const GonsA& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "part " << i);
    EXPECT_EQ(a[i].ToString(), b[i].ToString());
    ExpectSameGeometry(a[i], b[i]);
  }
}

// The conversion's steps after the reader: pack, then normals made afresh.
GonsA Converted(GonsA model) { return CalcPackedNormals(PackAll(std::move(model)), 30); }

TEST(X3dTest, TextEntryReadsTheTreeEntrysModel) {
  // Every value a view (1 byte and more), or none: the same parts as from the
  // tree; with normalsRedone the same model once converted.
  const std::string shapes[] = {
      kSquare,
      "<Appearance><Material diffuseColor='1 0 0'/><ImageTexture url='\"t.png\"'/></Appearance>"
      "<IndexedFaceSet coordIndex='0 1 2 -1 0 2 3' texCoordIndex='0 1 2 -1 0 2 3'>"
      "<Coordinate point='0 0 0, 1 0 0, 1 1 0, 0 1 0'/><Normal vector='0 0 1, 0 0 -1'/>"
      "<TextureCoordinate point='0 0 1 0 1 1 0 1'/></IndexedFaceSet>",
      "<IndexedFaceSet coordIndex='0 1 2'><Coordinate point=''/><Normal vector='0 0 1'/></IndexedFaceSet>",
      "<IndexedFaceSet coordIndex=''><Coordinate point='0 0 0 1 0 0 1 1 0'/><Normal vector='0 0 1'/></IndexedFaceSet>",
      "<IndexedLineSet coordIndex='0 1 -1 1 2'><Coordinate point='0 0 0 1 0 0 1 1 0'/></IndexedLineSet>",
      "<PointSet><Coordinate point='0 0 0 1 &#50; 3'/></PointSet>",
  };
  for (const std::string& shape : shapes) {
    SCOPED_TRACE(shape);
    const std::string text = Document("<Shape DEF='s'>" + shape + "</Shape><Shape/>");
    const GonsA fromTree = X3D_ToGonsA(ParseXml(text));
    for (const size_t viewBytes : {size_t{1}, size_t{1} << 20}) {
      ExpectSameModel(X3D_TextToGonsA(text, {}, viewBytes), fromTree);
      const GonsA lean = X3D_TextToGonsA(text, ReadOptions{.normalsRedone = true}, viewBytes);
      ExpectSameModel(Converted(lean), Converted(fromTree));
    }
  }
  EXPECT_TRUE(X3D_TextToGonsA("<nxr/>").empty());
}

TEST(X3dTest, LeanPartsLeaveNormalsOnlyWhereTheConversionRedoesThem) {
  const std::string withNormals =
      "<IndexedFaceSet coordIndex='0 1 2'><Coordinate point='0 0 0 1 0 0 1 1 0'/><Normal vector='0 0 1'/></IndexedFaceSet>";
  const GonsA lean = X3D_TextToGonsA(Document("<Shape>" + withNormals + "</Shape>"), ReadOptions{.normalsRedone = true});
  ASSERT_EQ(lean.size(), 1u);
  EXPECT_TRUE(lean[0].normals.empty());
  EXPECT_EQ(lean[0].faces[0][0].normal, -1);
  // Faces without vertices: the conversion computes nothing, so the file's normals stay.
  const GonsA noVertices = X3D_TextToGonsA(
      Document("<Shape><IndexedFaceSet coordIndex='0 1 2'><Coordinate point=''/><Normal vector='0 0 1'/>"
               "</IndexedFaceSet></Shape>"),
      ReadOptions{.normalsRedone = true});
  ASSERT_EQ(noVertices.size(), 1u);
  EXPECT_EQ(noVertices[0].normals.size(), 1u);
  EXPECT_EQ(noVertices[0].faces[0][0].normal, 0);
}

// coordIndex of random faces (0 to 6 corners, some lists with no -1 at the
// end), as text and as the faces a plain split makes of it.
struct IndexText {
  std::string coordIndex, texCoordIndex;
  std::vector<std::vector<int32_t>> faces;
};

IndexText RandomIndices(size_t faceCount, bool openEnd, uint32_t seed) {
  std::mt19937 rng(seed);
  IndexText out;
  for (size_t f = 0; f < faceCount; ++f) {
    std::vector<int32_t> face;
    const int corners = rng() % 8 == 0 ? static_cast<int>(rng() % 7) : 3;
    for (int c = 0; c < corners; ++c) face.push_back(static_cast<int32_t>(rng() % 5000));
    for (int32_t v : face) out.coordIndex += std::to_string(v) + (rng() % 2 ? " " : ",");
    const bool last = f + 1 == faceCount;
    if (!(last && openEnd && !face.empty())) out.coordIndex += "-1\n";
    out.faces.push_back(face);
  }
  for (size_t i = 0; i < out.faces.size() * 2; ++i) out.texCoordIndex += std::to_string(i % 97) + " ";
  return out;
}

TEST(X3dTest, BigShapeSameOnOneTwoAndEightThreads) {
  std::string points;
  for (int i = 0; i < 5000; ++i) points += std::to_string(i) + " " + std::to_string(i % 7) + ".5 -" + std::to_string(i % 3) + ",";
  for (const bool openEnd : {false, true}) {
    const IndexText indices = RandomIndices(60000, openEnd, openEnd ? 7 : 8);
    const std::string text =
        Document("<Shape><IndexedFaceSet coordIndex='" + indices.coordIndex + "' texCoordIndex='" +
                 indices.texCoordIndex + "'><Coordinate point='" + points +
                 "'/><Normal vector='0 0 1, 0 1 0, 1 0 0'/><TextureCoordinate point='0 0 1 1'/></IndexedFaceSet></Shape>");
    SetWorkerThreads(1);
    const GonsA single = X3D_TextToGonsA(text);
    ASSERT_EQ(single.size(), 1u);
    // The faces as a plain split makes them: the first three take normals,
    // texture indices go by position in coordIndex (the list is shorter).
    const FaceList& faces = single[0].faces;
    ASSERT_EQ(faces.size(), indices.faces.size());
    const std::vector<int32_t> tex = ParseIntList(indices.texCoordIndex, kCommaSeparators);
    size_t position = 0;
    for (size_t f = 0; f < faces.size(); ++f) {
      ASSERT_EQ(faces[f].size(), indices.faces[f].size()) << f;
      for (size_t c = 0; c < faces[f].size(); ++c, ++position)
        ASSERT_EQ(faces[f][c], (CornerIdx{indices.faces[f][c], f < 3 ? static_cast<int32_t>(f) : -1,
                                           position < tex.size() ? tex[position] : -1}));
      ++position;  // the -1
    }
    for (const int threads : {2, 8}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, open end " << openEnd);
      SetWorkerThreads(threads);
      ExpectSameModel(X3D_TextToGonsA(text), single);
      ExpectSameModel(X3D_TextToGonsA(text, ReadOptions{.normalsRedone = true}),
                      X3D_TextToGonsA(text, ReadOptions{.normalsRedone = true}, size_t{1} << 30));
    }
  }
  SetWorkerThreads(0);
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(X3dCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(X3D_FileToGonsA, "m.x3d", [](const std::string& word, int at) {
    return "<?xml version=\"1.0\"?>\n<X3D><Scene><Shape><IndexedFaceSet coordIndex=\"0 1 2 -1 1 2 3 -1 2 1 4 -1\">"
           "<Coordinate point=\"0 0 0, 1 0 0, 0 1 0, " +
           testsupport::NotNumberVertex(word, at, " ") + ", 1.5abc 1 1\"/></IndexedFaceSet></Shape></Scene></X3D>\n";
  });
}

}  // namespace
