// The 3MF parse that keeps vertices and triangles in compact lists: the
// parts are those of the whole tree to the bit, however the file writes its
// elements (attribute order, missing or repeated attributes, references,
// comments and other elements between them, odd spacing), and the runs of
// plain elements leave no tree node each. Runs read in blocks on several
// threads give the lists and the tree of the reading one tag at a time, for
// every block size (so every cut position) and thread count.
#include "meshpage/readers_xml/threemf_compact.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meshpage/model/parallel_blocks.h"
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

// The tree as text, each marker written as the list entries of its run.
void DumpTree(const Xml_E& e, const ThreeMF_Compact& lists, std::string& out) {
  if (const XmlTakenRuns::Run* run = lists.vertexRuns.Of(e)) {
    out += "[vertices " + std::to_string(run->begin) + "-" + std::to_string(run->end) + "]";
    return;
  }
  if (const XmlTakenRuns::Run* run = lists.triangleRuns.Of(e)) {
    out += "[triangles " + std::to_string(run->begin) + "-" + std::to_string(run->end) + "]";
    return;
  }
  out += "<" + e.Name();
  for (const Xml_Attribute& a : e.Attributes()) out += " " + a.Name() + "=" + a.Value();
  out += ">" + e.Value();
  for (const Xml_E& c : e.Children()) DumpTree(c, lists, out);
  out += "</>";
}

// The tree and the lists as text: equal for equal parses.
std::string Dump(const Xml_E& root, const ThreeMF_Compact& lists) {
  std::string out;
  DumpTree(root, lists, out);
  out += "\nvertices";
  for (const Vec3d& v : lists.vertices) {
    uint64_t bits[3];
    std::memcpy(bits, &v, sizeof bits);
    out += " " + std::to_string(bits[0]) + "," + std::to_string(bits[1]) + "," + std::to_string(bits[2]);
  }
  out += "\ntriangles";
  for (const ThreeMF_Compact::Triangle& t : lists.triangles)
    out += " " + std::to_string(t.vertex[0]) + "," + std::to_string(t.vertex[1]) + "," + std::to_string(t.vertex[2]) +
           "/" + std::to_string(t.style);
  out += "\ntextures";
  for (const auto& t : lists.textures)
    out += " " + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]);
  out += "\nstyles";
  for (const ThreeMF_Compact::Style& s : lists.styles) out += " [" + s.pid + "|" + s.color + "|" + (s.p2 ? "1]" : "0]");
  return out;
}

std::string CompactDump(const std::string& doc, size_t blockBytes) {
  ThreeMF_Compactor compactor(blockBytes);
  const Xml_E root = ParseXml(doc, &compactor);
  return Dump(root, compactor.lists);
}

// Block reads against the reading one tag at a time (one block holding the
// whole text): every block size from one byte up, on 1, 2 and 8 threads.
void ExpectSameInBlocks(const std::string& doc, const std::vector<size_t>& blockSizes) {
  SetWorkerThreads(1);
  const std::string one = CompactDump(doc, doc.size() + 1);
  for (const int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    for (const size_t bytes : blockSizes)
      ASSERT_EQ(CompactDump(doc, bytes), one) << "block " << bytes << " threads " << threads << "\n" << doc;
  }
  SetWorkerThreads(0);
}

std::vector<size_t> SmallBlocks() {
  std::vector<size_t> sizes;
  for (size_t b = 1; b <= 48; ++b) sizes.push_back(b);
  for (const size_t b : {61, 97, 128, 200, 512, 4096}) sizes.push_back(b);
  return sizes;
}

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
    ExpectSameInBlocks(doc, SmallBlocks());
  }
}

// Cuts that land inside what is not a plain tag of the run: comments and
// CDATA holding tags, "<" and ">" in values, references, text between the
// tags, other elements, runs ending at the text's end.
TEST(ThreeMfCompactTest, BlockCutsAnywhereChangeNothing) {
  const std::string docs[] = {
      Model(Object(kFour + "<!-- <vertex x='8' y='8' z='8'/> <vertex x='9'/> -->" + kFour,
                   "<triangle v1='0' v2='1' v3='2'/><![CDATA[ <triangle v1='1' v2='2' v3='3'/> ]]>"
                   "<triangle v1='3' v2='1' v3='2'/><triangle v1='0' v2='2' v3='3'/>")),
      Model(Object("<vertex x='1' y='2' z='3'/><vertex x='1<2' y='<vertex x=\"5\"/>' z='3'/><vertex x='2' y='2' "
                   "z='2'/><vertex x='a>b' y='0' z='0'/><vertex x='4' y='4' z='4'/><vertex x='&lt;' y='1' z='1'/>"
                   "<vertex x='5' y='5' z='5'/>",
                   "<triangle v1='0' v2='1' v3='2'/> text <triangle v1='1' v2='2' v3='3'/>\n\n  \t"
                   "<triangle v1='2' v2='3' v3='4'/>&amp;<triangle v1='3' v2='4' v3='5'/><triangle/>"
                   "<triangle v1='4' v2='5' v3='6'></triangle><triangle v1='0' v2='5' v3='6'/>")),
      Model(Object(kFour + "<?pi <vertex x='1' y='1' z='1'/> ?>" + kFour + "<vertex/><vertices><vertex x='1' "
                   "y='1' z='1'/></vertices>" + kFour,
                   "<triangle v1='0' v2='1' v3='2' pid='3' p1='0'/><triangle v1='0' v2='2' v3='3' pid='3' p1='1'/>"
                   "<triangle v1='0' v2='1' v3='3' pid='4' p1='0' p2='1' p3='2'/><triangle v1='1' v2='2' v3='3'/>"
                   "<triangle v1='1' v2='2' v3='3' cv1='0' cv2='1' cv3='1'/><triangle v1='1' v2='2' v3='3'/>"
                   "<triangle v1='1' v2='2' v3='3' pid='3' p1='1'/><triangle v1='1' v2='2' v3='3' colorid='0'/>")),
      // The text ends inside a run.
      "<model><resources><object><mesh><vertices>" + kFour + kFour + "</vertices><triangles><triangle v1='0' "
      "v2='1' v3='2'/><triangle v1='0' v2='2' v3='3'/><triangle v1='0' v2='1' v3='3'/>",
      "<model><resources><object><mesh><vertices>" + kFour + "</vertices><triangles><triangle v1='0' v2='1' "
      "v3='2'/><triangle v1='0' v2='2' v3='3'/><triangle v1='0' v2='1' v3='3",
  };
  for (const std::string& doc : docs) {
    ThreeMF_Compactor compactor(7);
    const Xml_E root = ParseXml(doc, &compactor);
    EXPECT_EQ(Differs(ThreeMF_TreeToGonsA(root, {&compactor.lists, false}), ThreeMF_TreeToGonsA(ParseXml(doc))), "")
        << doc;
    ExpectSameInBlocks(doc, SmallBlocks());
  }
}

// Runs many blocks long, with styles and texture indices starting in later
// blocks, read in waves of growing size.
TEST(ThreeMfCompactTest, LongRunsInBlocks) {
  std::string vertices, triangles;
  for (int k = 0; k < 3000; ++k) {
    vertices += "<vertex x='" + std::to_string(k) + ".25' y='" + std::to_string(k % 7) + "' z='-1e-3'/>\n";
    if (k < 2) continue;
    std::string extra;
    if (k % 500 == 0) extra = " pid='3' p1='" + std::to_string(k % 2) + "'";
    if (k > 1700 && k % 3 == 0) extra += " cv1='0' cv2='1' cv3='2'";
    if (k % 997 == 0) extra = " colorid='c" + std::to_string(k) + "'";
    triangles += "<triangle v1='" + std::to_string(k - 2) + "' v2='" + std::to_string(k - 1) + "' v3='" +
                 std::to_string(k) + "'" + extra + "/>";
    if (k == 2500) triangles += "<!-- a comment -->";
  }
  const std::string doc = Model(Object(vertices, triangles));
  ExpectSameInBlocks(doc, {1, 13, 64, 100, 1000, 4096, kThreeMfRunBlockBytes});
  ThreeMF_Compactor compactor(64);
  const Xml_E root = ParseXml(doc, &compactor);
  EXPECT_EQ(Differs(ThreeMF_TreeToGonsA(root, {&compactor.lists, false}), ThreeMF_TreeToGonsA(ParseXml(doc))), "");
  EXPECT_EQ(root.FindDescendant("vertices")->Children().size(), 1u);
  // The comment splits the triangles into two runs.
  EXPECT_EQ(root.FindDescendant("triangles")->Children().size(), 3u);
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
