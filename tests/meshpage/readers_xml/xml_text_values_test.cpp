// Big values left in the text (XmlTextValues): the tree read through the
// table is the tree ParseXml gives without it, whatever the value holds, and
// a stand-in of another table, or one written in the file, is plain text.
#include <gtest/gtest.h>

#include <string>

#include "meshpage/readers_xml/xml_parser.h"

namespace {

// The tree as one line, every value read through the table when one is given.
std::string Dump(const Xml_E& e, const XmlTextValues* values) {
  auto of = [values](const Text& v) { return std::string(values ? values->Of(v) : std::string_view(v)); };
  std::string out = e.Name();
  for (const Xml_Attribute& a : e.Attributes()) out += "[" + a.Name() + "=" + of(a.Value()) + "]";
  if (!e.Value().empty()) out += "\"" + of(e.Value()) + "\"";
  if (!e.Children().empty()) {
    out += '{';
    for (const Xml_E& c : e.Children()) out += Dump(c, values) + ";";
    out += '}';
  }
  return out;
}

TEST(XmlTextValuesTest, TreeReadThroughTheTableIsTheTreeWithoutIt) {
  const std::string texts[] = {
      "<a p='1 2 3' q=\"x &amp; y\" r=''><b>  4 5\n6  </b><c>&lt;7&gt;</c><d/>text after</a>",
      "<?xml version='1.0'?><!DOCTYPE a><a><b v='&#65;bc'>x<c/>y</b><!-- note --></a>",
      "<a long='" + std::string(5000, '7') + "'>" + std::string(3000, '8') + "</a>",
      "<a u=unquoted v='unclosed><b>t</b></a>",
      // Text in CDATA sections, or joined across comments: a single CDATA
      // section may stay in the text (nothing to decode), joined text not.
      "<a><b>\n <![CDATA[ 1 2 & 3 ]]> </b><c><![CDATA[4 5 6]]></c><d>7 <!-- c --> 8<?p?>9</d>"
      "<e>&lt;<![CDATA[&lt;]]></e><f x = '1 2 3'/></a>",
      "",
  };
  for (const std::string& text : texts) {
    const std::string plain = Dump(ParseXml(text), nullptr);
    for (const size_t minBytes : {size_t{1}, size_t{3}, size_t{4000}, size_t{1} << 20}) {
      XmlTextValues values(minBytes);
      const Xml_E root = ParseXml(text, nullptr, &values);
      EXPECT_EQ(Dump(root, &values), plain) << text << " / " << minBytes;
    }
  }
}

TEST(XmlTextValuesTest, OnlyBigValuesWithoutReferencesAreLeftInTheText) {
  XmlTextValues values(4);
  const Xml_E root = ParseXml("<a s='abc' big='abcd' ref='a&amp;bcd'>long value</a>", nullptr, &values);
  EXPECT_EQ(*root.FindAttributeValue("s"), "abc");
  EXPECT_NE(*root.FindAttributeValue("big"), "abcd");
  EXPECT_EQ(values.Of(*root.FindAttributeValue("big")), "abcd");
  EXPECT_EQ(*root.FindAttributeValue("ref"), "a&bcd");  // decoded: copied as before
  EXPECT_NE(root.Value(), "long value");
  EXPECT_EQ(values.Of(root.Value()), "long value");
  // A view into the text itself, not a copy.
  const std::string text = "<a p='0123456789'/>";
  XmlTextValues inText(1);
  const Xml_E a = ParseXml(text, nullptr, &inText);
  EXPECT_EQ(inText.Of(*a.FindAttributeValue("p")).data(), text.data() + 6);
  // So is a CDATA section that is an element's whole text.
  const std::string cdata = "<a> <![CDATA[0123456789]]>\n</a>";
  const Xml_E b = ParseXml(cdata, nullptr, &inText);
  EXPECT_EQ(inText.Of(b.Value()), "0123456789");
  EXPECT_EQ(inText.Of(b.Value()).data(), cdata.data() + 13);
}

TEST(XmlTextValuesTest, StandInsOfOtherTablesAndOfTheFileArePlainText) {
  XmlTextValues first(1), second(1);
  const Xml_E a = ParseXml("<a p='first'/>", nullptr, &first);
  const Xml_E b = ParseXml("<a p='second'/>", nullptr, &second);
  const Text& standIn = *a.FindAttributeValue("p");
  EXPECT_EQ(first.Of(standIn), "first");
  EXPECT_EQ(second.Of(standIn), standIn);  // another table's key
  EXPECT_EQ(second.Of(*b.FindAttributeValue("p")), "second");
  // A file that writes a stand-in of the shape (key guessed wrong) keeps its text.
  const std::string forged = "\x01" "0\x02" "0\x02" "0\x02" "0\x02" "0";
  XmlTextValues third(1000);
  const std::string text = "<a p='" + forged + "' q='" + std::string(1000, 'q') + "'/>";  // outlives the views
  const Xml_E c = ParseXml(text, nullptr, &third);
  EXPECT_EQ(third.Of(*c.FindAttributeValue("p")), forged);
  EXPECT_EQ(third.Of(*c.FindAttributeValue("q")), std::string(1000, 'q'));
  EXPECT_EQ(third.Of("not a stand-in"), "not a stand-in");
}

}  // namespace
