// The indented writer, the HTML page writer and style texts (UTF-16 build).
#include "lib/text/text.h"

#if !TW_NARROW
#include "lib/xml/xml_out.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib/files/file_io.h"
#include "lib/folders/folders.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/clock.h"
#include "tests/lib/xml/tree_helpers.h"
#include "tests/support/recording_meters.h"
#include "tests/support/scratch.h"

using xmltest::Chain;
using xmltest::Comment;
using xmltest::Make;
using xmltest::WithAttribute;
using xmltest::WithChildren;

// CreateElement returns one line per tag, indented by one tab per depth level. An element with
// children closes one tab deeper than it opened. An unnamed root gives no lines, and a comment
// with children is one entry with CRLF line breaks inside it.
TEST(XmlOut, LinesForEveryShapeOfElement) {
  struct Case {
    const char* what;
    Xml_E element;
    int32_t depth;
    TextList lines;
  } cases[] = {
      {"unnamed root writes nothing", WithChildren(Make(TX("")), {Make(TX("a"))}), 0, {}},
      {"bare", Make(TX("br")), 0, {TX("<br\t/>")}},
      {"attributes only", WithAttribute(Make(TX("img")), TX("src"), TX("a.png")), 2, {TX("\t\t<img\tsrc=\"a.png\"\t/>")}},
      {"value", WithAttribute(Make(TX("a"), TX("x")), TX("href"), TX("h")), 1, {TX("\t<a\thref=\"h\"\t>x</a>")}},
      {"children, closing tag one tab deeper",
       WithChildren(Make(TX("ul")), {Make(TX("li"), TX("1")), WithChildren(Make(TX("li")), {Make(TX("b"))})}),
       0,
       {TX("<ul\t>"), TX("\t<li\t>1</li>"), TX("\t<li\t>"), TX("\t\t<b\t/>"), TX("\t\t</li>"), TX("\t</ul>")}},
      {"value and children", WithChildren(Make(TX("p"), TX("v")), {Make(TX("br"))}), 0,
       {TX("<p\t>v"), TX("\t<br\t/>"), TX("\t</p>")}},
      {"comment", Comment(TX("note")), 1, {TX("\t<!--\tnote\t-->")}},
      {"comment with children is one entry",
       WithChildren(Comment(TX("c")), {Make(TX("a")), WithChildren(Make(TX("b")), {Make(TX("i"))})}),
       1,
       {TX("\t<!--\tc\t-->\r\n\t<!--\r\n\t\t<a\t/>\r\n\t\t<b\t>\r\n\t\t\t<i\t/>\r\n\t\t\t</b>\r\n\t\t-->")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Xml_Out::CreateElement(c.element, c.depth), c.lines) << c.what;
}

// Values are written in double quotes unless they hold a double quote and no single quote; then
// single quotes are used.
TEST(XmlOut, AttributeQuotesKeepTheMarkupWhole) {
  struct Case {
    Text value;
    Text written;
  } cases[] = {
      {TX("plain"), TX("v=\"plain\"")},
      {TX("it's"), TX("v=\"it's\"")},
      {TX("alert(\"x\")"), TX("v='alert(\"x\")'")},
      // Both kinds: double quotes, the double quote as an entity.
      {TX("say \"it's\""), TX("v=\"say &quot;it's&quot;\"")},
      {TX("'\"'"), TX("v=\"'&quot;'\"")},
  };
  for (const Case& c : cases) {
    Xml_E e = WithAttribute(Make(TX("s")), TX("v"), c.value);
    EXPECT_EQ(Xml_Out::CreateElement(e, 0), TextList{TX("<s\t") + c.written + TX("\t/>")});
  }
  // The one-line writer keeps double quotes in every case.
  Xml_E script = WithAttribute(Make(TX("s")), TX("v"), TX("alert(\"x\")"));
  EXPECT_EQ(script.GetText(), TX("<s\tv=\"alert(\"x\")\"\t/>"));
}

// The chain runs e0 to e16: 16 opening lines, one leaf and 16 closing lines make 33. Indentation
// stops at 13 tabs, so e16, which would need 16 tabs, gets 13.
TEST(XmlOut, IndentationStopsAtThirteenTabs) {
  Xml_E chain = Make(TX("e16"));
  for (int i = 15; i >= 0; --i) {
    Xml_E parent(TX("e") + ToText(i));
    parent.AddChild(chain);
    chain = parent;
  }
  TextList lines = Xml_Out::CreateElement(chain, 0);
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[12], Text(12, u'\t') + TX("<e12\t>"));
  EXPECT_EQ(lines[13], Text(13, u'\t') + TX("<e13\t>"));
  EXPECT_EQ(lines[16], Text(13, u'\t') + TX("<e16\t/>"));
  EXPECT_EQ(lines[17], Text(13, u'\t') + TX("</e15>"));
  EXPECT_EQ(lines[32], TX("\t</e0>"));
  // A negative depth gives no indentation.
  EXPECT_EQ(Xml_Out::CreateElement(Make(TX("x")), -3), TextList{TX("<x\t/>")});
}

// The comment's entry splits into its own line, "<!--", 2 * depth - 1 chain lines and the closing
// "-->", which makes 2 * depth + 2 parts. The leaf is part depth + 1, which is 2 + (depth - 1).
TEST(XmlOut, DeepTreesAreWrittenWhole) {
  const int depth = 200000;
  Xml_E comment = Comment(TX("c"));
  comment.AddChild(Chain(TX("a"), depth));
  const TextList lines = Xml_Out::CreateElement(comment, 0);
  ASSERT_EQ(lines.size(), 1u);
  const Text entry = lines[0];
  const TextList parts = SplitLines(entry, true);
  ASSERT_EQ(parts.size(), size_t{2} * depth + 2);
  EXPECT_EQ(parts[2], TX("\t<a\t>"));
  EXPECT_EQ(parts[depth + 1], Text(13, u'\t') + TX("<a\t/>"));
  EXPECT_EQ(parts[2 * depth], TX("\t\t</a>"));
  EXPECT_EQ(parts.back(), TX("\t-->"));
  // Without the comment, the chain alone gives depth - 1 opening lines, the leaf and depth - 1
  // closing lines.
  EXPECT_EQ(Xml_Out::CreateElement(Chain(TX("b"), depth), 0).size(), size_t{2} * depth - 1);
}

TEST(XmlOut, MeterStepsOncePerChild) {
  testsupport::RecordingMeters log;
  Xml_E list(TX("ul"));
  for (int i = 0; i < 12; ++i) list.AddChild(Make(TX("li"), ToText(i)));
  // The 14 lines are the opening tag, 12 items and the closing tag.
  EXPECT_EQ(Xml_Out::CreateElement(list, 0).size(), 14u);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].caption, TX("Xml_Out::CreateElement ..."));
  EXPECT_EQ(log.entries()[0].total, 12u);
  EXPECT_EQ(log.entries()[0].steps, 12u);
  EXPECT_TRUE(log.entries()[0].ended);
  EXPECT_EQ(MessageBase::Depth(), 0);
}

// Only elements with children open a meter. Each meter's total and steps equal its child count: 3
// for ul, 2 for the first li and 1 for the last.
TEST(XmlOut, OneMeterPerElementWithChildren) {
  // ul(li(b, i), li="2", li(b)): the list and the two items with children.
  testsupport::RecordingMeters log;
  Xml_E list = WithChildren(Make(TX("ul")), {WithChildren(Make(TX("li")), {Make(TX("b")), Make(TX("i"))}),
                                             Make(TX("li"), TX("2")), WithChildren(Make(TX("li")), {Make(TX("b"))})});
  // The 10 lines are: ul, li, b, i, /li, li="2", li, b, /li and /ul.
  EXPECT_EQ(Xml_Out::CreateElement(list, 0).size(), 10u);
  const auto& meters = log.entries();
  ASSERT_EQ(meters.size(), 3u);
  const uint32_t counts[] = {3, 2, 1};
  for (size_t i = 0; i < meters.size(); ++i) {
    EXPECT_EQ(meters[i].total, counts[i]) << i;
    EXPECT_EQ(meters[i].steps, counts[i]) << i;
    EXPECT_TRUE(meters[i].ended) << i;
  }
  EXPECT_EQ(MessageBase::Depth(), 0);
}

TEST(XmlStyle, DeclarationsWithBothPartsTrimmed) {
  v_Xml_Style empty;
  EXPECT_EQ(empty.GetText(), TX(""));

  v_Xml_Style styles;
  styles.Add(TX("margin-left"), TX("auto"));
  styles.Add(TX(""), TX("skipped"));
  styles.Add(TX("skipped"), TX(""));
  styles.Add(TX("color"), TX("red"));
  // Entries with an empty name or an empty value are skipped, and the rest are written as "name :
  // value ;" joined by a tab.
  EXPECT_EQ(styles.GetText(), TX("margin-left : auto ;\tcolor : red ;"));
}

class HtmlDocument : public ::testing::Test {
 protected:
  Text PathOf(const std::string& name) const { return Utf8ToUtf16(scratch_.Join(name)); }

  testsupport::Scratch scratch_;
  // clock_ is declared before use_clock_, so it already exists when ScopedClock takes its address,
  // and it is destroyed after ScopedClock.
  plat::FakeClock clock_{1700000000};
  plat::ScopedClock use_clock_{&clock_};
};

TEST_F(HtmlDocument, UnnamedRootWritesOnlyTheDoctype) {
  // An unnamed root writes no lines, so only the doctype line and its CRLF are left.
  EXPECT_TRUE(SaveHtmlDocument(Xml_E(), PathOf("empty.html")));
  EXPECT_EQ(scratch_.Read("empty.html"), "<!DOCTYPE html>\r\n");
}

TEST_F(HtmlDocument, Utf8WithoutMarkAndCrLfAfterEveryLine) {
  Xml_E html(TX("html"));
  html.AddChild(Make(TX("title"), TX("日本語")));
  EXPECT_TRUE(SaveHtmlDocument(html, PathOf("page.html")));
  // The file holds UTF-8 with no byte order mark, and each line ends in CRLF, the last one
  // included.
  EXPECT_EQ(scratch_.Read("page.html"),
            "<!DOCTYPE html>\r\n<html\t>\r\n\t<title\t>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</title>\r\n\t</html>\r\n");
}

TEST_F(HtmlDocument, FailedWriteLeavesARescueCopyInTheWorkFolder) {
  const Text path = PathOf("missing/sub/page.html");
  // The parent folders do not exist, so the save fails, and the check on the next step shows they
  // are not created.
  EXPECT_FALSE(SaveHtmlDocument(Make(TX("p"), TX("x")), path));
  EXPECT_FALSE(scratch_.Exists("missing"));
  const Text rescue = GetWorkFolder() + ReplaceUnsafeChars(path);
  // ReplaceUnsafeChars removes '/' from the path, so the rescue file sits directly in the work
  // folder.
  EXPECT_EQ(rescue.find(u'/', GetWorkFolder().size()), Text::npos);
  EXPECT_EQ(ReadFileBytes(rescue), ToBytes(std::string("<!DOCTYPE html>\r\n<p\t>x</p>\r\n")));
}

#endif
