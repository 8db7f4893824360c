// COLLADA meshes: sources and strides, corner tuples and their width, face
// counts, the shared lists and what each part takes of them, what goes to the
// error stream, the dumps, and counts that promise more than "p" holds.
#include "meshpage/readers_xml/collada_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/readers_xml/collada_fixtures.h"

namespace {

using collada_test::Input;
using collada_test::Source;
using collada_test::VertexIndices;
using collada_test::Vertices;

// Parses a single primitive element and reads its faces. The default inputs stand for a vertices
// element with no inputs, so normals come only from the primitive's own inputs.
FaceList Faces(const std::string& primitive, const DAE_VertexInputs& inputs = DAE_VertexInputs()) {
  return DAE_ReadPrimitives(ParseXml(primitive), inputs);
}

// Gives the inputs of a vertices element whose POSITION names "pos", plus the extra inputs given.
DAE_VertexInputs WithVertices(const std::string& more) { return DAE_ReadVertices(ParseXml(Vertices("pos", more))); }

// A corner holds the vertex, normal and texture-coordinate indices. p is cut into tuples one wider
// than the largest input offset, and each field takes the number at its input's offset, or -1
// without that input. For example, offsets 0, 1, 2 over "0 0 0 1 1 1 2 2 2" give three tuples of
// three.
TEST(ColladaMeshTest, CornersFromTheTuples) {
  struct Case {
    const char* what;
    std::string primitive;
    DAE_VertexInputs inputs;
    std::vector<Face> faces;
  };
  // No vertices-element inputs, so a corner's normal comes only from a NORMAL input of the
  // primitive.
  const DAE_VertexInputs none;
  // The vertices element here has a NORMAL input, so a primitive without one takes each corner's
  // normal index from its vertex index.
  const DAE_VertexInputs withNormal = WithVertices("<input semantic='NORMAL' source='#n'/>");
  // Worked cases. VERTEX and NORMAL both at offset 0 give tuples of one number that fill both
  // fields: "4 5 6" gives {4,4,-1}. A COLOR at offset 3, or TEXBINORMAL at 4, widens the tuple
  // without being stored. "0 0 1 1 2" in tuples of two leaves the last corner as {2,-1,-1}. Of two
  // TEXCOORD inputs, the one at offset 2 wins, giving 6.
  const Case cases[] = {
      {"three inputs at offsets 0, 1, 2",
       "<triangles count='1'>" + Input("VERTEX", 0) + Input("NORMAL", 1) + Input("TEXCOORD", 2) +
           "<p>0 0 0 1 1 1 2 2 2</p></triangles>",
       none,
       {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}},
      {"vertex and normal share offset 0",
       "<triangles count='1'>" + Input("VERTEX", 0) + Input("NORMAL", 0) + "<p>4 5 6</p></triangles>",
       none,
       {{{4, 4, -1}, {5, 5, -1}, {6, 6, -1}}}},
      {"no NORMAL input, but the vertices element has one: its index is the vertex's",
       "<triangles count='1'>" + Input("VERTEX", 0) + Input("TEXCOORD", 1) + "<p>4 7 5 8 6 9</p></triangles>",
       withNormal,
       {{{4, 4, 7}, {5, 5, 8}, {6, 6, 9}}}},
      {"normal and texture coordinate share offset 1: two numbers per corner (mended)",
       "<triangles count='1'>" + Input("VERTEX", 0) + Input("NORMAL", 1) + Input("TEXCOORD", 1) +
           "<p>0 5 1 6 2 7</p></triangles>",
       none,
       {{{0, 5, 5}, {1, 6, 6}, {2, 7, 7}}}},
      {"a COLOR input at offset 3 widens the tuple to four (mended)",
       "<triangles count='1'>" + Input("VERTEX", 0) + Input("NORMAL", 1) + Input("TEXCOORD", 2) + Input("COLOR", 3) +
           "<p>0 10 20 30 1 11 21 31 2 12 22 32</p></triangles>",
       none,
       {{{0, 10, 20}, {1, 11, 21}, {2, 12, 22}}}},
      {"the widest input decides whatever its semantic or order (mended)",
       "<polylist count='1'>" + Input("TEXCOORD", 1) + Input("VERTEX", 0) + Input("COLOR", 2) +
           Input("TEXBINORMAL", 4) + "<vcount>3</vcount><p>0 9 9 9 9 1 9 9 9 9 2 8 9 9 9</p></polylist>",
       none,
       {{{0, -1, 9}, {1, -1, 9}, {2, -1, 8}}}},
      {"a short last tuple: missing numbers are -1",
       "<triangles count='1'>" + Input("VERTEX", 0) + Input("NORMAL", 1) + "<p>0 0 1 1 2</p></triangles>",
       none,
       {{{0, 0, -1}, {1, 1, -1}, {2, -1, -1}}}},
      {"offset written as text without digits reads 0",
       "<triangles count='1'><input semantic='VERTEX' offset='x'/><input semantic='NORMAL'/><p>3 4 5</p></triangles>",
       none,
       {{{3, 3, -1}, {4, 4, -1}, {5, 5, -1}}}},
      {"the later of two texture-coordinate inputs",
       "<triangles count='1'>" + Input("VERTEX", 0) + Input("TEXCOORD", 1) + Input("TEXCOORD", 2) +
           "<p>0 5 6 1 5 6 2 5 6</p></triangles>",
       none,
       {{{0, -1, 6}, {1, -1, 6}, {2, -1, 6}}}},
  };
  // FaceList is built from the case's vector of faces so the two compare as the reader's type.
  for (const Case& c : cases) EXPECT_EQ(Faces(c.primitive, c.inputs), FaceList(c.faces)) << c.what;
}

// A polylist's faces take as many tuples as each vcount entry says. Triangles take three tuples
// per face, up to count, unless a vcount is given. Worked: vcount "4 5" over 7 tuples gives faces
// of 4, then the 3 that are left.
TEST(ColladaMeshTest, FaceCounts) {
  struct Case {
    const char* what;
    std::string primitive;
    std::vector<std::vector<int32_t>> faces;
  };
  // A lone VERTEX input at offset 0 makes each number in p one corner, so the expected faces list
  // p's numbers directly.
  const std::string v = Input("VERTEX", 0);
  // No faces come from a primitive missing its count, its vcount, its p or its VERTEX input, nor
  // from one with a negative VERTEX offset or of another kind. Of two p elements the later one is
  // read.
  const Case cases[] = {
      // Faces of fewer than three corners reach the model: the conversion
      // leaves them out and says how many.
      {"a two-corner face is kept, its tuples consumed",
       "<polylist count='3'>" + v + "<vcount>3 2 3</vcount><p>0 1 2 3 4 5 6 7</p></polylist>",
       {{0, 1, 2}, {3, 4}, {5, 6, 7}}},
      {"a vcount beyond the tuples cuts the last face, kept with 3 corners",
       "<polylist count='2'>" + v + "<vcount>4 5</vcount><p>0 1 2 3 4 5 6</p></polylist>",
       {{0, 1, 2, 3}, {4, 5, 6}}},
      {"cut below 3 corners: kept as it is",
       "<polylist count='2'>" + v + "<vcount>4 5</vcount><p>0 1 2 3 4 5</p></polylist>",
       {{0, 1, 2, 3}, {4, 5}}},
      {"-1 takes every tuple left",
       "<polylist count='2'>" + v + "<vcount>3 -1 3</vcount><p>0 1 2 3 4 5 6 7</p></polylist>",
       {{0, 1, 2}, {3, 4, 5, 6, 7}}},
      {"a vcount of 0 takes nothing",
       "<polylist>" + v + "<vcount>0 3</vcount><p>0 1 2</p></polylist>",
       {{}, {0, 1, 2}}},
      {"triangles by count",
       "<triangles count='2'>" + v + "<p>0 1 2 3 4 5 6 7</p></triangles>",
       {{0, 1, 2}, {3, 4, 5}}},
      {"triangles whose count promises more than p holds: the last cut short",
       "<triangles count='5'>" + v + "<p>0 1 2 3 4 5 6 7</p></triangles>",
       {{0, 1, 2}, {3, 4, 5}, {6, 7}}},
      {"triangles with a vcount use it",
       "<triangles count='1'>" + v + "<vcount>4</vcount><p>0 1 2 3</p></triangles>",
       {{0, 1, 2, 3}}},
      {"triangles without count", "<triangles>" + v + "<p>0 1 2</p></triangles>", {}},
      {"polylist without vcount", "<polylist count='1'>" + v + "<p>0 1 2</p></polylist>", {}},
      {"no p", "<triangles count='1'>" + v + "</triangles>", {}},
      {"no VERTEX input", "<triangles count='1'>" + Input("NORMAL", 0) + "<p>0 1 2</p></triangles>", {}},
      {"a negative VERTEX offset", "<triangles count='1'>" + Input("VERTEX", -1) + "<p>0 1 2</p></triangles>", {}},
      {"the later p", "<triangles count='1'>" + v + "<p>0 1 2</p><p>7 8 9</p></triangles>", {{7, 8, 9}}},
      {"another primitive", "<lines count='1'>" + v + "<p>0 1 2</p></lines>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(VertexIndices(Faces(c.primitive)), c.faces) << c.what;
  // DAE_ReadPolylist reads only polylist elements, so a triangles element gives no faces.
  // DAE_ReadTriangles reads the same element into one face.
  EXPECT_TRUE(DAE_ReadPolylist(ParseXml("<triangles count='1'>" + v + "<p>0 1 2</p></triangles>"), {}).empty());
  EXPECT_EQ(DAE_ReadTriangles(ParseXml("<triangles count='1'>" + v + "<p>0 1 2</p></triangles>"), {}).size(), 1u);
}

TEST(ColladaMeshTest, CountsNeverSizeBeyondP) {
  // Mended: "count" and vcount entries size nothing beyond the tuples in p.
  const std::string v = Input("VERTEX", 0);
  // With count 2147483647 and 7 tuples, the vcount derived for triangles holds only as many
  // entries as the tuples can start (3, 3, 1), not one per promised face.
  const DAE_PrimitiveData d =
      DAE_ReadPrimitiveData(ParseXml("<triangles count='2147483647'>" + v + "<p>0 1 2 3 4 5 6</p></triangles>"));
  EXPECT_EQ(d.vcount.size(), 3u);  // 7 tuples fill at most 3 faces
  // The first huge vcount entry takes all 4 tuples. The second entry finds none left and makes no
  // face at all, not an empty one.
  EXPECT_EQ(VertexIndices(
                Faces("<polylist count='2'>" + v + "<vcount>2147483647 2147483647</vcount><p>0 1 2 3</p></polylist>")),
            (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}}));
  // A huge offset makes one tuple of the whole list, and no overflow: a face
  // of one corner (the conversion leaves it out and says so).
  EXPECT_EQ(VertexIndices(Faces("<triangles count='9'>" + Input("VERTEX", 0) + Input("COLOR", 2147483647) +
                                "<p>0 1 2</p></triangles>")),
            (std::vector<std::vector<int32_t>>{{0}}));
}

// The count is read from the digits after leading spaces, so " 12abc" gives 12. TEXCOORD is
// absent, so its offset is -1, and maxOffset counts the COLOR input at 3. vcount and p split on
// spaces, tabs and line breaks alike.
TEST(ColladaMeshTest, PrimitiveData) {
  const DAE_PrimitiveData d = DAE_ReadPrimitiveData(
      ParseXml("<polylist count=' 12abc' material='m'>" + Input("VERTEX", 0) + Input("NORMAL", 2) + Input("COLOR", 3) +
               "<vcount>3\n4\t5</vcount><p>\r\n1 2 3 </p></polylist>"));
  EXPECT_EQ(d.count, 12);
  EXPECT_EQ(d.vertexOffset, 0);
  EXPECT_EQ(d.normalOffset, 2);
  EXPECT_EQ(d.texCoordOffset, -1);
  EXPECT_EQ(d.maxOffset, 3);
  EXPECT_EQ(d.vcount, (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(d.p, (std::vector<int32_t>{1, 2, 3}));
  // This lines element with count='1' and no inputs or p reads a count of 0.
  EXPECT_EQ(DAE_ReadPrimitiveData(ParseXml("<lines count='1'/>")).count, 0);
}

// points3 fills only for stride 3 and points2 only for stride 2. DAE_ReadSource2 takes the first
// two numbers of every whole point for any stride of 2 or more. A trailing partial point is
// dropped, so "1 2 3 4 5 6 7" at stride 3 gives two points.
TEST(ColladaMeshTest, SourcesAndStrides) {
  struct Case {
    const char* what;
    std::string xml;
    int32_t stride;
    size_t points3;
    size_t points2;
    std::vector<Vec2d> pairs;  // DAE_ReadSource2: S and T of each whole point
  };
  // Without an accessor, or without its stride attribute, the stride is 1. A stride above 32 bits
  // reads as 2147483647. The count attributes are not trusted: seven numbers at stride 3 still
  // give two points despite count='300'.
  const Case cases[] = {
      {"stride 3", Source("a", "1 2 3 4 5 6 7", 3), 3, 2, 0, {{1, 2}, {4, 5}}},
      {"stride 2", Source("a", "1 2 3 4 5", 2), 2, 0, 2, {{1, 2}, {3, 4}}},
      {"stride 4: S and T only (mended)", Source("a", "1 2 3 4 5 6 7 8", 4), 4, 0, 0, {{1, 2}, {5, 6}}},
      {"no accessor", "<source id='a'><float_array>1 2 3</float_array></source>", 1, 0, 0, {}},
      {"accessor without stride",
       "<source id='a'><float_array>1 2 3</float_array><technique_common><accessor/></technique_common></source>", 1, 0,
       0, {}},
      {"int_array is no float_array",
       "<source id='a'><int_array>1 2 3</int_array><technique_common><accessor "
       "stride='3'/></technique_common></source>",
       3, 0, 0, {}},
      // Strides and counts that do not fit: what the numbers allow, nothing sized by them.
      {"stride 0", Source("a", "1 2 3 4", 0), 0, 0, 0, {}},
      {"stride 1", Source("a", "1 2 3 4", 1), 1, 0, 0, {}},
      {"a negative stride", Source("a", "1 2 3 4", -3), -3, 0, 0, {}},
      {"a stride longer than the array", Source("a", "1 2 3 4", 5), 5, 0, 0, {}},
      {"the largest stride", Source("a", "1 2 3 4", 2147483647), 2147483647, 0, 0, {}},
      {"a stride past 32 bits", "<source id='a'><float_array>1 2 3 4</float_array><technique_common><accessor "
       "stride='99999999999'/></technique_common></source>", 2147483647, 0, 0, {}},
      {"an array shorter than its count", "<source id='a'><float_array count='900'>1 2 3 4 5 6 7</float_array>"
       "<technique_common><accessor count='300' stride='3'/></technique_common></source>", 3, 2, 0, {{1, 2}, {4, 5}}},
  };
  for (const Case& c : cases) {
    const Xml_E source = ParseXml(c.xml);
    EXPECT_EQ(DAE_AccessorStride(source), c.stride) << c.what;
    const DAE_Source s = DAE_ReadSource(source);
    EXPECT_EQ(s.Id(), "a") << c.what;
    EXPECT_EQ(s.points3.size(), c.points3) << c.what;
    EXPECT_EQ(s.points2.size(), c.points2) << c.what;
    EXPECT_EQ(DAE_ReadSource3(source).points.size(), c.points3) << c.what;
    EXPECT_EQ(DAE_ReadSource2(source).points, c.pairs) << c.what;
    EXPECT_EQ(DAE_ReadSource2(source).Id(), "a") << c.what;
  }
  // The second point of a stride-3 source is its numbers 4, 5, 6.
  EXPECT_EQ(DAE_ReadSource3(ParseXml(Source("a", "1 2 3 4 5 6", 3))).points[1], Vec3d(4, 5, 6));
  // Elements other than source are not read as one: even with an id, the result's Id is empty.
  EXPECT_EQ(DAE_ReadSource(ParseXml("<other id='a'/>")).Id(), "");
  EXPECT_EQ(DAE_ReadSource2(ParseXml("<other id='a'/>")).Id(), "");
}

// A vertices element's position, normal and texCoord fields hold 0 when that input is present and
// -1 when it is not. positionSource is the POSITION source without its leading '#'.
TEST(ColladaMeshTest, VertexInputs) {
  const DAE_VertexInputs all = DAE_ReadVertices(
      ParseXml("<vertices id='v'><input semantic='POSITION' source='#p'/><input semantic='NORMAL' source='#n'/>"
               "<input semantic='TEXCOORD' source='#t'/></vertices>"));
  EXPECT_EQ(all.position, 0);
  EXPECT_EQ(all.normal, 0);
  EXPECT_EQ(all.texCoord, 0);
  EXPECT_EQ(all.positionSource, "p");
  const DAE_VertexInputs bare = DAE_ReadVertices(ParseXml("<vertices><input semantic='POSITION'/></vertices>"));
  EXPECT_EQ(bare.position, 0);
  EXPECT_EQ(bare.normal, -1);
  EXPECT_EQ(bare.positionSource, "");
  // A mesh element is not read as a vertices element, so its NORMAL input leaves normal at -1.
  EXPECT_EQ(DAE_ReadVertices(ParseXml("<mesh><input semantic='NORMAL'/></mesh>")).normal, -1);
}

// Four corners of a unit square in the z = 0 plane, followed by four distinct normals. Parts that
// use only some of them show which ones they took.
const char kPositions[] = "0 0 0 1 0 0 1 1 0 0 1 0";
const char kNormals[] = "0 0 1 0 0 -1 1 0 0 0 1 0";

// Builds one triangle whose tuples have two numbers, vertex then normal, with the given material
// as the part's name.
std::string Triangle(const std::string& material, const std::string& p) {
  return "<triangles count='1' material='" + material + "'>" + Input("VERTEX", 0) + Input("NORMAL", 1) + "<p>" + p +
         "</p></triangles>";
}

// Wraps the children in a mesh element and reads its parts.
GonsA Mesh(const std::string& inner) { return DAE_ReadMesh(ParseXml("<mesh>" + inner + "</mesh>")); }

TEST(ColladaMeshTest, SharedLists) {
  struct Case {
    const char* what;
    std::string sources;
    size_t vertices;
    Vec3d firstNormal;
    size_t texCoords;
  };
  const std::string pos = Source("pos", kPositions, 3);
  const std::string nor = Source("nor", kNormals, 3);
  const std::string tangents = Source("tan", "7 7 7 8 8 8 9 9 9 6 6 6", 3);
  const std::string uv = Source("uv", "0 0 1 0 1 1 0 1", 2);
  // The TEXCOORD input here names "x", which matches no source. The single stride-2 source is
  // used, but two of them give no texture coordinates. Normals come from the second stride-3
  // source, so a tangent source before them becomes the normals (7, 7, 7). A stride-4 source is
  // passed over.
  const Case cases[] = {
      {"positions, normals, texture coordinates", pos + nor + uv, 3, {0, 0, 1}, 3},
      {"normals listed first", nor + pos + uv, 3, {0, 0, 1}, 3},
      {"two texture-coordinate sets, the input naming neither, give none",
       pos + nor + uv + Source("uv2", "0 0 1 1 1 0 0 1", 2), 3, {0, 0, 1}, 0},
      {"a third source before the normals: the first two only", pos + tangents + nor, 3, {7, 7, 7}, 0},
      {"a source of stride 4 is skipped", pos + Source("col", "1 1 1 1", 4) + nor, 3, {0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    const GonsA model = Mesh(c.sources + Vertices("pos") + "<triangles count='1'>" + Input("VERTEX", 0) +
                             Input("NORMAL", 1) + Input("TEXCOORD", 2) + "<p>0 0 0 1 0 1 2 0 2</p></triangles>");
    ASSERT_EQ(model.size(), 1u) << c.what;
    EXPECT_EQ(model[0].vertices.size(), c.vertices) << c.what;
    ASSERT_FALSE(model[0].normals.empty()) << c.what;
    EXPECT_EQ(model[0].normals[0], c.firstNormal) << c.what;
    EXPECT_EQ(model[0].texCoords.size(), c.texCoords) << c.what;
  }

  // No source matches the position source: no positions, the faces stay.
  const GonsA lost =
      Mesh(Source("a", kPositions, 3) + Source("b", kNormals, 3) + Vertices("c") + Triangle("m", "0 0 1 0 2 0"));
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_TRUE(lost[0].vertices.empty());
  EXPECT_EQ(lost[0].normals[0], Vec3d(0, 0, 1));  // the second source's points
  EXPECT_EQ(VertexIndices(lost[0].faces), (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
}

// A triangle over vertices 0, 1, 2 with normal 0; with a TEXCOORD input
// naming the source (none for an empty name) whose texture coordinates are
// 0, 1, 2. The name "-" gives an input without a source.
std::string TexTriangle(const std::string& texCoords) {
  // An empty name gives a triangle without any TEXCOORD input. "-" gives an input with no source
  // attribute. Any other name gives an input naming that source, at offset 2.
  if (texCoords.empty()) return Triangle("m", "0 0 1 0 2 0");
  const std::string input =
      texCoords == "-" ? "<input semantic='TEXCOORD' offset='2'/>" : Input("TEXCOORD", 2, texCoords);
  return "<triangles count='1' material='m'>" + Input("VERTEX", 0) + Input("NORMAL", 1) + input +
         "<p>0 0 0 1 0 1 2 0 2</p></triangles>";
}

// Texture coordinates come from the source the TEXCOORD input names, of any
// stride of 2 or more (S and T of each point); positions and normals stay
// those of the first two three-component sources that are not texture
// coordinates.
TEST(ColladaMeshTest, TexCoordsFromTheSourceTheInputNames) {
  struct Case {
    const char* what;
    std::string sources;
    std::string texCoords;      // the primitive's TEXCOORD input names it
    std::string verticesMore;   // more inputs of the vertices element
    std::vector<Vec2d> expected;
  };
  const std::string pos = Source("pos", kPositions, 3);
  const std::string nor = Source("nor", kNormals, 3);
  const std::string uv3 = Source("uv3", "0.1 0.2 9 0.3 0.4 9 0.5 0.6 9", 3);
  const std::string uv4 = Source("uv4", "0.1 0.2 9 8 0.3 0.4 9 8 0.5 0.6 9 8", 4);
  const std::string uvA = Source("uvA", "1 2 3 4 5 6", 2);
  const std::string uvB = Source("uvB", "7 8 9 10 11 12", 2);
  const std::vector<Vec2d> st = {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}};
  const std::vector<Vec2d> a = {{1, 2}, {3, 4}, {5, 6}};
  const std::vector<Vec2d> b = {{7, 8}, {9, 10}, {11, 12}};
  const std::string vertexTex = "<input semantic='TEXCOORD' source='#";
  // A stride-3 or stride-4 source gives S and T and drops the rest, so (0.1, 0.2, 9) gives (0.1,
  // 0.2). A texture source of stride 3 never becomes the positions or normals, wherever it stands.
  // The primitive's own input outranks the vertices element's. A name of no source, or of a source
  // whose stride is below 2 or too large for the array, falls back to the only stride-2 source, or
  // to none when there are two.
  const Case cases[] = {
      {"a stride-3 source gives S and T (mended)", pos + nor + uv3, "uv3", "", st},
      {"a stride-4 source gives S and T (mended)", pos + nor + uv4, "uv4", "", st},
      {"two stride-2 sets: the one the input names (mended)", pos + nor + uvA + uvB, "uvB", "", b},
      {"two stride-2 sets, the first named", pos + nor + uvA + uvB, "uvA", "", a},
      {"a stride-3 texture source before the normals is no normals (mended)", pos + uv3 + nor, "uv3", "", st},
      {"a stride-3 texture source before the positions (mended)", uv3 + pos + nor, "uv3", "", st},
      {"the vertices element's TEXCOORD input, the primitive having none", pos + nor + uv3, "",
       vertexTex + "uv3'/>", st},
      {"the primitive's own input before the vertices element's", pos + nor + uvA + uvB, "uvB",
       vertexTex + "uvA'/>", b},
      {"a name of no source: the only stride-2 source, as before", pos + nor + uvA, "nowhere", "", a},
      {"a name of no source among two stride-2 sets: none", pos + nor + uvA + uvB, "nowhere", "", {}},
      {"no name, and sources without id: the only stride-2 source, and the normals as before",
       pos + "<source><float_array>0 0 1</float_array><technique_common><accessor stride='3'/></technique_common>"
             "</source><source><float_array>8 8 8 8</float_array><technique_common><accessor stride='4'/>"
             "</technique_common></source>" + uvA,
       "-", "", a},
      {"a named source of stride 1: the only stride-2 source", pos + nor + Source("one", "1 2 3", 1) + uvA, "one",
       "", a},
      {"a named source of stride 0", pos + nor + Source("bad", "1 2 3 4 5 6", 0), "bad", "", {}},
      {"a named source of a negative stride", pos + nor + Source("bad", "1 2 3 4 5 6", -3), "bad", "", {}},
      {"a named source of the largest stride", pos + nor + Source("bad", "1 2 3 4 5 6", 2147483647), "bad", "", {}},
      // Corners 1 and 2 name points past the array: they stay outside the part's list.
      {"a named source shorter than its corners ask", pos + nor + Source("short", "0.1 0.2 9 0.3", 3), "short", "",
       {{0.1, 0.2}}},
  };
  for (const Case& c : cases) {
    // A fresh catcher per case clears the log, so each case sees only its own mesh's dump.
    collada_test::CaughtDumps dumps;
    const GonsA model = Mesh(c.sources + Vertices("pos", c.verticesMore) + TexTriangle(c.texCoords));
    ASSERT_EQ(model.size(), 1u) << c.what;
    EXPECT_EQ(model[0].texCoords, c.expected) << c.what;
    // The part holds only the three positions and the one normal its corners use, not all four of
    // the shared lists.
    EXPECT_EQ(model[0].vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})) << c.what;
    EXPECT_EQ(model[0].normals, (std::vector<Vec3d>{{0, 0, 1}})) << c.what;
    // In the short-source case only point 0 exists. Corners 1 and 2 lie past the list and both get
    // index 1, the list's size, which is why the third expected index is then 1.
    std::vector<int32_t> texIndices;
    for (const CornerIdx& corner : model[0].faces[0]) texIndices.push_back(corner.texCoord);
    // Without texture coordinates the indices stay for Pack to drop.
    const std::vector<int32_t> indices = {0, 1, c.expected.size() == 1 ? 1 : 2};
    EXPECT_EQ(texIndices, indices) << c.what;
    // The mesh's dump holds the same texture coordinates.
    ASSERT_EQ(dumps.dumps().size(), 1u) << c.what;
    EXPECT_EQ(dumps.dumps()[0].model[0].texCoords, c.expected) << c.what;
  }
}

// Parts of one mesh whose TEXCOORD inputs name different sources get each
// the coordinates of their own; parts naming the same one share it as parts
// share the positions.
TEST(ColladaMeshTest, PartsNamingDifferentTexCoordSourcesGetEachTheirOwn) {
  collada_test::CaughtDumps dumps;
  // Tuples of two numbers, vertex then texture coordinate, with the TEXCOORD input naming the
  // given source.
  auto triangle = [](const std::string& material, const std::string& texCoords, const std::string& p) {
    return "<triangles count='1' material='" + material + "'>" + Input("VERTEX", 0) + Input("TEXCOORD", 1, texCoords) +
           "<p>" + p + "</p></triangles>";
  };
  // Part a reads uvA in the order 2, 1, 0, so it holds (5,6), (3,4), (1,2) renumbered 0, 1, 2.
  // Part b takes S and T from the stride-3 uv3, and positions 1 to 3. Part c reads uvA in order.
  // Part d has no TEXCOORD input and gets no coordinates.
  const GonsA model = Mesh(Source("pos", kPositions, 3) + Source("uvA", "1 2 3 4 5 6", 2) +
                           Source("uv3", "0.1 0.2 9 0.3 0.4 9 0.5 0.6 9", 3) + Vertices("pos") +
                           triangle("a", "uvA", "0 2 1 1 2 0") + triangle("b", "uv3", "1 0 2 1 3 2") +
                           triangle("c", "uvA", "0 0 1 1 2 2") + Triangle("d", "0 0 1 0 2 0"));
  ASSERT_EQ(model.size(), 4u);
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{5, 6}, {3, 4}, {1, 2}}));
  EXPECT_EQ(model[0].faces, (FaceList{{{0, -1, 0}, {1, -1, 1}, {2, -1, 2}}}));
  EXPECT_EQ(model[1].texCoords, (std::vector<Vec2d>{{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}}));
  EXPECT_EQ(model[1].vertices, (std::vector<Vec3d>{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(model[2].texCoords, (std::vector<Vec2d>{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_TRUE(model[3].texCoords.empty());
  EXPECT_EQ(model[3].faces, (FaceList{{{0, 0, -1}, {1, 0, -1}, {2, 0, -1}}}));
  // All four parts are dumped together once, and each part's coordinates there match the returned
  // part.
  ASSERT_EQ(dumps.dumps().size(), 1u);
  for (size_t k = 0; k < model.size(); ++k) EXPECT_EQ(dumps.dumps()[0].model[k].texCoords, model[k].texCoords) << k;
}

TEST(ColladaMeshTest, PartsTakeWhatTheirFacesUse) {
  // Mended: two polylists over one shared list; each part holds only its own
  // values, in order of first use, renumbered.
  collada_test::CaughtDumps dumps;
  // Part a uses vertices 2, 1, 0 and normal 3, so it holds (1,1,0), (1,0,0), (0,0,0) and (0,1,0).
  // Part b uses vertices 3, 2, 3, so it keeps two positions and its corners read 0, 1, 0. Each
  // part is named after its material attribute.
  const GonsA model = Mesh(Source("pos", kPositions, 3) + Source("nor", kNormals, 3) + Vertices("pos") +
                           Triangle("a", "2 3 1 3 0 3") + "<polylist material='b'>" + Input("VERTEX", 0) +
                           Input("NORMAL", 1) + "<vcount>3</vcount><p>3 0 2 0 3 0</p></polylist>");
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].GetName(), "a");
  EXPECT_EQ(model[1].GetName(), "b");
  EXPECT_EQ(model[0].GetColor(), kDefaultPartColor);
  EXPECT_EQ(model[0].vertices, (std::vector<Vec3d>{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(model[0].normals, (std::vector<Vec3d>{{0, 1, 0}}));
  EXPECT_EQ(model[0].faces, (FaceList{{{0, 0, -1}, {1, 0, -1}, {2, 0, -1}}}));
  EXPECT_EQ(model[1].vertices, (std::vector<Vec3d>{{0, 1, 0}, {1, 1, 0}}));
  EXPECT_EQ(model[1].normals, (std::vector<Vec3d>{{0, 0, 1}}));
  EXPECT_EQ(model[1].faces, (FaceList{{{0, 0, -1}, {1, 0, -1}, {0, 0, -1}}}));
  // The mesh model is dumped once, as a model of two parts.
  ASSERT_EQ(dumps.dumps().size(), 1u);
  EXPECT_EQ(dumps.dumps()[0].model.size(), 2u);
  // Only the dump file name after its first four characters is compared, with the counter started
  // at 0 by CaughtDumps.
  EXPECT_EQ(dumps.Names()[0].substr(4), "_0000.2.qmo");
}

// The parts as they come out of Pack after the reader: the same as parts that
// hold the mesh's whole lists, whatever the indices (outside the lists,
// negative, into empty lists), for random meshes.
TEST(ColladaMeshTest, PartsPackLikeWholeListParts) {
  // A fixed seed makes the 300 random meshes the same on every run, so a failure can be repeated.
  std::mt19937 random(25);
  auto number = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  collada_test::CaughtDumps dumps;
  for (int round = 0; round < 300; ++round) {
    const int positions = number(0, 6), normals = number(0, 4), texCoords = number(0, 5);
    auto numbers = [&](int count) {
      std::string s;
      // Few values, so that they repeat; -0 equals 0.
      static const char* const values[] = {"0", "-0", "0.5", "-1", "2"};
      for (int i = 0; i < count; ++i) s += std::string(values[number(0, 4)]) + " ";
      return s;
    };
    // Two texture sources of strides 2 to 4; each primitive names one.
    const int strides[] = {number(2, 4), number(2, 4)};
    // uv0 may get one extra number, leaving a partial trailing point, and uv1's length is chosen
    // apart from the texture count. Primitives therefore index lists of unequal and sometimes
    // empty size.
    std::string mesh = Source("pos", numbers(positions * 3), 3) + Source("nor", numbers(normals * 3), 3) +
                       Source("uv0", numbers(texCoords * strides[0] + number(0, 1)), strides[0]) +
                       Source("uv1", numbers(number(0, 5) * strides[1]), strides[1]) + Vertices("pos");
    std::vector<std::string> primitives;
    std::vector<int> named;
    const int parts = number(1, 4);
    for (int k = 0; k < parts; ++k) {
      named.push_back(number(0, 1));
      const int faces = number(1, 5);
      std::string vcount, p;
      for (int f = 0; f < faces; ++f) {
        const int corners = number(3, 5);
        vcount += std::to_string(corners) + " ";
        // Three numbers per corner, for the vertex, normal and texture offsets 0, 1, 2. Each is
        // drawn from -1 to 7, so indices can be negative or fall past any list.
        for (int c = 0; c < 3 * corners; ++c) p += std::to_string(number(-1, 7)) + " ";
      }
      primitives.push_back("<polylist material='m" + std::to_string(k) + "'>" + Input("VERTEX", 0) +
                           Input("NORMAL", 1) + Input("TEXCOORD", 2, "uv" + std::to_string(named.back())) +
                           "<vcount>" + vcount + "</vcount><p>" + p + "</p></polylist>");
      mesh += primitives.back();
    }
    const Xml_E meshElement = ParseXml("<mesh>" + mesh + "</mesh>");
    GonsA model = DAE_ReadMesh(meshElement);
    ASSERT_EQ(model.size(), static_cast<size_t>(parts));
    // Inputs with POSITION only, so whole.faces carries the primitive's own normal indices, as the
    // reader's parts do.
    const DAE_VertexInputs inputs = DAE_ReadVertices(ParseXml(Vertices("pos")));
    for (int k = 0; k < parts; ++k) {
      Gons whole;
      // The mesh's children come in the order they were written: pos, nor, uv0, uv1. The part's
      // named source is then child 2 or 3.
      whole.vertices = DAE_ReadSource3(meshElement.Children()[0]).points;
      whole.normals = DAE_ReadSource3(meshElement.Children()[1]).points;
      whole.texCoords = DAE_ReadSource2(meshElement.Children()[2 + static_cast<size_t>(named[k])]).points;
      whole.faces = DAE_ReadPolylist(ParseXml(primitives[k]), inputs);
      // A copy is taken because Pack changes the part it is given.
      Gons own = model[k];
      Pack(whole);
      Pack(own);
      // On a failure the whole mesh text is printed, so the random case can be rebuilt.
      SCOPED_TRACE(mesh);
      EXPECT_EQ(own.vertices, whole.vertices);
      EXPECT_EQ(own.normals, whole.normals);
      EXPECT_EQ(own.texCoords, whole.texCoords);
      EXPECT_EQ(own.faces, whole.faces);
    }
  }
}

TEST(ColladaMeshTest, MeshChildrenItDoesNotRead) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // The lines primitive and the extra child are not read. Each goes to the error stream as its
  // element summary, and with no part left there is nothing to dump.
  const GonsA model = Mesh(Source("pos", kPositions, 3) + Vertices("pos") + "<lines count='1' material='w'>" +
                           Input("VERTEX", 0) + "<p>0 1</p></lines><extra/>");
  EXPECT_TRUE(model.empty());
  EXPECT_EQ(errors.Written(), "lines\t2\tcount\t1\nextra\n");
  EXPECT_TRUE(dumps.dumps().empty());  // nothing to dump
  EXPECT_TRUE(DAE_ReadMesh(ParseXml("<convex_mesh/>")).empty());
}

TEST(ColladaMeshTest, Geometries) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  const std::string mesh = Source("pos", kPositions, 3) + Vertices("pos");
  // Only geometry elements whose mesh gives parts are returned: g1 and the one without an id. The
  // geometry holding only lines, the spline and the element of another name are dropped. The
  // dropped lines primitive is reported with its single attribute.
  const std::vector<DAE_Geometry> geometries =
      DAE_ReadGeometries(ParseXml("<library_geometries>"
                                  "<geometry id='g1' name='box'><mesh>" +
                                  mesh + Triangle("m", "0 0 1 0 2 0") +
                                  "</mesh></geometry>"
                                  "<geometry id='lines'><mesh>" +
                                  mesh +
                                  "<lines count='1'><p>0 1</p></lines></mesh></geometry>"
                                  "<geometry id='spline'><spline/></geometry>"
                                  "<other id='x'><mesh>" +
                                  mesh + Triangle("m", "0 0 1 0 2 0") +
                                  "</mesh></other>"
                                  "<geometry><mesh>" +
                                  mesh + Triangle("", "0 0 1 0 2 0") +
                                  "</mesh></geometry>"
                                  "</library_geometries>"));
  ASSERT_EQ(geometries.size(), 2u);
  EXPECT_EQ(geometries[0].Id(), "g1");
  EXPECT_EQ(geometries[1].Id(), "");
  EXPECT_EQ(geometries[0].Model()[0].GetName(), "m");
  EXPECT_EQ(errors.Written(), "lines\t1\tcount\t1\n");
  // Each of the two geometries kept dumps its model once.
  EXPECT_EQ(dumps.Names().size(), 2u);
  EXPECT_TRUE(DAE_ReadGeometries(ParseXml("<library_nodes/>")).empty());
}

TEST(ColladaMeshTest, PrimitivesNotReadAreCountedByGeometry) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  const std::string mesh = Source("pos", kPositions, 3) + Vertices("pos");
  auto primitive = [](const std::string& kind) {
    return "<" + kind + " count='1'>" + Input("VERTEX", 0) + "<p>0 1 2</p></" + kind + ">";
  };
  std::vector<DAE_UnreadPrimitives> unread;
  size_t meshDumps = 0;
  const std::vector<DAE_Geometry> geometries = DAE_ReadGeometries(
      ParseXml("<library_geometries>"
               "<geometry id='mixed'><mesh>" +
               mesh + primitive("tristrips") + Triangle("m", "0 0 1 0 2 0") + primitive("polygons") +
               primitive("tristrips") + primitive("lines") +
               "</mesh></geometry>"
               "<geometry id='strips'><mesh>" +
               mesh + primitive("linestrips") + primitive("trifans") +
               "</mesh></geometry>"
               "<geometry id='read'><mesh>" +
               mesh + Triangle("m", "0 0 1 0 2 0") + "<extra/>" +
               "</mesh></geometry>"
               "</library_geometries>"),
      meshDumps, nullptr, &unread);
  // Every geometry with a primitive not read, also one that gives no part.
  ASSERT_EQ(geometries.size(), 2u);
  ASSERT_EQ(unread.size(), 2u);
  // Slot 0 counts lines and slot 2 polygons, as the stride-7 case below also shows. Slot 4 counts
  // the two tristrips. The geometry "read" has only an extra child and gets no entry.
  EXPECT_EQ(unread[0], (DAE_UnreadPrimitives{"mixed", {1, 0, 1, 0, 2}}));
  EXPECT_EQ(unread[1], (DAE_UnreadPrimitives{"strips", {0, 1, 0, 1, 0}}));
}

// Positions are read from a source of stride 3 only. A mesh whose POSITION
// input names a source of another stride (X Y, or unnamed params between the
// coordinates) gives no part instead of faces over no positions, and its
// geometry keeps that stride for the conversion to say (mended: the faces
// were kept and drawn at one point).
TEST(ColladaMeshTest, PositionsOfAnotherStrideGiveNoPart) {
  const std::string normals = Source("nor", "0 0 1", 3);
  const std::string lines = "<lines count='1'>" + Input("VERTEX", 0) + "<p>0 1</p></lines>";
  struct Case {
    const char* what;
    std::string mesh;
    size_t parts;
    std::vector<DAE_UnreadPrimitives> unread;
  };
  // Each unread entry carries the geometry id, the counts of primitives not read, true, and the
  // positions' stride. A later source with the same id and stride 3 is the one read. A POSITION
  // naming no source still gives a part, as in SharedLists.
  const Case cases[] = {
      {"stride 3: read", Source("pos", kPositions, 3) + normals + Vertices("pos") + Triangle("m", "0 0 1 0 2 0"), 1,
       {}},
      {"stride 2 (X Y)", Source("pos", "0 0 1 0 1 1 0 1", 2) + normals + Vertices("pos") + Triangle("m", "0 0 1 0 2 0"),
       0, {{"g", {}, true, 2}}},
      {"stride 5 (X, unnamed, Y, unnamed, Z)",
       normals + Source("pos", "0 9 0 9 0 1 9 0 9 0 1 9 1 9 0", 5) + Vertices("pos") + Triangle("m", "0 0 1 0 2 0"), 0,
       {{"g", {}, true, 5}}},
      {"stride 7, with lines not read", Source("pos", "0 0 0 0 0 0 0 1 0 0 0 0 0 0", 7) + Vertices("pos") + lines +
       Triangle("a", "0 0 1 0 1 0") + Triangle("b", "0 0 1 0 1 0"), 0, {{"g", {1, 0, 0, 0, 0}, true, 7}}},
      {"no accessor: stride 1", "<source id='pos'><float_array>0 0 0 1 0 0 0 1 0</float_array></source>" +
       Vertices("pos") + Triangle("m", "0 0 1 0 2 0"), 0, {{"g", {}, true, 1}}},
      {"a later source of the id and stride 3: read", Source("pos", "0 0 1 0", 2) + Source("pos", kPositions, 3) +
       Vertices("pos") + Triangle("m", "0 0 1 0 2 0"), 1, {}},
      {"a POSITION naming no source: as before", normals + Vertices("none") + Triangle("m", "0 0 1 0 2 0"), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    collada_test::ErrorStream errors;
    collada_test::CaughtDumps dumps;
    std::vector<DAE_UnreadPrimitives> unread;
    size_t meshDumps = 0;
    const std::vector<DAE_Geometry> geometries = DAE_ReadGeometries(
        ParseXml("<library_geometries>" + collada_test::Geometry("g", c.mesh) + "</library_geometries>"), meshDumps,
        nullptr, &unread);
    EXPECT_EQ(geometries.size(), c.parts == 0 ? 0u : 1u);
    if (!geometries.empty()) {
      EXPECT_EQ(geometries[0].Model().size(), c.parts);
    }
    EXPECT_EQ(unread, c.unread);
    // DAE_ReadMesh on the same mesh agrees on the number of parts.
    EXPECT_EQ(DAE_ReadMesh(ParseXml("<mesh>" + c.mesh + "</mesh>")).size(), c.parts);
  }
}

// The faces as a plain walk of the counts makes them: each count (read
// unsigned) takes that many tuples, as many as are left, and makes a face of
// them, whatever its number of corners.
FaceList PlainWalk(const std::vector<int64_t>& counts, const std::vector<int32_t>& p) {
  FaceList faces;
  const int64_t tuples = static_cast<int64_t>(p.size());
  int64_t next = 0;
  for (const int64_t count : counts) {
    if (next >= tuples) break;
    // Casting to uint32_t makes a negative count huge, so -2 takes every tuple left. Once the
    // tuples run out, the loop stops, so later counts make no faces. A 0 count before that makes
    // an empty face.
    const int64_t take = std::min<int64_t>(static_cast<uint32_t>(count), tuples - next);
    Face face;
    for (int64_t k = 0; k < take; ++k) face.push_back({p[static_cast<size_t>(next + k)], -1, -1});
    faces.push_back(face);
    next += take;
  }
  return faces;
}

TEST(ColladaMeshTest, ManyCountsMakeTheFacesOfAPlainWalkOnOneTwoAndEightThreads) {
  // More counts than one block holds, odd counts (0 to 2, negative, huge)
  // anywhere, and p shorter or longer than the counts ask.
  std::mt19937 rng(5);
  for (const int round : {0, 1, 2}) {
    std::vector<int64_t> counts;
    std::string vcount;
    int64_t asked = 0;
    for (int f = 0; f < 150000; ++f) {
      const uint32_t pick = rng() % 40;
      // About one pick in ten gives a count from 0 to 3. Another one in ten gives 4, 5 or 6. The
      // rest give 3.
      counts.push_back(pick < 4 ? pick : pick < 8 ? 4 + pick % 3 : 3);
    }
    // A negative count (read unsigned) takes every tuple left.
    if (round == 2) counts[140000] = -2;
    for (const int64_t count : counts) {
      vcount += std::to_string(count) + " ";
      if (count >= 0) asked += count;
    }
    // Round 0 gives p exactly what the counts ask for. Round 1 gives half, so the walk stops
    // partway. Round 2 gives 1000 more, which the -2 count at 140000 consumes.
    const int64_t length = round == 0 ? asked : round == 1 ? asked / 2 : asked + 1000;
    std::vector<int32_t> p;
    std::string pText;
    for (int64_t i = 0; i < length; ++i) {
      p.push_back(static_cast<int32_t>(rng() % 1000));
      pText += std::to_string(p.back()) + " ";
    }
    const std::string primitive =
        "<polylist count='1'>" + Input("VERTEX", 0) + "<vcount>" + vcount + "</vcount><p>" + pText + "</p></polylist>";
    const FaceList expected = PlainWalk(counts, p);
    // Guards that the walk reaches far past the first block of faces; otherwise the thread split
    // would not be tested.
    ASSERT_GT(expected.size(), 1000u);
    for (const int threads : {1, 2, 8}) {
      SetWorkerThreads(threads);
      EXPECT_EQ(Faces(primitive), expected) << threads << " threads, round " << round;
    }
  }
  // Leaves the worker setting at 0, not 8, for the tests that follow.
  SetWorkerThreads(0);
}

// A part as the reader makes it of one primitive's vertex indices into the
// shared positions: the values in order of first use and the corners
// renumbered; a negative index gives -1, one past the list the list's size
// (the part then keeps the first value when it has none).
struct PlainPart {
  std::vector<Vec3d> vertices;
  std::vector<int32_t> indices;
};

// A negative index gives -1. An index past the list gives the list's size. Others are renumbered
// in order of first use. If some index fell outside and no value was taken, the first shared value
// is added, so the outside index still names a slot.
PlainPart PlainRenumber(const std::vector<Vec3d>& shared, const std::vector<int32_t>& indices) {
  PlainPart part;
  std::unordered_map<int32_t, int32_t> place;
  bool outside = false;
  for (const int32_t i : indices) {
    if (i < 0) {
      part.indices.push_back(-1);
    } else if (static_cast<size_t>(i) >= shared.size()) {
      outside = true;
      part.indices.push_back(static_cast<int32_t>(shared.size()));
    } else {
      const auto [at, fresh] = place.try_emplace(i, static_cast<int32_t>(part.vertices.size()));
      if (fresh) part.vertices.push_back(shared[static_cast<size_t>(i)]);
      part.indices.push_back(at->second);
    }
  }
  if (outside && part.vertices.empty()) part.vertices.push_back(shared.front());
  return part;
}

// Indices whose first uses come in order (the mesh's last part then takes the
// shared list as it is) and ones that miss that by little, over more faces
// than one block holds: the parts are those of a plain renumbering by first
// use, on 1, 2 and 8 threads.
TEST(ColladaMeshTest, PartsInOrderOfFirstUseOverManyBlocksOnOneTwoAndEightThreads) {
  // 210000 corners are 70000 triangles, more than the 65536 faces of the first block.
  constexpr int32_t kCorners = 3 * 70000;  // two blocks of faces
  constexpr int32_t kBlockStart = 3 * 65536;  // the second block's first corner
  std::vector<int32_t> ordered(kCorners);
  for (int32_t k = 0; k < kCorners; ++k) ordered[static_cast<size_t>(k)] = k;
  // Shared vertices: a corner takes an earlier one or the next new one.
  std::mt19937 rng(40);
  std::vector<int32_t> walk;
  int32_t most = -1;
  for (int32_t k = 0; k < kCorners; ++k)
    walk.push_back(most >= 0 && rng() % 3 == 0 ? static_cast<int32_t>(rng() % (most + 1)) : ++most);
  // Returns a changed copy of the list, leaving ordered and walk intact for the other cases.
  auto changed = [](std::vector<int32_t> list, auto change) {
    change(list);
    return list;
  };
  struct Case {
    const char* what;
    int32_t positions;
    std::vector<std::vector<int32_t>> parts;
  };
  const Case cases[] = {
      {"a new vertex at every corner", kCorners, {ordered}},
      {"shared vertices first used in order", most + 1, {walk}},
      {"one vertex more than the corners use", most + 2, {walk}},
      {"a first use two past the largest at a block's first corner", kCorners,
       {changed(ordered, [](auto& l) { std::swap(l[kBlockStart], l[kBlockStart + 1]); })}},
      {"two first uses swapped within a block", kCorners,
       {changed(ordered, [](auto& l) { std::swap(l[10], l[11]); })}},
      {"an index past the list", kCorners, {changed(ordered, [](auto& l) { l[5000] = kCorners + 3; })}},
      {"negative indices among ordered ones", most + 1,
       {changed(walk, [](auto& l) { l[7] = -1, l[kBlockStart] = -7, l[kCorners - 1] = -2; })}},
      {"the first index is 1", kCorners + 1,
       {changed(ordered, [](auto& l) {
         for (int32_t& i : l) ++i;
       })}},
      {"a first part, then a last one using every vertex in order", kCorners, {{5, 2, 5, 9, 1, 2}, ordered}},
  };
  for (const Case& c : cases) {
    std::vector<Vec3d> shared;
    std::string points;
    // Each position is (i, 0.5, -i), so every value differs and a wrong renumbering shows.
    for (int32_t i = 0; i < c.positions; ++i) {
      shared.emplace_back(i, 0.5, -i);
      points += std::to_string(i) + " 0.5 " + std::to_string(-i) + " ";
    }
    std::string mesh = Source("pos", points, 3) + Vertices("pos");
    for (const std::vector<int32_t>& part : c.parts) {
      // The count is the corner count divided by three. For {5, 2, 5, 9, 1, 2} that gives two
      // triangles.
      mesh += "<triangles material='m' count='" + std::to_string(part.size() / 3) + "'>" + Input("VERTEX", 0) + "<p>";
      for (const int32_t i : part) mesh += std::to_string(i) + " ";
      mesh += "</p></triangles>";
    }
    const Xml_E element = ParseXml("<mesh>" + mesh + "</mesh>");
    std::vector<PlainPart> expected;
    for (const std::vector<int32_t>& part : c.parts) expected.push_back(PlainRenumber(shared, part));
    // Dumps are caught so that reading the large meshes writes no files.
    collada_test::CaughtDumps dumps;
    for (const int threads : {1, 2, 8}) {
      SetWorkerThreads(threads);
      const GonsA model = DAE_ReadMesh(element);
      ASSERT_EQ(model.size(), c.parts.size()) << c.what;
      for (size_t k = 0; k < c.parts.size(); ++k) {
        std::vector<int32_t> indices;
        for (const Face& face : model[k].faces)
          for (const CornerIdx& corner : face) {
            indices.push_back(corner.vertex);
            // No NORMAL input is given, so every corner's normal index must be -1.
            ASSERT_EQ(corner.normal, -1) << c.what;
          }
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print lists of up to
        // 210001 values.
        EXPECT_TRUE(model[k].vertices == expected[k].vertices) << c.what << ", part " << k << ", " << threads << " threads";
        EXPECT_TRUE(indices == expected[k].indices) << c.what << ", part " << k << ", " << threads << " threads";
      }
    }
  }
  SetWorkerThreads(0);
}

}  // namespace
