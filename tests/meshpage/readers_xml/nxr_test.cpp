// The NXR reader: geometries found below the root, triangles from indices
// counted from 1, normals and texture coordinates by the same numbers, the
// turn of the model, and the file entry.
#include "meshpage/readers_xml/nxr.h"

#include <gtest/gtest.h>

#include <string>

#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/scratch.h"

namespace {

Gons ReadGeometry(const std::string& inner) {
  return NXR_Geometry(ParseXml("<geometry name='g'>" + inner + "</geometry>"));
}

const std::string kCoords = "<coords>0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0</coords>";

TEST(NxrTest, TrianglesFromIndicesCountedFromOne) {
  struct Case {
    const char* indices;
    FaceList faces;
  };
  const CornerIdx none{-1, -1, -1};
  const Case cases[] = {
      // Indices left over are a face of fewer than three corners, which the
      // conversion leaves out and says.
      {"1 2 3 1 3 4 9",
       {{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}, {{0, -1, -1}, {2, -1, -1}, {3, -1, -1}}, {{8, -1, -1}}}},
      {"1 2", {{{0, -1, -1}, {1, -1, -1}}}},
      {"", {}},
      {"0 0 0", {{none, none, none}}},
      {"\t4\n3\r\n2  ", {{{3, -1, -1}, {2, -1, -1}, {1, -1, -1}}}},
      {"-2147483648 5 -3", {{none, {4, -1, -1}, {-4, -1, -1}}}},
  };
  for (const Case& c : cases) {
    Gons part = ReadGeometry(kCoords + "<indices>" + c.indices + "</indices>");
    // The normals computed for a part without any are not what this table is about.
    for (Face& f : part.faces)
      for (CornerIdx& corner : f) corner.normal = -1;
    EXPECT_EQ(part.faces, c.faces) << c.indices;
  }
}

TEST(NxrTest, NormalsAndTextureCoordinatesGoByVertexNumber) {
  const Gons part = ReadGeometry(kCoords + "<normals>0 0 1 0 0 1 0 0 1 0 0 1</normals>"
                                           "<texcoords>0 0 1 0 1 1 0 1</texcoords><indices>1 3 4</indices>");
  EXPECT_EQ(part.normals.size(), 4u);  // kept, not computed
  EXPECT_EQ(part.texCoords.size(), 4u);
  EXPECT_EQ(part.faces, (FaceList{{{0, 0, 0}, {2, 2, 2}, {3, 3, 3}}}));
  EXPECT_EQ(part.GetName(), "g");
  EXPECT_EQ(part.GetColor(), kDefaultPartColor);
  EXPECT_EQ(part.GetTexture(), "");

  // Without normals they are computed; without texture coordinates every
  // corner's texture part is -1.
  const Gons computed = ReadGeometry(kCoords + "<indices>1 2 3</indices>");
  EXPECT_FALSE(computed.normals.empty());
  ASSERT_EQ(computed.faces.size(), 1u);
  for (const CornerIdx& c : computed.faces[0]) {
    EXPECT_GE(c.normal, 0);
    EXPECT_EQ(c.texCoord, -1);
  }
}

TEST(NxrTest, GeometryWithoutCoordsOrNotAGeometry) {
  const Gons bare = ReadGeometry("<indices>1 2 3</indices>");
  EXPECT_TRUE(bare.vertices.empty());
  EXPECT_TRUE(bare.faces.empty());
  EXPECT_EQ(bare.GetName(), "");
  EXPECT_EQ(bare.GetColor(), kDefaultPartColor);
  EXPECT_TRUE(NXR_Geometry(ParseXml("<mesh>" + kCoords + "</mesh>")).vertices.empty());
}

TEST(NxrTest, ModelGeometriesAnywhereBelowTheRoot) {
  const GonsA model = NXR_TreeToGonsA(ParseXml(
      "<?xml version='1.0'?><nxr><group><geometry name='a'>" + kCoords +
      "<geometry name='b'><coords>0 0 5</coords></geometry></geometry></group><geometry name='c'/></nxr>"));
  // The last geometry has no coords, nothing to draw: no part.
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].GetName(), "a");
  EXPECT_EQ(model[1].GetName(), "b");
  // Turned a quarter turn about X, not scaled: (x, y, z) becomes (x, -z, y).
  ASSERT_EQ(model[1].vertices.size(), 1u);
  EXPECT_NEAR(model[1].vertices[0].x, 0, 1e-12);
  EXPECT_NEAR(model[1].vertices[0].y, -5, 1e-12);
  EXPECT_NEAR(model[1].vertices[0].z, 0, 1e-12);

  EXPECT_TRUE(NXR_TreeToGonsA(ParseXml("<NXR><geometry>" + kCoords + "</geometry></NXR>")).empty());
}

TEST(NxrTest, GeometriesWithNothingToDrawGiveNoParts) {
  const std::string empties =
      "<geometry/><geometry name='e'></geometry><geometry name='i'><indices>1 2 3</indices></geometry>"
      "<geometry><coords></coords><indices></indices></geometry>";
  std::string text = "<nxr>" + empties + "<geometry name='t'>" + kCoords + "<indices>1 2 3</indices></geometry>" +
                     "<geometry name='p'>" + kCoords + "</geometry>" + empties + "</nxr>";
  const GonsA model = NXR_TreeToGonsA(ParseXml(text));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].GetName(), "t");
  EXPECT_EQ(model[1].GetName(), "p");  // points alone are something to draw
  GonsA found;
  NXR_FindGeometry(found, ParseXml("<geometry name='x'/>"));
  EXPECT_TRUE(found.empty());

  testsupport::Scratch scratch;
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "<geometry/>\n";
  scratch.Write("m.nxr", "<?xml version='1.0'?><nxr>" + many + "<geometry name='t'>" + kCoords +
                             "<indices>1 2 3</indices></geometry>" + many + empties + "</nxr>");
  const GonsA read = testsupport::ReadFile(NXR_ToGonsA, scratch.Join("m.nxr"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].GetName(), "t");
}

TEST(NxrTest, FindGeometryIncludesTheElementItself) {
  GonsA model;
  NXR_FindGeometry(model, ParseXml("<geometry name='a'>" + kCoords + "<x><geometry name='b'>" + kCoords +
                                   "</geometry></x></geometry>"));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].GetName(), "a");
  EXPECT_EQ(model[1].GetName(), "b");
}

TEST(NxrTest, FileEntry) {
  testsupport::Scratch scratch;
  scratch.Write("m.nxr", "<?xml version='1.0'?>\n<nxr>\n <geometry name='tri'>\n  <coords>0 0 0 1 0 0 0 1 0</coords>\n"
                         "  <indices>1 2 3</indices>\n </geometry>\n</nxr>\n");
  const GonsA model = testsupport::ReadFile(NXR_ToGonsA, scratch.Join("m.nxr"));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model.GetName(), scratch.Join("m.nxr"));
  EXPECT_EQ(model[0].faces.size(), 1u);

  scratch.Write("upper.nxr", "<NXR><geometry/></NXR>");
  const GonsA upper = testsupport::ReadFile(NXR_ToGonsA, scratch.Join("upper.nxr"));
  EXPECT_TRUE(upper.empty());
  EXPECT_EQ(upper.GetName(), "");
  EXPECT_FALSE(upper.IsModified());

  scratch.Write("commented.nxr", "<?xml version='1.0'?>\n<nxr><geometry><coords>0 0 0 1 0 0 0 1 0</coords>"
                                 "<indices>1 2 3</indices></geometry></nxr>\n<!-- exported -->\n");
  EXPECT_EQ(testsupport::ReadFile(NXR_ToGonsA, scratch.Join("commented.nxr")).size(), 1u);
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(NxrCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(NXR_ToGonsA, "m.nxr", [](const std::string& word, int at) {
    return "<?xml version=\"1.0\"?>\n<nxr><geometry name=\"g\"><coords>0 0 0 1 0 0 0 1 0 " +
           testsupport::NotNumberVertex(word, at, " ") +
           " 1.5abc 1 1</coords><indices>1 2 3 2 3 4 3 2 5</indices></geometry></nxr>\n";
  });
}

}  // namespace
