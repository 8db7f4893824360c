// 3MF objects: vertices, runs of triangles with their colours and textures,
// the object's own colour, and the mends: each part takes only the vertices
// it uses (checked against the whole-list rule after packing), a vertex
// index that names no vertex is kNoVertex, and a texture index outside its
// list leaves only its corner without a texture coordinate.
#include "meshpage/readers_xml/threemf_objects.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/meshpage/corner_points.h"
#include "tests/support/meshpage/not_numbers.h"

namespace {

// Four vertices of a unit square and the resources of the tests: colours
// "0" to "2" from a colour group, "5" a texture colour, material "m" of
// colour "1"; a texture-coordinate group of four coordinates on "g.png".
const char kVertices[] =
    "<vertices><vertex x='0' y='0' z='0'/><vertex x='1' y='0' z='0'/><vertex x='1' y='1' z='0'/>"
    "<vertex x='0' y='1' z='0'/></vertices>";

ThreeMF_Resources Resources(bool withGroup = true) {
  ThreeMF_Resources r;
  r.SetColors({ThreeMF_Color("0", 0x000000FF, ""), ThreeMF_Color("1", 0x0000FF00, ""),
               ThreeMF_Color("2", 0x00FF0000, ""), ThreeMF_Color("5", kThreeMfDefaultColor, "wood.png")});
  r.SetMaterials({ThreeMF_Material("m", "1", "green")});
  if (withGroup) {
    ThreeMF_Tex2dGroup group;
    group.SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    group.SetTexturePath("g.png");
    r.AddTex2dGroup(group);
  }
  return r;
}

ThreeMF_Tex2dGroup Group(const char* id, const char* path, std::vector<Vec2d> uvs) {
  ThreeMF_Tex2dGroup group;
  group.SetId(id);
  group.SetTexturePath(path);
  group.SetUVs(std::move(uvs));
  return group;
}

std::string Object(const std::string& triangles, const std::string& objectAttributes = "",
                   const std::string& more = "") {
  return "<object id='1' type='model'" + objectAttributes + "><mesh>" + kVertices + more + "<triangles>" + triangles +
         "</triangles></mesh></object>";
}

GonsA Read(const std::string& object, const ThreeMF_Resources& resources = Resources()) {
  return ThreeMF_ReadObject(ParseXml(object), resources);
}

std::string Triangles(int count, const std::string& attributes) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "<triangle v1='0' v2='1' v3='2' " + attributes + "/>";
  return out;
}

std::vector<int32_t> Colors(const GonsA& model) {
  std::vector<int32_t> out;
  for (const Gons& p : model) out.push_back(p.color);
  return out;
}

std::vector<size_t> FaceCounts(const GonsA& model) {
  std::vector<size_t> out;
  for (const Gons& p : model) out.push_back(p.faces.size());
  return out;
}

TEST(ThreeMfObjectsTest, VerticesAndTextureVertices) {
  const std::vector<Vec3d> v = ThreeMF_ReadVertices(ParseXml(
      "<vertices><vertex x='1.5' y='-2' z=''/><vertex/><other x='9'/><vertex z='3' x='1e2' y='abc' x='4'/></vertices>"));
  // A missing value reads as 0; one that holds no number (empty, a word) as NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Vec3d> expected = {{1.5, -2, nan}, {0, 0, 0}, {4, nan, 3}};
  ASSERT_EQ(v.size(), expected.size());
  for (size_t k = 0; k < v.size(); ++k) EXPECT_TRUE(testsupport::SameCoordinates(v[k], expected[k])) << k;
  const std::vector<Vec2d> t = ThreeMF_ReadTextureVertices(
      ParseXml("<texturevertices><texturevertex u='0.5' v='0.25'/><texturevertex v='1'/><vertex u='9'/>"
               "</texturevertices>"));
  EXPECT_EQ(t, (std::vector<Vec2d>{{0.5, 0.25}, {0, 1}}));
}

TEST(ThreeMfObjectsTest, RunsAndTheirColours) {
  struct Case {
    const char* what;
    std::string triangles;
    std::vector<int32_t> colors;
    std::vector<size_t> faces;
  };
  const Case cases[] = {
      {"no property attributes: one white part", Triangles(3, ""), {kThreeMfDefaultColor}, {3}},
      {"p1 0 then 1, same pid", Triangles(50, "pid='1' p1='0'") + Triangles(50, "pid='1' p1='1'"),
       {0x0000FF, 0x00FF00}, {50, 50}},
      {"the last triangle alone changes", Triangles(4, "colorid='0'") + Triangles(1, "colorid='2'"),
       {0x0000FF, 0xFF0000}, {4, 1}},
      {"colorid then p1: p1 wins", Triangles(1, "colorid='0' p1='1'"), {0x00FF00}, {1}},
      {"p1 then colorid: colorid wins", Triangles(1, "p1='1' colorid='2'"), {0xFF0000}, {1}},
      {"alternating colours: one part each",
       Triangles(1, "p1='0'") + Triangles(1, "p1='1'") + Triangles(1, "p1='0'") + Triangles(1, "p1='1'"),
       {0x0000FF, 0x00FF00, 0x0000FF, 0x00FF00}, {1, 1, 1, 1}},
      {"a pid change starts a run", Triangles(2, "pid='1' p1='0'") + Triangles(2, "pid='2' p1='0'"),
       {0x0000FF, 0x0000FF}, {2, 2}},
      {"with p2 only pid changes count; the last triangle's colour",
       Triangles(2, "pid='1' p1='0' p2='1' p3='2'") + Triangles(2, "pid='1' p1='1' p2='2' p3='3'"),
       {0x00FF00}, {4}},
      {"unknown colour id: white", Triangles(2, "colorid='77'"), {kThreeMfDefaultColor}, {2}},
      // Base material groups are not read: their p1 values find the colour group's colours.
      {"base material indices", Triangles(2, "pid='9' p1='4'"), {kThreeMfDefaultColor}, {2}},
  };
  for (const Case& c : cases) {
    const GonsA model = Read(Object(c.triangles));
    EXPECT_EQ(Colors(model), c.colors) << c.what;
    EXPECT_EQ(FaceCounts(model), c.faces) << c.what;
    for (const Gons& p : model) EXPECT_FALSE(p.normals.empty()) << c.what;  // normals computed
  }
}

TEST(ThreeMfObjectsTest, TheObjectsOwnColourForASinglePart) {
  struct Case {
    const char* what;
    std::string object;
    std::vector<int32_t> colors;
    const char* texture;
  };
  const Case cases[] = {
      {"colorid overrides the triangles'", Object(Triangles(2, "colorid='0'"), " colorid='2'"), {0xFF0000}, ""},
      {"materialid", Object(Triangles(2, "colorid='0'"), " materialid='m'"), {0x00FF00}, ""},
      {"colorid after materialid", Object(Triangles(2, ""), " materialid='m' colorid='2'"), {0xFF0000}, ""},
      {"unknown material: white", Object(Triangles(2, "colorid='0'"), " materialid='x'"), {kThreeMfDefaultColor}, ""},
      {"texture colour", Object(Triangles(2, "colorid='0'"), " colorid='5'"), {kThreeMfDefaultColor}, "wood.png"},
      {"two parts ignore it", Object(Triangles(1, "colorid='0'") + Triangles(1, "colorid='1'"), " colorid='2'"),
       {0x0000FF, 0x00FF00}, ""},
  };
  for (const Case& c : cases) {
    const GonsA model = Read(c.object);
    EXPECT_EQ(Colors(model), c.colors) << c.what;
    if (model.size() == 1) {
      EXPECT_EQ(model[0].texture, c.texture) << c.what;
    }
  }
}

TEST(ThreeMfObjectsTest, TexturesAndTextureCoordinates) {
  const std::string texVertices =
      "<texturevertices><texturevertex u='0.1' v='0.1'/><texturevertex u='0.2' v='0.2'/>"
      "<texturevertex u='0.3' v='0.3'/></texturevertices>";
  // Early style: a texture colour and cv indices into the object's texture vertices.
  GonsA model = Read(Object("<triangle v1='0' v2='1' v3='2' cv1='2' cv2='0' cv3='1' colorid='5'/>", "", texVertices));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].texture, "wood.png");
  // Only the coordinates used, in first-use order.
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{0.3, 0.3}, {0.1, 0.1}, {0.2, 0.2}}));
  EXPECT_EQ(model[0].faces[0][0], (CornerIdx{0, model[0].faces[0][0].normal, 0}));
  EXPECT_EQ(model[0].faces[0][1].texCoord, 1);

  // A run with p2 takes the group's texture and coordinates; the next run,
  // without p2, keeps the group's coordinates for its cv indices while its
  // texture comes from its colour again.
  model = Read(Object("<triangle v1='0' v2='1' v3='2' pid='3' p1='3' p2='1' p3='0'/>"
                      "<triangle v1='0' v2='2' v3='3' pid='4' colorid='1' cv1='2' cv2='3' cv3='3'/>",
                      "", texVertices));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].texture, "g.png");
  EXPECT_EQ(model[0].color, 0x00FFFFFF);
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{0, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(model[1].texture, "");
  EXPECT_EQ(model[1].color, 0x00FF00);
  EXPECT_EQ(model[1].texCoords, (std::vector<Vec2d>{{1, 1}, {0, 1}}));
  EXPECT_EQ(model[1].faces[0][2].texCoord, 1);

  // p2 with an empty coordinate group: the group's (empty) texture path, and
  // p1, p2, p3 index the object's texture vertices.
  ThreeMF_Resources noGroup = Resources(false);
  noGroup.AddTex2dGroup(ThreeMF_Tex2dGroup());
  model = Read(Object("<triangle v1='0' v2='1' v3='2' colorid='0' p2='2' p3='1'/>", "", texVertices), noGroup);
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].texture, "");
  EXPECT_EQ(model[0].color, 0x0000FF);
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{0.1, 0.1}, {0.3, 0.3}, {0.2, 0.2}}));
}

// Each run with p2 takes the texture and coordinates of the group its pid
// names, or the object's pid for triangles without one; a pid that names no
// group finds the last group read.
TEST(ThreeMfObjectsTest, EachRunTakesTheGroupItsTrianglesName) {
  ThreeMF_Resources r = Resources(false);
  r.AddTex2dGroup(Group("7", "a.png", {{0, 0}, {1, 0}, {1, 1}}));
  r.AddTex2dGroup(Group("8", "b.png", {{0.5, 0.5}, {0.25, 0.25}, {0.75, 0.75}}));
  r.AddTex2dGroup(Group("7", "later.png", {{9, 9}, {9, 9}, {9, 9}}));  // the first of an id wins
  r.AddTex2dGroup(Group("9", "last.png", {{2, 2}, {3, 3}, {4, 4}}));
  struct Case {
    const char* what;
    std::string object;
    std::vector<std::string> textures;
    Vec2d firstUv;  // of the first part
  };
  const Case cases[] = {
      {"two groups by the triangles' pid",
       Object(Triangles(2, "pid='7' p1='0' p2='1' p3='2'") + Triangles(1, "pid='8' p1='0' p2='1' p3='2'")),
       {"a.png", "b.png"}, {0, 0}},
      {"the other order",
       Object(Triangles(1, "pid='8' p1='2' p2='1' p3='0'") + Triangles(1, "pid='7' p1='0' p2='1' p3='2'")),
       {"b.png", "a.png"}, {0.75, 0.75}},
      {"the object's pid", Object(Triangles(2, "p1='0' p2='1' p3='2'"), " pid='8'"), {"b.png"}, {0.5, 0.5}},
      {"the triangle's pid before the object's", Object(Triangles(1, "pid='7' p1='0' p2='1' p3='2'"), " pid='8'"),
       {"a.png"}, {0, 0}},
      {"a pid of no group: the last", Object(Triangles(1, "pid='5' p1='0' p2='1' p3='2'")), {"last.png"}, {2, 2}},
      {"no pid anywhere: the last", Object(Triangles(1, "p1='0' p2='1' p3='2'")), {"last.png"}, {2, 2}},
  };
  for (const Case& c : cases) {
    const GonsA model = Read(c.object, r);
    std::vector<std::string> textures;
    for (const Gons& p : model) textures.push_back(p.texture);
    EXPECT_EQ(textures, c.textures) << c.what;
    ASSERT_FALSE(model.empty()) << c.what;
    ASSERT_FALSE(model[0].texCoords.empty()) << c.what;
    EXPECT_EQ(model[0].texCoords[0], c.firstUv) << c.what;
  }
}

// ---- The mends ----

// The rule as first written: every run's part carries the object's whole
// vertex list and the whole texture-coordinate list in force, with the
// indices as written. Used only as the reference for the compact parts.
GonsA WholeListRule(const Xml_E& triangles, const std::vector<Vec3d>& vertices, const std::vector<Vec2d>& texVertices,
                    const ThreeMF_Resources& resources) {
  GonsA out;
  Gons part;
  part.vertices = vertices;
  part.texCoords = texVertices;
  FaceList run;
  std::string prevPid, prevColor;
  bool prevP2 = false;
  auto close = [&] {
    const ThreeMF_Color& c = resources.GetColor(prevColor);
    part.SetColor(c.GetColorValue());
    part.SetTexture(c.GetText());
    if (prevP2) {
      // The first group of the run's id, else the last group.
      const std::vector<ThreeMF_Tex2dGroup>& groups = resources.GetTex2dGroups();
      const ThreeMF_Tex2dGroup* group = groups.empty() ? nullptr : &groups.back();
      for (const ThreeMF_Tex2dGroup& g : groups)
        if (g.GetId() == prevPid) {
          group = &g;
          break;
        }
      part.SetTexture(group ? group->GetTexturePath() : Text());
      if (group && !group->GetUVs().empty()) part.texCoords = group->GetUVs();
    }
    part.faces = run;
    if (!part.faces.empty()) out.push_back(part);
    run.clear();
  };
  for (const Xml_E& t : triangles.Children()) {
    auto get = [&](const char* name) { return t.GetAttributeValue(name); };
    std::string color;
    for (const Xml_Attribute& a : t.Attributes())
      if (a.Name() == "colorid" || a.Name() == "p1") color = a.Value();
    const std::string pid = get("pid"), p2 = get("p2");
    if ((pid != prevPid || (p2.empty() && color != prevColor)) && !run.empty()) close();
    prevPid = pid;
    prevColor = color;
    prevP2 = !p2.empty();
    auto index = [](const std::string& s) { return s.empty() ? -1 : std::stoi(s); };
    const std::string tex[3] = {p2.empty() ? get("cv1") : color, p2.empty() ? get("cv2") : p2,
                                p2.empty() ? get("cv3") : get("p3")};
    run.push_back({{index(get("v1")), -1, index(tex[0])},
                   {index(get("v2")), -1, index(tex[1])},
                   {index(get("v3")), -1, index(tex[2])}});
  }
  if (!run.empty()) close();
  return out;
}

template <class P>
bool SameBits(const std::vector<P>& a, const std::vector<P>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(P)) == 0);
}

// Random meshes with repeated and signed-zero values, random runs, colours,
// p2 runs and texture indices: each part, packed, is the whole-list part packed.
TEST(ThreeMfObjectsTest, CompactPartsPackLikeWholeListParts) {
  std::mt19937 rng(23);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* numbers[] = {"0", "-0", "1", "0.5", "-1", "2"};
  const char* pids[] = {"", "1", "2"};
  const char* colors[] = {"", "0", "1", "2", "5", "9"};
  for (int round = 0; round < 200; ++round) {
    const bool textured = pick(0, 3) != 0;
    const int vertexCount = pick(1, 12);
    std::string xml = "<mesh><vertices>";
    for (int i = 0; i < vertexCount; ++i)
      xml += std::string("<vertex x='") + numbers[pick(0, 5)] + "' y='" + numbers[pick(0, 5)] + "' z='" +
             numbers[pick(0, 5)] + "'/>";
    xml += "</vertices><texturevertices>";
    for (int i = 0; textured && i < 10; ++i)
      xml += std::string("<texturevertex u='") + numbers[pick(0, 5)] + "' v='" + numbers[pick(0, 5)] + "'/>";
    xml += "</texturevertices><triangles>";
    const int triangleCount = pick(1, 40);
    for (int i = 0; i < triangleCount; ++i) {
      auto vertex = [&] { return pick(0, 12) == 0 ? std::string() : std::to_string(pick(0, vertexCount - 1)); };
      xml += "<triangle";
      for (const char* v : {"v1", "v2", "v3"})
        if (const std::string x = vertex(); !x.empty()) xml += std::string(" ") + v + "='" + x + "'";
      if (const char* pid = pids[pick(0, 2)]; *pid) xml += std::string(" pid='") + pid + "'";
      if (const char* color = colors[pick(0, 5)]; *color)
        xml += std::string(pick(0, 1) ? " p1='" : " colorid='") + color + "'";
      if (pick(0, 3) == 0) {
        xml += " p2='" + std::to_string(pick(0, 9)) + "'";
        if (pick(0, 3)) xml += " p3='" + std::to_string(pick(0, 9)) + "'";
      } else {
        for (const char* cv : {"cv1", "cv2", "cv3"})
          if (pick(0, 4)) xml += std::string(" ") + cv + "='" + std::to_string(pick(0, 9)) + "'";
      }
      xml += "/>";
    }
    xml += "</triangles></mesh>";
    const Xml_E mesh = ParseXml(xml);
    // One to three groups, of ids the triangles' pids name or not.
    ThreeMF_Resources resources = Resources(false);
    for (int g = pick(1, 3); g > 0; --g) {
      std::vector<Vec2d> uvs;
      for (int i = 0; textured && i < 10; ++i) uvs.push_back({pick(0, 2) * 0.5, -0.0});
      resources.AddTex2dGroup(Group(pids[pick(0, 2)], textured ? (g == 1 ? "g.png" : "h.png") : "", uvs));
    }
    const std::vector<Vec3d> vertices = ThreeMF_ReadVertices(mesh.Children()[0]);
    const std::vector<Vec2d> texVertices = ThreeMF_ReadTextureVertices(mesh.Children()[1]);
    size_t lost = 99;
    GonsA compact = ThreeMF_ReadTriangles(mesh.Children()[2], vertices, texVertices, resources, &lost);
    GonsA whole = WholeListRule(mesh.Children()[2], vertices, texVertices, resources);
    EXPECT_EQ(lost, 0u);
    ASSERT_EQ(compact.size(), whole.size()) << xml;
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_LE(compact[i].vertices.size(), 3 * compact[i].faces.size());
      Pack(compact[i]);
      Pack(whole[i]);
      EXPECT_TRUE(SameBits(compact[i].vertices, whole[i].vertices)) << xml;
      EXPECT_TRUE(SameBits(compact[i].texCoords, whole[i].texCoords)) << xml;
      EXPECT_EQ(compact[i].faces, whole[i].faces) << xml;
      EXPECT_EQ(compact[i].color, whole[i].color) << xml;
      EXPECT_EQ(compact[i].texture, whole[i].texture) << xml;
    }
  }
}

// A checkerboard of two colours over many vertices: every one-face part
// holds its own three vertices, not the object's list.
TEST(ThreeMfObjectsTest, AlternatingColoursCostOnlyTheirOwnVertices) {
  std::string vertices = "<vertices>";
  for (int i = 0; i < 3000; ++i) vertices += "<vertex x='" + std::to_string(i) + "' y='0' z='0'/>";
  std::string triangles;
  for (int i = 0; i < 1000; ++i)
    triangles += "<triangle v1='" + std::to_string(3 * i) + "' v2='" + std::to_string(3 * i + 1) + "' v3='" +
                 std::to_string(3 * i + 2) + "' p1='" + std::to_string(i % 2) + "'/>";
  const GonsA model = Read("<object><mesh>" + vertices + "</vertices><triangles>" + triangles +
                           "</triangles></mesh></object>");
  ASSERT_EQ(model.size(), 1000u);
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(model[i].vertices.size(), 3u);
    EXPECT_EQ(model[i].vertices[0].x, 3.0 * i);
    EXPECT_EQ(model[i].faces[0][2].vertex, 2);
  }
}

class DebugLines {
 public:
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  ScopedLogSink sink_{[this](const Text& record) {
    lines_.push_back(record);
    return true;
  }};
};

// A vertex index that names no vertex of the object (not written, negative,
// past the list; any index of an object without vertices) is kNoVertex,
// never another vertex: the triangle is handed on for the conversion to
// leave out and say, the triangles beside it as they are, and the reader
// writes no debug line of it. Read through the tree and through the compact
// lists alike.
TEST(ThreeMfObjectsTest, VertexIndicesThatNameNoVertex) {
  const Vec3d a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0), n = kNoVertexPoint;
  using Parts = std::vector<FacePoints>;
  struct Case {
    const char* what;
    std::string object;
    Parts parts;
  };
  const Case cases[] = {
      {"vertex past the end", Object("<triangle v1='0' v2='1' v3='4'/><triangle v1='0' v2='1' v3='3'/>"),
       {{{a, b, n}, {a, b, d}}}},
      {"negative vertex", Object("<triangle v1='-1' v2='1' v3='2'/><triangle v1='0' v2='1' v3='2'/>"),
       {{{n, b, c}, {a, b, c}}}},
      {"huge vertex", Object("<triangle v1='99999999999' v2='1' v3='2'/>"), {{{n, b, c}}}},
      {"several in one object",
       Object("<triangle v1='7' v2='1' v3='2'/><triangle v1='3' v2='8' v3='-5'/><triangle v1='0' v2='1' v3='2'/>"),
       {{{n, b, c}, {d, n, n}, {a, b, c}}}},
      {"missing vertex index", Object("<triangle v2='1' v3='2'/>"), {{{n, b, c}}}},
      {"a run of such triangles alone",
       Object("<triangle v1='0' v2='1' v3='2' p1='0'/><triangle v1='9' v2='1' v3='2' p1='1'/>"
              "<triangle v1='0' v2='1' v3='2' p1='2'/>"),
       {{{a, b, c}}, {{n, b, c}}, {{a, b, c}}}},
      {"no vertices", "<object id='1'><mesh><triangles>" + Triangles(2, "") + "</triangles></mesh></object>",
       {{{n, n, n}, {n, n, n}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugLines debug;
    const GonsA model = Read(c.object);
    EXPECT_EQ(CornerPoints(model), c.parts);
    EXPECT_TRUE(debug.lines().empty());
    const std::string doc = "<model><resources>" + c.object + "</resources></model>";
    ThreeMF_Compactor compactor;
    const Xml_E root = ParseXml(doc, &compactor);
    EXPECT_EQ(CornerPoints(ThreeMF_TreeToGonsA(root, {&compactor.lists, false})), c.parts);
  }
}

TEST(ThreeMfObjectsTest, TextureIndicesOutsideTheListsLoseOnlyTheirReference) {
  const std::string texVertices = "<texturevertices><texturevertex u='0.5' v='0.5'/></texturevertices>";
  struct Case {
    const char* what;
    std::string object;
    std::vector<std::vector<std::array<int32_t, 3>>> texCoords;  // per part, per face, per corner
    size_t lines;
  };
  const Case cases[] = {
      {"texture vertex past the end",
       Object("<triangle v1='0' v2='1' v3='2' cv1='0' cv2='1' cv3='0'/><triangle v1='0' v2='1' v3='2' cv1='0'/>", "",
              texVertices),
       {{{0, -1, 0}, {0, -1, -1}}}, 1},
      {"negative and huge texture vertex",
       Object("<triangle v1='0' v2='1' v3='2' cv1='-1' cv2='99999999999' cv3='0'/>", "", texVertices),
       {{{-1, -1, 0}}}, 1},
      {"group coordinate past the end", Object("<triangle v1='0' v2='1' v3='2' p1='0' p2='4' p3='0'/>"),
       {{{0, -1, 0}}}, 1},
      {"several in one object: one line",
       Object("<triangle v1='0' v2='1' v3='2' p1='0' p2='4' p3='0'/><triangle v1='0' v2='1' v3='2' p1='0' p2='1' "
              "p3='0'/><triangle v1='0' v2='1' v3='2' p1='0' p2='9' p3='0'/>"),
       {{{0, -1, 0}, {0, 1, 0}, {0, -1, 0}}}, 1},
      {"a run of such triangles alone keeps its part",
       Object("<triangle v1='0' v2='1' v3='2' p1='0'/><triangle v1='0' v2='1' v3='2' p1='1' cv1='5'/>"
              "<triangle v1='0' v2='1' v3='2' p1='2'/>",
              "", texVertices),
       {{{-1, -1, -1}}, {{-1, -1, -1}}, {{-1, -1, -1}}}, 1},
      {"no mesh", "<object/>", {}, 0},
      {"no triangles", "<object><mesh>" + std::string(kVertices) + "</mesh></object>", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugLines debug;
    const GonsA model = Read(c.object);
    std::vector<std::vector<std::array<int32_t, 3>>> texCoords;
    for (const Gons& p : model) {
      auto& part = texCoords.emplace_back();
      for (const Face& f : p.faces) {
        ASSERT_EQ(f.size(), 3u);
        part.push_back({f[0].texCoord, f[1].texCoord, f[2].texCoord});
        for (const CornerIdx& corner : f) {
          EXPECT_LT(corner.vertex, p.VertexCount());
          EXPECT_LT(corner.texCoord, static_cast<int32_t>(p.texCoords.size()));
        }
      }
    }
    // Each part lists the coordinates its faces name, in the order they are first named.
    EXPECT_EQ(texCoords, c.texCoords);
    EXPECT_EQ(debug.lines().size(), c.lines);
  }
  // Into an empty texture-coordinate list an index means none, as packing reads it.
  const GonsA model = Read(Object("<triangle v1='0' v2='1' v3='2' cv1='5' cv2='0' cv3='1'/>"));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].faces[0][0].texCoord, -1);
  EXPECT_TRUE(model[0].texCoords.empty());
  // The line counts the references and names the object.
  DebugLines debug;
  Read(Object("<triangle v1='0' v2='1' v3='2' cv1='9' cv2='7'/>", "", texVertices));
  ASSERT_EQ(debug.lines().size(), 1u);
  EXPECT_NE(debug.lines()[0].find("2 texture indices outside their list left out"), std::string::npos)
      << debug.lines()[0];
  EXPECT_NE(debug.lines()[0].find("id 1"), std::string::npos) << debug.lines()[0];
}

TEST(ThreeMfObjectsTest, OnlyObjectsWithTheFirstTrianglesAreRead) {
  EXPECT_TRUE(Read("<notobject><mesh>" + std::string(kVertices) + "<triangles>" + Triangles(1, "") +
                   "</triangles></mesh></notobject>")
                  .empty());
  // The first "triangles" only; a later "vertices" replaces the earlier list.
  const GonsA model = Read(Object(Triangles(2, ""), "",
                                  "<vertices><vertex x='5' y='5' z='5'/><vertex x='6'/><vertex x='7'/></vertices>") +
                           "");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].vertices[0], Vec3d(5, 5, 5));
  const GonsA twice = Read("<object><mesh>" + std::string(kVertices) + "<triangles>" + Triangles(1, "") +
                           "</triangles><triangles>" + Triangles(5, "") + "</triangles></mesh></object>");
  EXPECT_EQ(FaceCounts(twice), std::vector<size_t>{1});
  // The mesh is found below the object at any depth.
  EXPECT_EQ(FaceCounts(Read("<object><wrap><mesh>" + std::string(kVertices) + "<triangles>" + Triangles(2, "") +
                            "</triangles></mesh></wrap></object>")),
            std::vector<size_t>{2});
}

}  // namespace
