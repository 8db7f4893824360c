// The one-line writer, in both builds.
#include <gtest/gtest.h>

#include "lib/xml/xml_element.h"
#include "tests/lib/xml/tree_helpers.h"

using xmltest::Chain;
using xmltest::Comment;
using xmltest::Make;
using xmltest::WithAttribute;
using xmltest::WithChildren;

// GetText writes one line. After an opening tag and any value come two tabs, then the children
// joined by tabs, then a tab and the closing tag. Values and attribute values are not escaped.
TEST(XmlGetText, EveryShapeOfElement) {
  struct Case {
    const char* what;
    Xml_E element;
    Text text;
  } cases[] = {
      {"bare", Make(TX("br")), TX("<br\t/>")},
      {"attributes", WithAttribute(WithAttribute(Make(TX("img")), TX("src"), TX("a.png")), TX("alt"), TX("")),
       TX("<img\tsrc=\"a.png\"\talt=\"\"\t/>")},
      {"value", WithAttribute(Make(TX("a"), TX("link")), TX("href"), TX("x.htm")),
       TX("<a\thref=\"x.htm\"\t>link</a>")},
      {"children", WithChildren(Make(TX("tr")), {Make(TX("td")), Make(TX("td"), TX("2"))}),
       TX("<tr\t>\t\t<td\t/>\t<td\t>2</td>\t</tr>")},
      {"value and children", WithChildren(Make(TX("p"), TX("v")), {Make(TX("b"))}),
       TX("<p\t>v\t\t<b\t/>\t</p>")},
      {"nested", WithChildren(Make(TX("a")), {WithChildren(Make(TX("b")), {Make(TX("c"))})}),
       TX("<a\t>\t\t<b\t>\t\t<c\t/>\t</b>\t</a>")},
      {"comment", Comment(TX("x")), TX("<!--\tx\t-->")},
      {"comment with children", WithChildren(Comment(TX("x")), {Make(TX("b")), Make(TX("i"))}),
       TX("<!--\tx\t-->\r\n<!--<b\t/>\t<i\t/>-->")},
      {"unnamed with value", Make(TX(""), TX("plain text")), TX("plain text")},
      {"unnamed", Make(TX("")), TX("")},
      {"double quote kept as it is", WithAttribute(Make(TX("s")), TX("v"), TX("say \"hi\"")),
       TX("<s\tv=\"say \"hi\"\"\t/>")},
      {"markup kept as it is", Make(TX("td"), TX("<b>&amp;</b>")), TX("<td\t><b>&amp;</b></td>")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.element.GetText(), c.text) << c.what;
}

TEST(XmlGetText, ChildTextJoinsWithOneTab) {
  Xml_E e = WithChildren(Make(TX("x")), {Make(TX("a")), Comment(TX("c")), Make(TX("b"), TX("1"))});
  // An element without children gives empty child text.
  EXPECT_EQ(e.GetChildText(), TX("<a\t/>\t<!--\tc\t-->\t<b\t>1</b>"));
  EXPECT_EQ(Make(TX("x")).GetChildText(), TX(""));
  // An unnamed element with children writes only them.
  Xml_E group;
  group.AddChild(Make(TX("a")));
  group.AddChild(Make(TX("b")));
  // An unnamed element with children writes only its children's text.
  EXPECT_EQ(group.GetText(), TX("<a\t/>\t<b\t/>"));
}

TEST(XmlGetText, DoubleByteTextPassesUnchanged) {
  // "表" ends in the byte 0x5C in code page 932.
  Xml_E e = WithAttribute(Make(TX("td"), TX("表示")), TX("title"), TX("日本語\\"));
  // The trailing backslash in the attribute passes unchanged, just as the value text does.
  EXPECT_EQ(e.GetText(), TX("<td\ttitle=\"日本語\\\"\t>表示</td>"));
}

// Any tree the reader accepts can be written: no call per level.
TEST(XmlGetText, DeepTreesAreWrittenWhole) {
  const int depth = 200000;
  const Xml_E chain = Chain(TX("a"), depth);
  Text expected;
  // The expected text is built the same way the writer lays out the chain: depth - 1 opening
  // parts, the leaf, then depth - 1 closing parts.
  for (int i = 1; i < depth; ++i) expected += TX("<a\t>\t\t");
  expected += TX("<a\t/>");
  for (int i = 1; i < depth; ++i) expected += TX("\t</a>");
  EXPECT_EQ(chain.GetText(), expected);
  Xml_E group;
  group.AddChild(chain);
  group.AddChild(Make(TX("b")));
  // The group's child text is the whole chain's text, then a tab, then b.
  EXPECT_EQ(group.GetChildText(), expected + TX("\t<b\t/>"));
}
