// The 3MF parse that keeps vertices and triangles in compact lists: the
// parts are those of the whole tree to the bit, however the file writes its
// elements (attribute order, missing or repeated attributes, references,
// comments and other elements between them, odd spacing), and the runs of
// plain elements leave no tree node each.
#include "meshpage/readers_xml/threemf_compact.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

template <class P>
bool SameBits(const std::vector<P>& a, const std::vector<P>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(P)) == 0);
}

std::string Differs(const GonsA& a, const GonsA& b) {
  if (a.size() != b.size()) return "part count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const Gons &x = a[i], &y = b[i];
    if (!SameBits(x.vertices, y.vertices) || !SameBits(x.normals, y.normals) || !SameBits(x.texCoords, y.texCoords) ||
        !(x.faces == y.faces) || x.name != y.name || x.texture != y.texture || x.color != y.color)
      return "part " + std::to_string(i);
  }
  return "";
}

std::string Model(const std::string& resources) {
  return "<?xml version='1.0'?>\n<model unit='centimeter'><resources>"
         "<m:colorgroup id='3'><m:color color='#FF0000'/><m:color color='#00FF00'/></m:colorgroup>"
         "<m:texture2d id='1' path='t.png'/>"
         "<m:texture2dgroup id='4' texid='1'><m:tex2coord u='0' v='0'/><m:tex2coord u='1' v='0'/>"
         "<m:tex2coord u='1' v='1'/></m:texture2dgroup>" +
         resources + "</resources></model>";
}

std::string Object(const std::string& vertices, const std::string& triangles) {
  return "<object id='7' pid='4'><mesh><vertices>" + vertices + "</vertices><triangles>" + triangles +
         "</triangles></mesh></object>";
}

const std::string kFour =
    "<vertex x='0' y='0' z='0'/>\n  <vertex x=\"1\" y=\"0\" z=\"0\" />\t<vertex x='1' y='1' z='0'/><vertex x='0' "
    "y='1' z='1.5'/>";

TEST(ThreeMfCompactTest, SamePartsAsTheWholeTree) {
  const std::string docs[] = {
      Model(Object(kFour, "<triangle v1='0' v2='1' v3='2'/><triangle v3='3' v1='0' v2='2'/>")),
      // Attributes missing, repeated (the last counts), unreadable, negative
      // or outside the list; a vertex with fewer coordinates.
      Model(Object(kFour + "<vertex z='2' x='x' x='3'/><vertex/>",
                   "<triangle v1='0' v2='1'/><triangle v1='0' v1='4' v2='5' v3='1'/><triangle v1='-1' v2='0' "
                   "v3='1'/><triangle v1='9' v2='0' v3='1'/><triangle v1='2147483648' v2='0' v3='1'/>"
                   "<triangle v1='1' v2='2' v3='3' v2=''/>")),
      // Runs of colours and texture groups, colorid and p1 in either order,
      // texture indices inside and outside the lists.
      Model(Object(kFour,
                   "<triangle v1='0' v2='1' v3='2' pid='3' p1='0'/><triangle v1='0' v2='2' v3='3' pid='3' p1='1'/>"
                   "<triangle v1='0' v2='1' v3='3' pid='4' p1='0' p2='1' p3='2'/><triangle v1='1' v2='2' v3='3' "
                   "p1='2' pid='4' p3='0' p2='1'/><triangle v1='1' v2='2' v3='3' colorid='1' p1='0'/>"
                   "<triangle v1='1' v2='2' v3='3' p1='0' colorid='1'/><triangle v1='1' v2='2' v3='3' p2='1' "
                   "p1='7' p3='0'/><triangle v1='0' v2='1' v3='2' cv1='0' cv2='1' cv3='1'/>")),
      // References, comments, processing instructions and other elements
      // between the plain ones; elements with children or an end tag.
      Model(Object("<vertex x='0' y='0' z='0'/><!-- c --><vertex x='&#49;' y='0' z='0'/><?pi x?>"
                   "<vertex x='1' y='1' z='0'></vertex><vertex x='0' y='1' z='1'><b/></vertex><other x='5'/>"
                   "<vertex x='2' y='2' z='2'/><vertex x='3' y='3' z='3'/>",
                   "<triangle v1='0' v2='1' v3='2'/><!-- --><triangle v1='0' v2='&#50;' v3='3'/><triangle "
                   "v1='1' v2='2' v3='3'><x/></triangle><triangle v1='4' v2='5' v3='0' pid='3' p1='&#49;'/>"
                   "<triangle v1='4' v2='5' v3='1' pid='3' p1='1'/>")),
      // Spacing and quoting the plain form does not take: joined attributes,
      // blanks around "=", a vertical tab after the name, "/" inside, ">" in a value.
      Model(Object("<vertex x='1'y='2' z='3'/><vertex x = '1' y='2' z='3'/><vertex\vx='1' y='2' z='3'/>"
                   "<vertex x='1' / y='2' z='3'/><vertex x='1' y='2>' z='3'/><vertex x=\"1'\" y='2' z='3'/>"
                   "<vertex x='1' y='2' z=3 /><vertex x='4' y='5' z='6' / >",
                   "<triangle v1='0'v2='1' v3='2'/><triangle v1='0' v2='1' v3='7' / ><triangle v1='3'\fv2='4' "
                   "v3='5'/>")),
      // Nested lists, several vertex lists (the last counts), objects inside
      // vertices, a "vertices" outside a mesh.
      Model("<vertices><vertex x='9' y='9' z='9'/></vertices>" +
            Object(kFour + "<object id='8'><mesh><vertices><vertex x='5' y='5' z='5'/><vertex x='6' y='5' z='5'/>"
                           "<vertex x='5' y='6' z='5'/></vertices><triangles><triangle v1='0' v2='1' v3='2'/>"
                           "</triangles></mesh></object><vertex x='7' y='7' z='7'/>",
                   "<triangle v1='0' v2='1' v3='4'/>") +
            "<object id='9'><mesh><vertices><vertex x='1' y='2' z='3'/></vertices><vertices>" + kFour +
            "</vertices><triangles><triangle v1='3' v2='1' v3='0'/></triangles><triangles><triangle v1='0' v2='1' "
            "v3='2'/></triangles></mesh></object>"),
      // Cut off inside the lists.
      Model(Object(kFour, "<triangle v1='0' v2='1' v3='2'/>")).substr(0, 520),
      "<model><resources><object><mesh><vertices><vertex x='1' y='0' z='0'/><vertex x='0' y='1' z='0'/>"
      "<vertex x='0' y='0' z='1'/></vertices><triangles><triangle v1='0' v2='1' v3='2'/><triangle v1='0'",
  };
  for (const std::string& doc : docs) {
    ThreeMF_Compactor compactor;
    const Xml_E root = ParseXml(doc, &compactor);
    const GonsA compact = ThreeMF_TreeToGonsA(root, {&compactor.lists, false});
    const GonsA whole = ThreeMF_TreeToGonsA(ParseXml(doc));
    EXPECT_EQ(Differs(compact, whole), "") << doc;
    EXPECT_FALSE(whole.empty()) << doc;
  }
}

// Plain elements in a row cost one marker node; the normals are left out
// on the way that computes them afresh, and nothing else changes.
TEST(ThreeMfCompactTest, RunsLeaveOneNodeAndNormalsCanWait) {
  std::string vertices, triangles;
  for (int k = 0; k < 300; ++k) {
    vertices += "<vertex x='" + std::to_string(k) + "' y='" + std::to_string(k % 7) + "' z='1'/>\n";
    if (k >= 2) triangles += "<triangle v1='" + std::to_string(k - 2) + "' v2='" + std::to_string(k - 1) + "' v3='" +
                             std::to_string(k) + "'/>\n";
  }
  const std::string doc = Model(Object(vertices, triangles));
  ThreeMF_Compactor compactor;
  const Xml_E root = ParseXml(doc, &compactor);
  const Xml_E* list = root.FindDescendant("vertices");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Children().size(), 1u);
  EXPECT_EQ(root.FindDescendant("triangles")->Children().size(), 1u);
  EXPECT_EQ(compactor.lists.vertices.size(), 300u);
  EXPECT_EQ(compactor.lists.triangles.size(), 298u);

  GonsA lean = ThreeMF_TreeToGonsA(root, {&compactor.lists, true});
  const GonsA whole = ThreeMF_TreeToGonsA(ParseXml(doc));
  ASSERT_EQ(lean.size(), 1u);
  EXPECT_TRUE(lean[0].normals.empty());
  EXPECT_FALSE(whole[0].normals.empty());
  EXPECT_TRUE(SameBits(lean[0].vertices, whole[0].vertices));
  ASSERT_EQ(lean[0].faces.size(), whole[0].faces.size());
  for (size_t f = 0; f < lean[0].faces.size(); ++f)
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(lean[0].faces[f][c].vertex, whole[0].faces[f][c].vertex);
}

}  // namespace
