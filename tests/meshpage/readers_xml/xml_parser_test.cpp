// The XML parser: tree shape and root rule, tag splitting, quoted runs, end
// tags, references, the depth bound, items that cannot be read, and a plain
// recursive reading of the same rules as the reference for the scanner.
#include "meshpage/readers_xml/xml_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lib/text/encoding.h"
#include "tests/support/recording_meters.h"
#include "tests/support/scratch.h"

namespace {

// The tree as one line: name[attr=value,...]"value"{children}.
std::string Dump(const Xml_E& e) {
  std::string out = e.Name();
  if (!e.Attributes().empty()) {
    out += '[';
    for (const Xml_Attribute& a : e.Attributes()) out += a.Name() + "=" + a.Value() + ",";
    out += ']';
  }
  if (!e.Value().empty()) out += "\"" + e.Value() + "\"";
  if (!e.Children().empty()) {
    out += '{';
    for (const Xml_E& c : e.Children()) out += Dump(c) + ";";
    out += '}';
  }
  return out;
}

struct ParseCase {
  const char* what;
  std::string text;
  std::string tree;
};

template <size_t N>
void ExpectTrees(const ParseCase (&cases)[N]) {
  for (const ParseCase& c : cases) EXPECT_EQ(Dump(ParseXml(c.text)), c.tree) << c.what;
}

TEST(XmlParserTest, TreesAndRootRule) {
  const ParseCase cases[] = {
      {"declaration dropped by the root rule", "<?xml version=\"1.0\"?>\n<X3D a=\"1\">content</X3D>",
       "X3D[a=1,]\"content\""},
      {"document type declaration takes the root as its last child",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE X3D PUBLIC \"x\" \"y.dtd\">\n<X3D><Scene/></X3D>", "X3D{Scene;}"},
      {"document type declaration alone is the result",
       "<!DOCTYPE X3D PUBLIC \"x\" \"y.dtd\">\n<X3D><Scene/></X3D>", "!DOCTYPE{X3D{Scene;};}"},
      {"a comment after the root is passed over", "<a><b/></a><!-- c -->", "a{b;}"},
      {"processing instructions, comments and blanks after the root",
       "<?xml version=\"1.0\"?>\n<a/>\r\n<!-- c -->\n<?pi x='1'?>\n<!---->\n\n", "a"},
      {"after a document type declaration's root",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE X3D PUBLIC \"x\" \"y.dtd\">\n<X3D><Scene/></X3D>\n<!-- c -->\n<?pi?>\n",
       "X3D{Scene;}"},
      {"an element after a comment is still the result", "<a/><!-- c --><b/>", "b"},
      {"only comments and instructions: the last", "<?xml?><!-- c -->", "---\"\t c \t\""},
      {"unnamed item: its last element", "<\v><a/><!-- c --></\v>", "a"},
      {"comment as an unnamed item's last child after the root", "<r/><\v><!-- c --></\v>", "r"},
      {"value trimmed, inner line break kept, text after a child dropped", "<a>  w1\r\n w2  <b/> more</a>",
       "a\"w1\r\n w2\"{b;}"},
      {"attributes: quotes, slash inside quotes, unquoted, without =", "<a x='1' y=\"2/3\" z=4/5 w />",
       "a[x=1,y=2/3,z=4,]"},
      {"empty text", "", "root"},
      {"text without a tag", "just words > here", "root"},
      {"unclosed child ends at its parent's end tag", "<a><b></a>", "a{b;}"},
      {"end tag of another name skipped up to the own one", "<a><b></c><d/></b><e/></a>", "a{b;e;}"},
      {"end tag with blanks", "<a><b></b ><c/></a >", "a{b;c;}"},
      {"end tag of a longer name does not close", "<a><ab/></abc><c/></a>", "a{ab;}"},
      {"blanks around = before a quoted value", "<a x = \"1\"/>", "a[x=1,]"},
      {"processing instruction inside", "<a><?pi v='1'?></a>", "a{pi[v=1,];}"},
      {"empty processing instruction and comment", "<a><?\?><!----><!--></a>", "a{---\"\t\t\";---\"\t\t\";}"},
      {"comment text unchanged", "<a><!-- x &amp; y --></a>", "a{---\"\t x &amp; y \t\";}"},
      {"CDATA is text", "<a><![CDATA[x]]><b/></a>", "a\"x\"{b;}"},
      {"several roots: the last", "<a/><b/>", "b"},
      {"unnamed top item stands for its children", "<\v>text<a/><b/>", "b"},
      {"unnamed element's children go to its parent", "<r><\v><a/><b/></r>", "r{a;b;}"},
      {"document type declaration without children", "<?xml?><!DOCTYPE x>", ""},
      {"stray > and text between top items", "> <a/> x", "a"},
  };
  ExpectTrees(cases);
}

TEST(XmlParserTest, MendItemThatCannotBeReadEndsTheContent) {
  // Each of these would leave the position where it is; the element ends
  // there with what it holds, and the parse ends.
  const ParseCase cases[] = {
      {"unterminated comment", "<a><b/><!-- never closed", "a{b;}"},
      {"unterminated processing instruction", "<a><b/><?pi", "a{b;}"},
      {"< without a later >", "<a><b/><c x='1'", "a{b;}"},
      {"nested: every level ends", "<a><b><c/><!--", "a{b{c;};}"},
      {"the end tag inside the broken comment closes; the scan goes on after it", "<a><b/><!-- </a> <c/>", "c"},
      {"at the top the scan goes on", "<!-- x <b/>", "b"},
      {"at the top: < without >", "<a", "root"},
  };
  ExpectTrees(cases);
}

TEST(XmlParserTest, MendReferencesDecoded) {
  const ParseCase cases[] = {
      {"value", "<a>&lt;b&gt;</a>", "a\"<b>\""},
      {"attribute value", "<t url='a&amp;b.png' q=\"&quot;x&quot;\" p='&apos;'/>", "t[url=a&b.png,q=\"x\",p=',]"},
      {"names", "<a&#x62;c d&#101;f='1'/>", "abc[def=1,]"},
      {"numeric, decimal and hex", "<a>&#38;&#x26;&#65;&#x4A;&#X4A;</a>", "a\"&&AJ&#X4A;\""},
      {"once only", "<a>&amp;lt;</a>", "a\"&lt;\""},
      {"unknown and declared entities stay", "<!DOCTYPE x [<!ENTITY e \"boom\">]><x a='&e;'>&e; &nbsp; &</x>",
       "!DOCTYPE\"]>\"{x[a=&e;,]\"&e; &nbsp; &\";}"},
      {"not characters stay", "<a>&#0;&#xD800;&#x110000;&#;&#x;&#12a;&#99999999999;</a>",
       "a\"&#0;&#xD800;&#x110000;&#;&#x;&#12a;&#99999999999;\""},
      {"code page 932 characters", "<a>&#x3042;&#12356;</a>", "a\"\x82\xa0\x82\xa2\""},
      {"characters code page 932 cannot hold", "<a>&#x1F600;&#x0E01;x</a>", "a\"__x\""},
      {"a reference cut by the end", "<a v='&am'/>", "a[v=&am,]"},
  };
  ExpectTrees(cases);
  EXPECT_EQ(DecodeXmlReferences("a&amp;b&#x2F;c"), "a&b/c");
  EXPECT_EQ(DecodeXmlReferences(""), "");
  EXPECT_EQ(DecodeXmlReferences("&&amp;&"), "&&&");
}

// An element's text however it is written: CDATA sections give their
// content as it stands, comments and processing instructions in it are
// passed over (they stay children) and the text on both sides joined.
TEST(XmlParserTest, MendTextWrittenAnyLegalWay) {
  const ParseCase cases[] = {
      {"CDATA", "<f><![CDATA[0 0 1 1]]></f>", "f\"0 0 1 1\""},
      {"CDATA between blanks and text", "<f>\n 0 0 <![CDATA[1]]> 1\n</f>", "f\"0 0 1 1\""},
      {"CDATA split in two", "<f><![CDATA[0 0 ]]><![CDATA[1 1]]></f>", "f\"0 0 1 1\""},
      {"CDATA holding < and &", "<f><![CDATA[a<b>&amp;]]]></f>", "f\"a<b>&amp;]\""},
      {"CDATA holding ]]", "<f><![CDATA[x]]]]><![CDATA[>y]]></f>", "f\"x]]>y\""},
      {"references beside CDATA decoded, inside not", "<f>&lt;<![CDATA[&lt;]]>&#32;</f>", "f\"<&lt; \""},
      {"blank CDATA trimmed with the text", "<f> <![CDATA[ \t]]> <b/></f>", "f{b;}"},
      {"empty CDATA", "<f>a<![CDATA[]]>b</f>", "f\"ab\""},
      {"comment", "<f>0 0 <!-- c -->1 1</f>", "f\"0 0 1 1\"{---\"\t c \t\";}"},
      {"comment holding markup", "<f>0<!-- <b/> </f> -->1</f>", "f\"01\"{---\"\t <b/> </f> \t\";}"},
      {"processing instruction", "<f>0 0 <?pi v='1'?> 1 1</f>", "f\"0 0  1 1\"{pi[v=1,];}"},
      {"comment, instruction and CDATA in a row", "<f>a<!--c--><?p?><![CDATA[b]]><!--d-->c<g/>d</f>",
       "f\"abc\"{---\"\tc\t\";p;---\"\td\t\";g;}"},
      {"a reference is not joined across a comment", "<f>&am<!---->p;</f>", "f\"&amp;\"{---\"\t\t\";}"},
      {"text after a child passed over, CDATA too", "<f>a<g/>b<![CDATA[c]]><!--d-->e</f>", "f\"a\"{g;---\"\td\t\";}"},
      {"unterminated CDATA ends the content", "<f>a<![CDATA[b</f>", "f\"a\""},
      {"CDATA between children passes over", "<f><g/><![CDATA[<h/>]]><i/></f>", "f{g;i;}"},
      {"CDATA at the top passes over", "<![CDATA[<a/>]]><b/>", "b"},
      {"an end tag inside CDATA does not close", "<f><![CDATA[</f>]]><g/></f>", "f\"</f>\"{g;}"},
  };
  ExpectTrees(cases);
}

// Attributes however they are written: blanks (blank, tab, line break) on
// either side of "=" before a quoted value read as if written without them.
TEST(XmlParserTest, MendAttributesWrittenAnyLegalWay) {
  const struct {
    const char* tag;
    const char* tree;
  } cases[] = {
      {"a x = \"1\"", "a[x=1,]"},
      {"a x\t=\n'1'", "a[x=1,]"},
      {"a x\r\n=\r\n\"1\" y = '2'", "a[x=1,y=2,]"},
      {"a x =\"1\"", "a[x=1,]"},
      {"a x= '1'", "a[x=1,]"},
      {"a x = \"a b/c\"", "a[x=a b/c,]"},
      {"a x = '&lt;&amp;'", "a[x=<&,]"},
      {"a x = \"1\" /", "a[x=1,]"},
      {"?xml version = \"1.0\"", "?xml[version=1.0,]"},
      // Not a name, "=" and a quoted value: read as before.
      {"a x = 1", "a[=,]"},
      {"a x =1", "a[=1,]"},
      {"a x= y='2'", "a[x=,y=2,]"},
      {"a x=", "a[x=,]"},
      {"a = '1'", "a[=,]"},
      {"a w x = '1'", "a[x=1,]"},
      {"a x = = '1'", "a[=,=,]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseXmlTag(c.tag)), c.tree) << c.tag;
  EXPECT_EQ(Dump(ParseXml("<?xml version = '1.0'?>\n<X3D a\t=\t\"1\">\n<S b\n=\n'2'/></X3D>")), "X3D[a=1,]{S[b=2,];}");
}

// The plain-tag reader leaves to the parser what it reads another way.
TEST(XmlParserTest, PlainReadersLeaveOtherSpellingsToTheParser) {
  XmlPlainTag tag;
  EXPECT_EQ(ReadPlainTag("<v x=\"1\"/>", 0, tag), 9u);
  EXPECT_EQ(ReadPlainTag("<v x = \"1\"/>", 0, tag), std::string_view::npos);
  EXPECT_EQ(ReadPlainTag("<v x\t='1'/>", 0, tag), std::string_view::npos);
  // A value read the plain way is whole only when its end tag follows.
  std::string_view value;
  EXPECT_EQ(ReadPlainEndTag("<x>1 2</x>", ReadPlainValue("<x>1 2</x>", 3, value), "x"), 9u);
  EXPECT_EQ(value, "1 2");
  for (const char* text : {"<x>1 <!-- c -->2</x>", "<x>1 <![CDATA[2]]></x>", "<x>1 <?p?>2</x>"})
    EXPECT_EQ(ReadPlainEndTag(text, ReadPlainValue(text, 3, value), "x"), std::string_view::npos) << text;
}

TEST(XmlParserTest, SplitTagTable) {
  struct Case {
    const char* tag;
    TextList tokens;
  };
  const Case cases[] = {
      {"a x='1' y=\"2/3\" z=4/5 w /", {"a", "x='1'", "y=\"2/3\"", "z=4", "5", "w"}},
      {"/a", {"a"}},
      {"a\tb\r\nc\vd\fe", {"a", "b", "c", "d", "e"}},
      {"x=\"a b\"c d", {"x=\"a b\"c", "d"}},
      {"x='unclosed / y", {"x='unclosed / y"}},
      {"\"\"", {"\"\""}},
      {"  ", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitXmlTag(c.tag), c.tokens) << c.tag;
}

TEST(XmlParserTest, ParseTagTable) {
  struct Case {
    const char* tag;
    std::string tree;
  };
  const Case cases[] = {
      {"  a  b='1'  ", "a[b=1,]"},
      {"?x?", ""},
      {"?", "?"},
      {"!-- c --", ""},
      {"!----", ""},
      {"a b=\"'q'\" c='\"' d=''", "a[b='q',c=\",d=,]"},
      {"a b=x=y", "a[b=x=y,]"},
      {"a b=1 b=2", "a[b=1,b=2,]"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Dump(ParseXmlTag(c.tag)), c.tree) << c.tag;
}

TEST(XmlParserTest, ScannerPieces) {
  size_t k = 2;
  EXPECT_EQ(ReadQuotedRun("a='b c' d", '\'', k), "'b c'");
  EXPECT_EQ(k, 6u);
  k = 0;
  EXPECT_EQ(ReadQuotedRun("\"open", '"', k), "\"open");
  EXPECT_EQ(k, 5u);
  k = 0;
  EXPECT_EQ(ReadQuotedRun("a'b'", '\'', k), "");
  EXPECT_EQ(k, 0u);

  EXPECT_EQ(ReadTagName("  <abc def>", 0), "abc");
  EXPECT_EQ(ReadTagName("<ab/>", 0), "ab");
  EXPECT_EQ(ReadTagName("</ab>", 0), "");
  EXPECT_EQ(ReadTagName("no tag", 0), "");
  EXPECT_EQ(ReadTagName("<abc", 0), "abc");
  EXPECT_EQ(ReadTagName("x<a\vb>", 0), "a\vb");

  size_t i = 0;
  EXPECT_TRUE(FindCharFrom("a>b>", i, '>'));
  EXPECT_EQ(i, 1u);
  EXPECT_TRUE(FindCharFrom("a>b>", i, '>'));
  EXPECT_EQ(i, 1u);
  i = 2;
  EXPECT_TRUE(FindCharFrom("a>b>", i, '>'));
  EXPECT_EQ(i, 3u);
  i = 0;
  EXPECT_FALSE(FindCharFrom("abc", i, '>'));
  EXPECT_EQ(i, 0u);
}

TEST(XmlParserTest, ImportXmlPositions) {
  struct Case {
    std::string text;
    size_t from;
    size_t after;
    std::string tree;
  };
  const Case cases[] = {
      {"<a>v</a> rest", 0, 7, "a\"v\""},
      {"<a/>", 0, 3, "a"},
      {"<!-- c -->", 0, 9, "---\"\t c \t\""},
      {"<?xml version='1'?>", 0, 18, "xml[version=1,]"},
      {"<!-- open", 0, 0, ""},
      {"<a", 0, 0, ""},
      {"  <b></b>", 0, 8, "b"},
      {"<a><b>", 0, 6, "a{b;}"},
  };
  for (const Case& c : cases) {
    size_t i = c.from;
    EXPECT_EQ(Dump(ImportXml(c.text, i)), c.tree) << c.text;
    EXPECT_EQ(i, c.after) << c.text;
  }
}

TEST(XmlParserTest, MeterPerTopLevelElement) {
  testsupport::RecordingMeters meters;
  const std::string text = "<?xml version='1.0'?><a><b/><c/></a>";
  ParseXml(text);
  size_t imports = 0;
  for (const auto& m : meters.entries()) {
    if (m.caption != "import xml ...") continue;
    ++imports;
    EXPECT_EQ(m.total, text.size());
    EXPECT_TRUE(m.ended);
  }
  EXPECT_EQ(imports, 1u);  // the declaration has no content to show
}

// ---- Depth ----

std::string Nested(size_t depth, const std::string& inner) {
  std::string text;
  for (size_t d = 0; d < depth; ++d) text += "<e>";
  text += inner;
  for (size_t d = 0; d < depth; ++d) text += "</e>";
  return text;
}

size_t Depth(const Xml_E& root, std::string* innermostValue = nullptr) {
  size_t depth = 1;
  const Xml_E* e = &root;
  while (!e->Children().empty()) {
    e = &e->Children().front();
    ++depth;
  }
  if (innermostValue) *innermostValue = e->Value();
  return depth;
}

TEST(XmlParserTest, MendDepthBound) {
  const XmlTooDeepScope tooDeep;
  std::string innermost;
  // The bound itself is read whole; copying, writing and destroying such a
  // tree take no stack per level.
  {
    const Xml_E root = ParseXml("<?xml version='1.0'?>" + Nested(kXmlMaxDepth, "deep"));
    EXPECT_EQ(Depth(root, &innermost), kXmlMaxDepth);
    EXPECT_EQ(innermost, "deep");
    Xml_E copy = root;
    EXPECT_EQ(Depth(copy), kXmlMaxDepth);
    std::string written;
    for (size_t d = 1; d < kXmlMaxDepth; ++d) written += "<e\t>\t\t";
    written += "<e\t>deep</e>";
    for (size_t d = 1; d < kXmlMaxDepth; ++d) written += "\t</e>";
    EXPECT_EQ(root.GetText(), written);
  }
  EXPECT_EQ(tooDeep.Count(), 0u);
  EXPECT_EQ(tooDeep.Line(), "");
  // Elements deeper are left out and counted, with the comments among them;
  // what comes after them is read.
  {
    const std::string text = "<r>" + Nested(kXmlMaxDepth, "<f/><!-- c --><?p?>") + "<after/></r>";
    const Xml_E root = ParseXml(text, nullptr);
    EXPECT_EQ(Depth(root, &innermost), kXmlMaxDepth);
    EXPECT_EQ(innermost, "");
    ASSERT_EQ(root.Children().size(), 2u);
    EXPECT_EQ(root.Children().back().Name(), "after");
    EXPECT_EQ(tooDeep.Count(), 2u);  // the innermost e and f
    EXPECT_EQ(tooDeep.Line(), "left out (elements nested deeper than 10000 levels are not read): 2 elements");
  }
  // Far deeper, unclosed, without a single end tag.
  {
    const XmlTooDeepScope inner;
    std::string text;
    for (int d = 0; d < 300000; ++d) text += "<e>";
    EXPECT_EQ(Depth(ParseXml(text)), kXmlMaxDepth);
    EXPECT_EQ(inner.Count(), 300000 - kXmlMaxDepth);
  }
  // A scope inside another counts for itself; the outer one goes on.
  EXPECT_EQ(tooDeep.Count(), 2u);
  size_t at = 0;
  ImportXml(Nested(kXmlMaxDepth + 1, ""), at);
  EXPECT_EQ(tooDeep.Line(), "left out (elements nested deeper than 10000 levels are not read): 3 elements");
}

// Deeper elements are read by the same rules as any: their end tags, values
// and broken items end where they would, and the rest of the text is read
// as it would be without the bound.
TEST(XmlParserTest, DeeperElementsReadByTheSameRules) {
  const struct {
    const char* what;
    std::string inside;  // at the bound, inside its innermost element
    std::string tree;    // of the innermost element kept
    uint64_t left;
  } cases[] = {
      {"value kept, child left out", "<v>x<!-- c -->y<w a = '1'/></v><z/>", "e{v\"xy\";z;}", 1},
      {"an end tag in a CDATA section does not close", "<v><w><![CDATA[</w></v>]]></w></v><z/>", "e{v;z;}", 1},
      {"unclosed, closed by the parent's end tag", "<v><w><w><w></v><z/>", "e{v;z;}", 3},
      {"an unterminated comment ends the content", "<v><w><!-- ", "e{v;}", 1},
      {"end tags of other names passed over", "<v><w></x></y><x/></w></v><z/>", "e{v;z;}", 1},
  };
  for (const auto& c : cases) {
    const XmlTooDeepScope tooDeep;
    const Xml_E root = ParseXml(Nested(kXmlMaxDepth - 1, c.inside));
    const Xml_E* e = &root;
    for (size_t d = 1; d < kXmlMaxDepth - 1 && !e->Children().empty(); ++d) e = &e->Children().front();
    EXPECT_EQ(Dump(*e), c.tree) << c.what;
    EXPECT_EQ(tooDeep.Count(), c.left) << c.what;
  }
}

// ---- Work stays linear ----

// Inputs that cost quadratic time (or never end) when every element searches
// the rest of the text, or an item that cannot be read is tried again per
// level; they must finish and give these trees.
TEST(XmlParserTest, MendLinearOnHostileShapes) {
  const size_t n = 200000;
  auto repeat = [](const std::string& piece, size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t k = 0; k < count; ++k) out += piece;
    return out;
  };
  std::string unclosed = "<r>";
  for (size_t k = 0; k < n; ++k) unclosed += "<b" + std::to_string(k) + "></r>";
  EXPECT_EQ(ParseXml(unclosed).Name(), "b" + std::to_string(n - 1));

  EXPECT_EQ(Dump(ParseXml(repeat("<", 4 * n))), "root");
  EXPECT_EQ(Dump(ParseXml(repeat("<a ", 2 * n))), "root");
  EXPECT_EQ(Dump(ParseXml(repeat("<!--", 2 * n))), "root");
  EXPECT_EQ(Dump(ParseXml(repeat("<?", 2 * n))), "root");
  EXPECT_EQ(Dump(ParseXml(repeat("<a><![CDATA[x]]></a>", n))), "a\"x\"");
  EXPECT_EQ(Dump(ParseXml("<a>" + repeat("<![CDATA[", 2 * n))), "a");
  EXPECT_EQ(ParseXml("<a>" + repeat("x<!---->", 2 * n) + "</a>").Value(), repeat("x", 2 * n));
  // End tags whose names never end, met while looking for an unclosed element's end.
  EXPECT_EQ(Dump(ParseXml("<a>" + repeat("</", 2 * n))), "a");

  // Deep unclosed elements, then an item that cannot be read, or a long tail
  // without any tag: every level ends there at once.
  const std::string deep = repeat("<a>", kXmlMaxDepth - 1);
  EXPECT_EQ(Depth(ParseXml(deep + "<!--" + repeat("x", 4 * n))), kXmlMaxDepth - 1);
  EXPECT_EQ(Depth(ParseXml(deep + "<b/>" + repeat("y", 4 * n))), kXmlMaxDepth);
}

// ---- The scanner against a plain reading of the same rules ----

// The rules read literally: one call per level, every search from the
// current position through the rest of the text.
class ReferenceParser {
 public:
  explicit ReferenceParser(std::string_view text) : t_(text) {}

  Xml_E Parse() {
    // Every top-level item, an unnamed one as its children.
    std::vector<Item> items;
    for (size_t i = 0; i < t_.size(); ++i) {
      if (t_[i] != '<') continue;
      Item item = Content(i);
      if (!item.e.Name().empty()) {
        items.push_back(item);
        continue;
      }
      for (size_t k = 0; k < item.e.Children().size(); ++k)
        items.push_back(Item{item.e.Children()[k], item.childMarkup[k], {}});
    }
    if (items.empty()) return Xml_E("root");
    if (items.size() == 1) return items[0].e;
    const Item& last = LastElement(items);
    if (last.e.Name() != "!DOCTYPE") return last.e;
    const std::vector<Xml_E>& children = last.e.Children();
    if (children.empty()) return Xml_E();
    // Only a top-level one knows which of its children are markup.
    if (last.childMarkup.size() != children.size()) return children.back();
    for (size_t k = children.size(); k-- > 0;)
      if (!last.childMarkup[k]) return children[k];
    return children.back();
  }

 private:
  static bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }
  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  }

  // An element read, whether it is a comment or a processing instruction, and
  // the same for each of its children.
  struct Item {
    Xml_E e;
    bool markup = false;
    std::vector<bool> childMarkup;
  };

  // The last item that is not markup, else the last.
  static const Item& LastElement(const std::vector<Item>& items) {
    for (size_t k = items.size(); k-- > 0;)
      if (!items[k].markup) return items[k];
    return items.back();
  }

  Item Content(size_t& i) {
    const size_t npos = std::string_view::npos;
    Item item;
    Xml_E& e = item.e;
    if (i >= t_.size()) return item;
    if (t_[i] != '<') {
      const size_t lt = t_.find('<', i);
      if (lt == npos) return item;
      i = lt;
    }
    if (t_.substr(i, 4) == "<!--") {
      const size_t p = t_.find("-->", i);
      if (p == npos) return item;
      e.SetComment(std::string(t_.substr(i + 4, p > i + 4 ? p - i - 4 : 0)));
      i = p + 2;
      item.markup = true;
      return item;
    }
    if (t_.substr(i, 2) == "<?") {
      const size_t p = t_.find("?>", i);
      if (p == npos) return item;
      e = ParseXmlTag(t_.substr(i + 2, p > i + 2 ? p - i - 2 : 0));
      i = p + 1;
      item.markup = true;
      return item;
    }
    if (t_.substr(i, 9) == "<![CDATA[") {
      // Text: no element.
      const size_t p = t_.find("]]>", i + 9);
      if (p != npos) i = p + 2;
      return item;
    }
    const std::string name = ReadTagName(t_, i);
    const size_t q = t_.find('>', i);
    if (q == npos) return item;
    const std::string_view tag = t_.substr(i + 1, q - i - 1);
    e = ParseXmlTag(tag);
    i = q;
    if (!Trim(tag).empty() && Trim(tag).back() == '/') return item;
    ++i;
    const size_t r = t_.find('<', i);
    size_t valueEnd = npos;
    if (r != npos) {
      e.SetValue(Value(i, valueEnd));
      i = r;
    }
    while (!ReadTagName(t_, i).empty()) {
      const size_t lt = t_[i] == '<' ? i : t_.find('<', i);
      Item child = Content(i);
      if (i == lt) break;  // nothing could be read there
      e.AddChild(child.e);
      // An unnamed child stands for its children.
      if (!child.e.Name().empty()) item.childMarkup.push_back(child.markup);
      else item.childMarkup.insert(item.childMarkup.end(), child.childMarkup.begin(), child.childMarkup.end());
    }
    // Content that ended with the value ends where the value ended.
    if (valueEnd != npos && i < valueEnd) i = valueEnd;
    for (size_t p = t_.find("</", i); p != npos; p = t_.find("</", p + 1)) {
      const std::string_view after = t_.substr(p + 2);
      if (after.substr(0, name.size()) == name && (after.size() == name.size() || EndsName(after[name.size()]))) {
        i = p + 1;
        FindCharFrom(t_, i, '>');
        break;
      }
    }
    return item;
  }

  // The text from k up to the first "<" that begins neither a comment, a
  // processing instruction nor a CDATA section (or one that does not end),
  // those passed over and a CDATA section's content taken as it stands;
  // trimmed at both ends, references decoded outside CDATA. end: that "<",
  // npos when no "<" follows.
  std::string Value(size_t k, size_t& end) const {
    const size_t npos = std::string_view::npos;
    std::vector<std::pair<std::string, bool>> pieces;  // text, whether CDATA
    for (;;) {
      const size_t lt = t_.find('<', k);
      end = lt;
      if (lt == npos) break;
      pieces.emplace_back(t_.substr(k, lt - k), false);
      size_t after = npos;
      if (t_.substr(lt, 4) == "<!--") {
        if (const size_t p = t_.find("-->", lt); p != npos) after = p + 3;
      } else if (t_.substr(lt, 2) == "<?") {
        if (const size_t p = t_.find("?>", lt); p != npos) after = p + 2;
      } else if (t_.substr(lt, 9) == "<![CDATA[") {
        if (const size_t p = t_.find("]]>", lt + 9); p != npos) {
          pieces.emplace_back(t_.substr(lt + 9, p - lt - 9), true);
          after = p + 3;
        }
      }
      if (after == npos) break;
      k = after;
    }
    // Blank pieces at the ends go, and the blanks of the first and last others.
    while (!pieces.empty() && Trim(pieces.front().first).empty()) pieces.erase(pieces.begin());
    while (!pieces.empty() && Trim(pieces.back().first).empty()) pieces.pop_back();
    if (pieces.empty()) return "";
    std::string& front = pieces.front().first;
    front.erase(0, front.size() - std::string(Trim(front + "x")).size() + 1);
    std::string& back = pieces.back().first;
    back.resize(std::string(Trim("x" + back)).size() - 1);
    std::string value;
    for (const auto& [text, cdata] : pieces) value += cdata ? text : DecodeXmlReferences(text);
    return value;
  }

  std::string_view t_;
};

TEST(XmlParserTest, ScannerAgreesWithThePlainReading) {
  const std::vector<std::string> pieces = {
      "<a>", "</a>", "<b x='1'>", "</b>", "<c/>", "<a y=\"2/3\" >", "text", " ", "\r\n", "<!-- c -->", "<!--",
      "-->", "<?pi v='1'?>", "<?", "?>", "<", ">", "/", "</", "<!DOCTYPE d>", "&amp;", "</ab>", "<ab>", "< >",
      "<>", "'", "\"", "<![CDATA[x]]>", "<\v>", "</a >", "<?xml version='1.0'?>", "</c>", "</>",
      "<![CDATA[", "]]>", "<![CDATA[ <b> &amp; ]]>", "<![CDATA[]]>", "<b x = '1' y\n=\t\"2\">", "=", " = ",
      "&#32;",
  };
  std::mt19937 random(20261214);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    ASSERT_EQ(Dump(ParseXml(text)), Dump(ReferenceParser(text).Parse())) << text;
  }
}

TEST(XmlParserTest, LoadXmlReadsTheFileDecoded) {
  testsupport::Scratch scratch;
  // UTF-8 with a byte-order mark; the text reaches the tree as code page 932.
  scratch.Write("a.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><nxr name=\"\xE3\x81\x82\"/>");
  const Xml_E root = LoadXml(scratch.Join("a.xml"));
  EXPECT_EQ(Dump(root), "nxr[name=\x82\xa0,]");
  EXPECT_EQ(Dump(LoadXml(scratch.Join("missing.xml"))), "root");
  scratch.Write("empty.xml", "");
  EXPECT_EQ(Dump(LoadXml(scratch.Join("empty.xml"))), "root");
}

// The view is DecodeText's text; text that decoding leaves as it is stays in
// the bytes and nothing is held.
TEST(XmlParserTest, TextViewAsDecodeTextGivesIt) {
  struct Case {
    const char* name;
    std::string bytes;
    bool inBytes;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "<a x=\"1\"/>", true},
      {"ascii cut at a zero byte", std::string("<a/>\0<b/>", 9), true},
      {"utf8 mark and ascii", "\xEF\xBB\xBF<a/>", true},
      {"shift_jis", "<a n=\"\x82\xA0\"/>", true},
      {"utf8 mark and non-ascii", "\xEF\xBB\xBF<a n=\"\xE3\x81\x82\"/>", false},
      {"utf8 without mark", "<a n=\"\xE3\x81\x82\"/>", false},
      {"utf16le", std::string("\xFF\xFE<\0a\0/\0>\0", 10), false},
      {"utf16be of an odd length", std::string("\xFE\xFF\0<\0a\0/\0>\0", 11), false},
  };
  for (const Case& c : cases) {
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    Text held;
    const std::string_view view = XmlTextView(bytes, held);
    EXPECT_EQ(Text(view), DecodeText(bytes)) << c.name;
    EXPECT_EQ(held.empty(), c.inBytes) << c.name;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    if (c.inBytes && !view.empty()) {
      EXPECT_TRUE(view.data() >= begin && view.data() + view.size() <= begin + bytes.size()) << c.name;
    }
  }
}

}  // namespace
