// The COLLADA records: their text forms, emptiness, bindings, list texts,
// deep copies, and the element summaries on the error stream.
#include "meshpage/readers_xml/collada_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/readers_xml/collada_fixtures.h"

namespace {

// Each record's ToText joins its fields with tabs. An effect's colour prints as eight lowercase
// hex digits, so 0x12 gives "00000012". An effect without an image, or a node without a binding,
// still ends with the tab.
TEST(ColladaDocumentTest, RecordTexts) {
  struct Case {
    const char* what;
    Text text;
    const char* expected;
  };
  // The node binds two symbols, but its ToText ends with the target of the last one only, "mb".
  DAE_Node bound;
  bound.SetName("node1");
  bound.SetValue("geo1");
  bound.Bind("a", "ma");
  bound.Bind("b", "mb");
  DAE_Node unbound;
  unbound.SetName("node1");
  unbound.SetValue("geo1");
  const Case cases[] = {
      {"element: the id", DAE_Geometry("g1", GonsA()).ToText(), "g1"},
      {"image: id, file", DAE_Image("i1", "maps/a b.png").ToText(), "i1\tmaps/a b.png"},
      {"effect without image ends with the tab", DAE_Effect("e1", static_cast<int32_t>(0xFF0000FF), "").ToText(),
       "e1\tff0000ff\t"},
      {"effect, default colour", DAE_Effect("e2", kDaeEffectColor, "img").ToText(), "e2\tff4080c0\timg"},
      {"effect, small colour zero-padded", DAE_Effect("e3", 0x12, "").ToText(), "e3\t00000012\t"},
      {"material: id, effect", DAE_Material("m1", "e1").ToText(), "m1\te1"},
      {"node without binding ends with the tab", unbound.ToText(), "node1\tgeo1\t"},
      {"node: the last binding's target", bound.ToText(), "node1\tgeo1\tmb"},
      {"asset: default unit", DAE_Asset().ToText(), "1.000000"},
  };
  // Each case's label is streamed with the failure, so a mismatch names the record it came from.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;

  // The asset's unit prints with six decimals: the default gives "1.000000", and 0.0254 gives
  // "0.025400".
  DAE_Asset inches;
  inches.unit = 0.0254;
  EXPECT_EQ(inches.ToText(), "0.025400");
}

TEST(ColladaDocumentTest, Emptiness) {
  // A reference record is empty only without both texts; an element looks at its id alone.
  EXPECT_FALSE(DAE_Reference("", "x").IsEmpty());
  EXPECT_FALSE(DAE_Reference("x", "").IsEmpty());
  EXPECT_TRUE(DAE_Reference("", "").IsEmpty());
  EXPECT_TRUE(DAE_Image("", "file.png").IsEmpty());
  EXPECT_FALSE(DAE_Image("id", "").IsEmpty());

  DAE_Node node;
  EXPECT_TRUE(node.IsEmpty());
  EXPECT_TRUE(node.IsEmptyInstance());
  // Binding a symbol, even to an empty target, ends IsEmptyInstance but leaves IsEmpty true.
  node.Bind("s", "");
  EXPECT_TRUE(node.IsEmpty());  // id and url only
  EXPECT_FALSE(node.IsEmptyInstance());
}

TEST(ColladaDocumentTest, BindingsOnePerSymbol) {
  DAE_Node node;
  node.Bind("a", "ma");
  node.Bind("b", "mb");
  // Binding a symbol that is already bound replaces its target and keeps its place, so "a" stays
  // first with "mc" and no third binding appears.
  node.Bind("a", "mc");  // bound anew
  EXPECT_EQ(node.Bindings(), (std::vector<DAE_Binding>{{"a", "mc"}, {"b", "mb"}}));
  ASSERT_NE(node.FindBinding("a"), nullptr);
  EXPECT_EQ(node.FindBinding("a")->target, "mc");
  EXPECT_EQ(node.FindBinding("c"), nullptr);
  // With bindings a→mc and b→mb, GetSymbol and GetTarget here report the first binding, while
  // ToText in RecordTexts showed the last one's target.
  EXPECT_EQ(node.GetSymbol(), "a");
  EXPECT_EQ(node.GetTarget(), "mc");
}

TEST(ColladaDocumentTest, ListTexts) {
  // ListToText ends every record with "\r\n", the last one too. An empty list gives "", and two
  // default geometries give two bare line endings.
  EXPECT_EQ(ListToText(std::vector<DAE_Image>{{"a", "a.png"}, {"b", "b.png"}}), "a\ta.png\r\nb\tb.png\r\n");
  EXPECT_EQ(ListToText(std::vector<DAE_Image>{}), "");
  EXPECT_EQ(ListToText(std::vector<DAE_Geometry>(2)), "\r\n\r\n");

  GonsMtl red;
  red.name = "red";
  red.color = 255;
  EXPECT_EQ(ListToText(std::vector<GonsMtl>{red, GonsMtl()}), red.ToString() + "\r\n" + GonsMtl().ToString() + "\r\n");

  const std::vector<Vec4d> rows = {{1, 0.5, -2, 0}, {1e-7, 1.0 / 3, 1e20, 100}};
  // With the separators "," and ";" each number prints without an exponent: 1e-7 as 0.0000001, 1/3
  // to fifteen digits, and 1e20 written out in full.
  EXPECT_EQ(ListToText(rows, ",", ";"), "1,0.5,-2,0;0.0000001,0.333333333333333,100000000000000000000,100;");
}

TEST(ColladaDocumentTest, CopiesOwnTheirModels) {
  DAE_Document doc;
  Gons part;
  part.vertices = {{1, 2, 3}};
  GonsA model;
  model.push_back(part);
  doc.geometries.emplace_back("g", model);
  DAE_Node n;
  n.Bind("s", "t");
  doc.sceneNodes.push_back(n);

  // Copying the document copies each geometry's model and each node's bindings. Changing the
  // copy's vertex to (9, 9, 9) and rebinding "s" to "u" leave the original's (1, 2, 3) and "t".
  DAE_Document copy = doc;
  copy.geometries[0].Model()[0].vertices[0] = Vec3d(9, 9, 9);
  copy.sceneNodes[0].Bind("s", "u");
  EXPECT_EQ(doc.geometries[0].GetModel()[0].vertices[0], Vec3d(1, 2, 3));
  EXPECT_EQ(doc.sceneNodes[0].FindBinding("s")->target, "t");
}

// A summary is the element's name, then, when it has attributes, their count and the first
// attribute's name and value, all joined by tabs. DAE_PrintElement writes the summary and a
// newline to the error stream and returns true.
TEST(ColladaDocumentTest, ElementSummaries) {
  struct Case {
    const char* xml;
    const char* summary;
  };
  const Case cases[] = {
      {"<library_lights/>", "library_lights"},
      {"<scene><instance_visual_scene url='#s'/></scene>", "scene"},
      {"<library_cameras id='c' name='Cams'/>", "library_cameras\t2\tid\tc"},
      {"<lines count='1' material='m'><p>0 1</p></lines>", "lines\t2\tcount\t1"},
  };
  // The error stream goes to a temporary file for this scope, so Written returns exactly the lines
  // printed below.
  collada_test::ErrorStream errors;
  std::string expected;
  for (const Case& c : cases) {
    const Xml_E element = ParseXml(c.xml);
    EXPECT_EQ(DAE_ElementSummary(element), c.summary) << c.xml;
    EXPECT_TRUE(DAE_PrintElement(element));
    expected += std::string(c.summary) + "\n";
  }
  EXPECT_EQ(DAE_ElementSummary(Xml_E()), "");
  // An empty element gives an empty summary and returns false. Since the expected text gains no
  // line for it, it writes nothing.
  EXPECT_FALSE(DAE_PrintElement(Xml_E()));
  EXPECT_EQ(errors.Written(), expected);
}

TEST(ColladaDocumentTest, ErrorStreamIsUtf8) {
  collada_test::ErrorStream errors;
  // DAE_WriteErr takes text in code page 932 and writes it to the stream as UTF-8.
  DAE_WriteErr("\x83\x82\x83\x66\x83\x8B\n");  // モデル in code page 932
  EXPECT_EQ(errors.Written(), "\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB\n");
}

}  // namespace
