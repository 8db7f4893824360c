// HTML builders and the header comment (UTF-16 build).
#include "lib/text/text.h"

#if !TW_NARROW
#include "lib/xml/html_builders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "lib/xml/xml_out.h"
#include "platform/clock.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"
#include "tests/support/whole_file.h"

namespace {

using testsupport::ReadWholeFile;

// 2023-12-05 09:08:07 UTC.
constexpr int64_t kNow = 1701767287;

// Fixed stamps in the layout of the compiler's __TIMESTAMP__, __DATE__ and __TIME__ strings,
// padded day included, so the header text does not depend on when the test was built.
const HT_BuildStamps kStamps{TX("Tue Dec  5 07:06:05 2023"), TX("Dec  5 2023"), TX("08:07:06")};

// The zone and the clock pinned for the header's time line (the present local time).
class PinnedTime : public ::testing::Test {
 protected:
  // Members are built in order: zone first, then the clock at kNow, then the scope that makes it
  // the current clock, so the header's Time line reads 2023/12/05 09:08:07.
  testsupport::ScopedTimeZone utc_{"UTC"};
  plat::FakeClock clock_{kNow};
  plat::ScopedClock use_clock_{&clock_};
};

}  // namespace

using HtmlHeader = PinnedTime;
using HtmlPage = PinnedTime;

TEST(HtmlBuilders, StyleTexts) {
  // The two declarations are joined by a tab, and each ends with " ;".
  EXPECT_EQ(CssCenterBlock(), TX("margin-left : auto ;\tmargin-right : auto ;"));
  EXPECT_EQ(CssTextAlignCenter(), TX("text-align : center ;"));
  EXPECT_EQ(CssTextAlignRight(), TX("text-align : right ;"));
}

// Each case builds one element and compares its one-line text: tabs separate the name, the
// attributes and the closing, and an element with no content closes as " />".
TEST(HtmlBuilders, ElementsAsOneLine) {
  struct Case {
    const char* what;
    Xml_E element;
    Text text;
  } cases[] = {
      {"a", HT_Make_a(TX("x.htm"), TX("X")), TX("<a\thref=\"x.htm\"\t>X</a>")},
      {"a without text keeps both tags", HT_Make_a(TX("x.htm"), TX("")), TX("<a\thref=\"x.htm\"\t> </a>")},
      {"img_src", HT_Make_img_src(TX("c"), TX("s.png")), TX("<img\tclass=\"c\"\tsrc=\"s.png\"\t/>")},
      {"img_src without class", HT_Make_img_src(TX(""), TX("s.png")), TX("<img\tsrc=\"s.png\"\t/>")},
      {"img_src without src", HT_Make_img_src(TX(""), TX("")), TX("<img\tsrc=\"\"\t/>")},
      {"img", HT_Make_img(TX("c"), TX("s.png"), TX("t")),
       TX("<img\tclass=\"c\"\tsrc=\"s.png\"\talt=\"t\"\ttitle=\"t\"\t/>")},
      {"a_img", HT_Make_a_img(TX("c"), TX("s.png"), TX("h.htm")),
       TX("<a\thref=\"h.htm\"\t><img\tclass=\"c\"\tsrc=\"s.png\"\talt=\"h.htm\"\ttitle=\"h.htm\"\t/></a>")},
      {"a_img without src", HT_Make_a_img(TX("c"), TX(""), TX("h.htm")), TX("<a\thref=\"h.htm\"\t> </a>")},
      {"br", HT_Make_br(), TX("<br\t/>")},
      {"hr", HT_Make_hr(), TX("<hr\t/>")},
      {"div", HT_Make_div(), TX("<div\t/>")},
      {"div_text", HT_Make_div_text(TX("t")), TX("<div\t>t</div>")},
      {"div_center", HT_Make_div_center(), TX("<div\tstyle=\"text-align : center ;\"\t/>")},
      {"div_align_right", HT_Make_div_align_right(), TX("<div\tstyle=\"text-align : right ;\"\t/>")},
      {"div_right", HT_Make_div_right(TX("r")), TX("<div\tstyle=\"text-align : right ;\"\t>r</div>")},
      {"meta_charset", HT_Make_meta_charset(), TX("<meta\tcharset=\"UTF-8\"\t/>")},
      {"meta_viewport", HT_Make_meta_viewport(),
       TX("<meta\tname=\"viewport\"\tcontent=\"width=device-width,initial-scale=1.0\"\t/>")},
      {"html", HT_Make_html(), TX("<html\tlang=\"ja\"\t/>")},
      {"link", HT_Make_link(TX("icon"), TX("i.ico")), TX("<link\trel=\"icon\"\thref=\"i.ico\"\t/>")},
      {"stylesheet", HT_Make_stylesheet(TX("s.css")), TX("<link\trel=\"stylesheet\"\thref=\"s.css\"\t/>")},
      {"script", HT_Make_script(TX("module"), TX("m.js")), TX("<script\ttype=\"module\"\tsrc=\"m.js\"\t>\t</script>")},
      {"script_js", HT_Make_script_js(TX("j.js")),
       TX("<script\ttype=\"text/javascript\"\tsrc=\"j.js\"\t>\t</script>")},
      {"script_js without src", HT_Make_script_js(TX("")), TX("<script\ttype=\"text/javascript\"\t>\t</script>")},
      {"style", HT_Make_style(TX("p{}")), TX("<style\t>p{}</style>")},
      {"title", HT_Make_title(TX("T")), TX("<title\t>T</title>")},
      {"td_center", HT_Make_td_center(TX(""), TX("s.png"), TX("h"), TX("t")),
       TX("<td\tstyle=\"text-align : center ;\"\t>\t\t<a\thref=\"h\"\t>t</a>\t<br\t/>\t"
          "<a\thref=\"h\"\t><img\tsrc=\"s.png\"\talt=\"h\"\ttitle=\"h\"\t/></a>\t</td>")},
  };
  // The case's name is printed on failure, so the failing builder is easy to find.
  for (const Case& c : cases) EXPECT_EQ(c.element.GetText(), c.text) << c.what;
}

TEST(HtmlBuilders, GroupsAddTheirChildrenInPlace) {
  Xml_E head(TX("head"));
  // The title built from an empty text is an empty element, and adding it leaves head with no
  // child.
  head.AddChild(HT_Make_title(TX("")));
  EXPECT_TRUE(HT_Make_title(TX("")).IsEmptyElement());
  EXPECT_EQ(head.GetChildCount(), 0);

  Xml_E cell(TX("td"));
  // A link item puts its three parts into the cell itself, not into a wrapper, so the cell holds a
  // link, a br and a second link.
  cell.AddChild(HT_Make_link_item(TX("c"), TX("s.png"), TX("h"), TX("t")));
  ASSERT_EQ(cell.GetChildCount(), 3);
  EXPECT_EQ(cell.GetChildElement(1).GetName(), TX("br"));

  Xml_E row(TX("tr"));
  // Each pair adds two cells to the row; with an empty image source the first cell holds only a
  // space, and with an empty text the link holds a space.
  row.AddChild(HT_Make_td_pair(TX("c"), TX("s.png"), TX("h"), TX("t")));
  row.AddChild(HT_Make_td_pair(TX("c"), TX(""), TX("h"), TX("")));
  // CreateElement with depth 0 gives one line per tag, each nesting level adding one leading tab.
  EXPECT_EQ(Xml_Out::CreateElement(row, 0),
            (TextList{
                TX("<tr\t>"),
                TX("\t<td\tstyle=\"text-align : center ;\"\t>"),
                TX("\t\t<a\thref=\"h\"\t><img\tclass=\"c\"\tsrc=\"s.png\"\talt=\"h\"\ttitle=\"h\"\t/></a>"),
                TX("\t\t</td>"),
                TX("\t<td\t>"),
                TX("\t\t<a\thref=\"h\"\t>t</a>"),
                TX("\t\t</td>"),
                TX("\t<td\tstyle=\"text-align : center ;\"\t> </td>"),
                TX("\t<td\t>"),
                TX("\t\t<a\thref=\"h\"\t> </a>"),
                TX("\t\t</td>"),
                TX("\t</tr>"),
            }));
}

TEST_F(HtmlHeader, TextFromStampsPathAndClock) {
  // The first line comes from the timestamp stamp, the EXE line from the date and time stamps plus
  // the program path, and the Time line from the pinned clock in UTC.
  EXPECT_EQ(HT_HeaderText(kStamps, TX("/opt/tw/pagelift")),
            TX("\r\n"
               "HTML Exporter\t1.02\t2023/12/05 07:06:05\thtmout\r\n"
               "EXE          \t    \t2023/12/05 08:07:06\t/opt/tw/pagelift\r\n"
               "Time         \t    \t2023/12/05 09:08:07\r\n"));
  // Two-digit days and other months.
  HT_BuildStamps stamps{TX("Sat Aug 30 23:59:58 2014"), TX("Jan 31 2015"), TX("00:00:01")};
  // An empty path still leaves the tab before the line break on the EXE line.
  Text text = HT_HeaderText(stamps, TX(""));
  EXPECT_NE(text.find(TX("\t2014/08/30 23:59:58\thtmout")), Text::npos);
  EXPECT_NE(text.find(TX("\t2015/01/31 00:00:01\t\r\n")), Text::npos);
}

TEST_F(HtmlHeader, CommentHoldsNoDoubleHyphen) {
  // In a comment, every "--" has its second hyphen turned into a tab: "my--tools" becomes
  // "my-\ttools" and "---x" becomes "-\t-x", since the third hyphen now follows a tab.
  Xml_E header = HT_HeaderElement(HT_HeaderText(kStamps, TX("/opt/my--tools/---x")));
  EXPECT_TRUE(header.IsComment());
  EXPECT_EQ(header.GetValue().find(TX("--")), Text::npos);
  EXPECT_NE(header.GetValue().find(TX("/opt/my-\ttools/-\t-x")), Text::npos);
  const Text line = header.GetText();
  // The comment's value starts with a tab and a line break, so "<!--" is followed by "\t\r\n"
  // before the first header line and the value ends with "\r\n\t" before "-->".
  EXPECT_EQ(line.substr(0, 8), TX("<!--\t\r\nH"));
  EXPECT_EQ(line.substr(line.size() - 6), TX("\r\n\t-->"));
}

TEST_F(HtmlHeader, BuiltFromThisBuildAndProgram) {
  // The header made from this build's own stamps and the path from get_arv.
  Xml_E header = HT_Header();
  const Text value = header.GetValue();
  EXPECT_EQ(value.substr(0, 23), TX("\t\r\nHTML Exporter\t1.02\t2"));
  Text path = get_arv();
  // Applies the same hyphen rule to the path, so the expected EXE line matches even when the path
  // holds "--".
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i - 1] == u'-' && path[i] == u'-') path[i] = u'\t';
  }
  EXPECT_NE(value.find(TX("\t") + path + TX("\r\n")), Text::npos);
  EXPECT_NE(value.find(TX("Time         \t    \t2023/12/05 09:08:07\r\n")), Text::npos);
  // The compiler's stamps (padded days included) read as real dates.
  EXPECT_EQ(value.find(TX("1900/")), Text::npos);
  EXPECT_EQ(value.find(TX("/00/")), Text::npos);
}

// A whole index-like page, written and compared byte for byte.
TEST_F(HtmlPage, MatchesGolden) {
  // Scratch space for the page file, used only by this test.
  testsupport::Scratch scratch;

  Xml_E head(TX("head"));
  head.AddChild(HT_Make_meta_charset());
  head.AddChild(HT_Make_meta_viewport());
  head.AddChild(HT_Make_title(TX("アップロード 2023")));
  head.AddChild(HT_Make_stylesheet(TX("css/site.css")));
  head.AddChild(HT_Make_script_js(TX("")));
  head.AddChild(HT_Make_script_js(TX("js/jquery.min.js")));
  head.AddChild(HT_Make_style(TX("table { border : 0 ; }")));
  // A script with no source but with attributes holding double quotes, and both kinds of quotes,
  // so the golden fixes how attribute values are quoted.
  Xml_E onload = HT_Make_script(TX("text/javascript"), TX(""));
  onload.AddAttribute(TX("data-init"), TX("go(\"slider\")"));
  onload.AddAttribute(TX("data-both"), TX("it's \"quoted\""));
  head.AddChild(onload);

  Xml_E row(TX("tr"));
  row.AddChild(HT_Make_td_center(TX("thumb"), TX("a.png"), TX("a.html"), TX("a.html")));
  row.AddChild(HT_Make_td_pair(TX("thumb"), TX("b.jpg"), TX("b.qmo"), TX("モデル b")));
  row.AddChild(HT_Make_td_pair(TX(""), TX(""), TX("c.txt"), TX("")));
  Xml_E table(TX("table"));
  table.AddAttribute(TX("style"), CssCenterBlock());
  table.AddChild(row);
  Xml_E center = HT_Make_div_center();
  center.AddChild(table);

  Xml_E body(TX("body"));
  body.AddChild(HT_HeaderElement(HT_HeaderText(kStamps, TX("/opt/tw/bin/pagelift"))));
  body.AddChild(HT_Make_div_text(TX("3 files &amp; 1 folder")));
  body.AddChild(center);
  body.AddChild(HT_Make_hr());
  body.AddChild(HT_Make_div_right(TX("2023/12/05")));
  body.AddChild(HT_Make_a(TX("../"), TX("")));
  body.AddChild(HT_Make_br());

  Xml_E html = HT_Make_html();
  html.AddChild(head);
  html.AddChild(body);

  // The save takes a UTF-16 path, so the scratch path is converted first.
  ASSERT_TRUE(SaveHtmlDocument(html, Utf8ToUtf16(scratch.Join("index.html"))));
  const std::string written = scratch.Read("index.html");
  const std::string golden = std::string(TW_XML_GOLDEN_DIR) + "/index_page.html";
  // With TW_UPDATE_GOLDEN set, the golden file is rewritten from this output before the
  // comparison, so that run always passes.
  if (std::getenv("TW_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << written;
  EXPECT_EQ(written, ReadWholeFile(golden));
}

#endif
