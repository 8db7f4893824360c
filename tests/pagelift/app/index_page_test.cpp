// The index page: a folder of mixed files against golden files (page and
// link snippet), and the page's edge cases.
#include "pagelift/app/index_page.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "tests/pagelift/app/index_fixture.h"
#include "tests/pagelift/app/mixed_folder.h"
#include "tests/support/occurrences.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;

const fs::path kGolden = fs::path(TW_SOURCE_DIR) / "tests/pagelift/app/golden";

Text ResultUrl() { return TX("https://uploads.example/Test/upload/data/"); }

class IndexPage : public IndexTest {
 protected:
  const std::string folder = "tmp/Tarnwell.tmp/pagelift/20231205/094107";

  // Builds the page for the scratch folder and returns its text (UTF-8).
  std::string Build(const std::string& page = "kim_index.htm") {
    EXPECT_TRUE(MakeIndexPage(At(folder), FromUtf8(page)));
    return scratch.Read(folder + "/" + page);
  }
  // A link snippet without rules or scripts of its own.
  void PlainSnippet() { scratch.Write("docs/Temp/Tarnwell/_Setting/main_lnk.htm", "<p>links</p>"); }
  void Files(std::initializer_list<const char*> names) {
    for (const char* name : names) scratch.Write(folder + "/" + name, "x");
  }
};

// The header comment names this build and program: those two lines are
// replaced by markers before comparing.
std::string WithoutBuildLines(const std::string& page) {
  std::string out;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("HTML Exporter\t1.02\t", 0) == 0) line = "HTML Exporter\t1.02\t@SOURCE_TIME@\thtmout\r";
    if (line.rfind("EXE          \t    \t", 0) == 0) line = "EXE          \t    \t@BUILD_TIME@\t@PROGRAM@\r";
    out += line + "\n";
  }
  return out;
}

void ExpectGolden(const std::string& actual, const std::string& name) {
  const fs::path file = kGolden / name;
  if (std::getenv("TW_UPDATE_GOLDEN")) std::ofstream(file, std::ios::binary) << actual;
  EXPECT_EQ(actual, ReadWholeFile(file)) << "golden file " << name;
}

TEST_F(IndexPage, MixedFolderMatchesGolden) {
  SetIndexPageSettings({ResultUrl, nullptr});
  const testsupport::MixedFolder mixed = testsupport::WriteMixedFolder(scratch.Join("tmp"));
  const std::string page = Build();
  ExpectGolden(WithoutBuildLines(page), "index_page.htm");
  ExpectGolden(scratch.Read("docs/Temp/Tarnwell/_Setting/main_lnk.htm"), "main_lnk.htm");

  // CR LF only, no byte-order mark, no name as markup.
  EXPECT_EQ(testsupport::Occurrences(page, "\n"), testsupport::Occurrences(page, "\r\n"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n", 0), 0u);
  for (const char* markup : {"<img src=x", "<svg", "\"><", "href=\"javascript:"}) {
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  }
  // The stale thumbnail went, the current ones stayed.
  EXPECT_FALSE(fs::exists(fs::path(mixed.site) / mixed.staleThumbnail));
  for (const std::string& t : mixed.thumbnails) EXPECT_TRUE(fs::exists(fs::path(mixed.site) / t)) << t;
}

TEST_F(IndexPage, OnlyImages) {
  PlainSnippet();
  Files({"b.png", "a.jpg", "c.svg", "d.BMP"});
  const std::string page = Build();
  EXPECT_EQ(testsupport::Occurrences(page, "jquery.min.js"), 1u);
  EXPECT_EQ(testsupport::Occurrences(page, "jquery.bxslider.min.js"), 1u);
  EXPECT_EQ(testsupport::Occurrences(page, "jquery.bxslider.css"), 1u);
  EXPECT_EQ(testsupport::Occurrences(page, "class=\"bxslider\""), 1u);
  EXPECT_EQ(testsupport::Occurrences(page, "class=\"slider\""), 4u);
  // The only rule is the time stamp's, which closes the body.
  EXPECT_EQ(testsupport::Occurrences(page, "<hr"), 1u);
  EXPECT_NE(page.find("<hr\t/>\r\n\t\t<div\tstyle=\"text-align : right ;\"\t>2023/12/05 09:41:07</div>"),
            std::string::npos);
  EXPECT_NE(page.find("<!--\tEH_mark\t-->\r\n\t\t</body>"), std::string::npos);
}

// A picture's name is its alternative text and title, as text; only the
// addresses are percent-encoded. The title is the slide show's caption, which
// it reads as markup: escaped twice, it shows the name.
TEST_F(IndexPage, SliderNamesAreTextOnlyAddressesAreEncoded) {
  PlainSnippet();
  struct Case {
    const char* name;
    const char* slide;
  } cases[] = {
      {"plain.png", "<a\thref=\"plain.png\"\t><img\tclass=\"slider\"\tsrc=\"plain.png\"\talt=\"plain.png\"\t"
                    "title=\"plain.png\"\t/></a>"},
      {"写真 テスト.png", "<a\thref=\"写真%20テスト.png\"\t><img\tclass=\"slider\"\tsrc=\"写真%20テスト.png\"\t"
                         "alt=\"写真 テスト.png\"\ttitle=\"写真 テスト.png\"\t/></a>"},
      {"a&b <c>.png", "<a\thref=\"a%26b%20%3Cc%3E.png\"\t><img\tclass=\"slider\"\tsrc=\"a%26b%20%3Cc%3E.png\"\t"
                      "alt=\"a&amp;b &lt;c&gt;.png\"\ttitle=\"a&amp;amp;b &amp;lt;c&amp;gt;.png\"\t/></a>"},
  };
  for (const Case& c : cases) Files({c.name});
  const std::string page = Build();
  for (const Case& c : cases) EXPECT_EQ(testsupport::Occurrences(page, std::string("<div\t>") + c.slide + "</div>"), 1u) << c.name;
}

TEST_F(IndexPage, NoImages) {
  PlainSnippet();
  Files({"notes.txt"});
  const std::string page = Build();
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("bxslider"), std::string::npos);
  // The image table is there without rows; the files' table follows a rule.
  EXPECT_NE(page.find("<table\tstyle=\"margin-left : auto ;\tmargin-right : auto ;\"\t>\r\n\r\n\r\n\r\n\r\n</table>"),
            std::string::npos);
  EXPECT_EQ(testsupport::Occurrences(page, "<table"), 2u);
  EXPECT_EQ(testsupport::Occurrences(page, "<hr"), 2u);
}

// Which table each file goes to, in order of the tables.
TEST_F(IndexPage, FilesSortedIntoTables) {
  PlainSnippet();
  Files({"a.HTML", "b.htm", "c.html", "notes.txt", "photo.jpeg", "anim.gif", "pic.PNG", "x.xhtml"});
  const std::string page = Build();
  const auto at = [&](const char* name) { return page.find(std::string("href=\"") + name + "\"\t>"); };
  const size_t rule1 = page.find("<hr");
  const size_t rule2 = page.find("<hr", rule1 + 1);
  const size_t stamp = page.find("<hr", rule2 + 1);
  ASSERT_NE(stamp, std::string::npos);
  // Images table.
  EXPECT_LT(at("pic.PNG"), rule1);
  // Pages: names ending in "html" first, then in "htm".
  for (const char* name : {"a.HTML", "c.html", "x.xhtml", "b.htm"}) {
    EXPECT_GT(at(name), rule1) << name;
    EXPECT_LT(at(name), rule2) << name;
  }
  EXPECT_LT(at("a.HTML"), at("c.html"));
  EXPECT_LT(at("c.html"), at("x.xhtml"));
  EXPECT_LT(at("x.xhtml"), at("b.htm"));
  // The rest: other pictures are no images here; a name ending in "html"
  // without the point before it is listed here too.
  for (const char* name : {"anim.gif", "notes.txt", "photo.jpeg", "x.xhtml"}) {
    EXPECT_GT(page.find(std::string("href=\"") + name + "\"\t>", rule2), rule2) << name;
    EXPECT_LT(page.find(std::string("href=\"") + name + "\"\t>", rule2), stamp) << name;
  }
}

TEST_F(IndexPage, PageAlreadyThereIsSavedAside) {
  Files({"a.txt"});
  scratch.Write(folder + "/kim_index.htm", "first");
  Build();
  Build();
  const fs::path rescue = Utf16ToUtf8(GetRescuePath(At(folder + "/kim_index.htm"), false));
  EXPECT_EQ(ReadWholeFile(rescue / "kim_index.000.htm"), "first");
  EXPECT_NE(ReadWholeFile(rescue / "kim_index.001.htm").find("<!DOCTYPE html>"), std::string::npos);
  // The listing was made before the page was written: the first page is a file of the folder.
  EXPECT_NE(scratch.Read(folder + "/kim_index.htm").find("href=\"kim_index.htm\""), std::string::npos);
}

TEST_F(IndexPage, TitleAndHeadComments) {
  SetIndexPageSettings({ResultUrl, nullptr});
  Files({"a.txt"});
  const std::string page = Build("a<b>--c.htm");
  EXPECT_NE(page.find("<title\t>a&lt;b&gt;--c</title>"), std::string::npos);
  EXPECT_NE(page.find("<!--\thttps://uploads.example/Test/upload/data/\t-->"), std::string::npos);
}

TEST_F(IndexPage, LinkSnippetFromTheSettingsFileOrTheDefault) {
  Files({"a.txt"});
  // Made on first use, then read as the user left it.
  std::string page = Build();
  const std::string snippet = scratch.Read("docs/Temp/Tarnwell/_Setting/main_lnk.htm");
  EXPECT_NE(page.find("<div\t><div\tstyle=\"text-align : center ;\tfont-size : 300% ;\"\t>"), std::string::npos);
  scratch.Write("docs/Temp/Tarnwell/_Setting/main_lnk.htm", "<p>my <b>site</b></p>");
  page = Build();
  EXPECT_NE(page.find("<div\t><p>my <b>site</b></p></div>"), std::string::npos);

  // A configured file that exists replaces it; one that does not is passed over.
  static std::string configured;
  configured = scratch.Join("links.html");
  SetIndexPageSettings({nullptr, [] { return FromUtf8(configured); }});
  page = Build();
  EXPECT_NE(page.find("<div\t><p>my <b>site</b></p></div>"), std::string::npos);
  scratch.Write("links.html", "<nav>home</nav>");
  page = Build();
  EXPECT_NE(page.find("<div\t><nav>home</nav></div>"), std::string::npos);
}

// Made also where nothing has made the settings folder yet.
TEST_F(IndexPage, LinkSnippetFileIsMadeWithItsFolder) {
  ASSERT_FALSE(fs::exists(scratch.Join("docs/Temp")));
  EXPECT_EQ(GetMainLinkPath(), At("docs/Temp/Tarnwell/_Setting/main_lnk.htm"));
  EXPECT_EQ(GetMainLinkHtml(), MakeMainLinkPage());
  EXPECT_EQ(scratch.Read("docs/Temp/Tarnwell/_Setting/main_lnk.htm"), Utf16ToUtf8(MakeMainLinkPage()));
}

TEST_F(IndexPage, StyleFromTheWidthSettings) {
  SetPreferences("img_width_slider=80%\r\nimg_width_data_br=250px\r\n");
  EXPECT_EQ(MakeCssSlider(), TX("\t\t\t.slider\t{\r\n\t\t\t\twidth\t\t\t:\t80%\t;\r\n"
                                "\t\t\t\tborder-style\t:\thidden\t;\r\n\t\t\t\t}\r\n"));
  EXPECT_EQ(MakeCssWidth(TX("data_br"), TX("300px")), TX("\t\t\t.data_br\t{\r\n\t\t\t\twidth\t\t\t:\t250px\t;\r\n\t\t\t\t}\r\n"));
  EXPECT_EQ(MakeCssWidth(TX("index"), TX("200px")), TX("\t\t\t.index\t{\r\n\t\t\t\twidth\t\t\t:\t200px\t;\r\n\t\t\t\t}\r\n"));
  const Text css = MakeIndexCss();
  EXPECT_EQ(css.substr(0, 2), TX("\r\n"));
  size_t last = 0;
  for (const Char* block : {TX("\timg\t{"), TX(".slider\t{"), TX(".n_view\t{"), TX(".data_3d\t{"), TX(".data_br\t{"),
                            TX(".data_ia\t{"), TX(".index\t{")}) {
    const size_t at = css.find(block);
    ASSERT_NE(at, Text::npos) << Utf16ToUtf8(block);
    EXPECT_GT(at, last);
    last = at;
  }
}

TEST_F(IndexPage, SlideShowScriptsFromTheScriptServer) {
  SetPreferences("http___2019_10=http:\r\nserver_2019_10=//127.0.0.1:8123\r\n");
  const Xml_E group = MakeScriptLinks();
  ASSERT_EQ(group.GetChildCount(), 4);
  EXPECT_EQ(group.GetChildElement(0).GetAttributeValue(TX("src")),
            TX("http://127.0.0.1:8123/_lib/js/jquery/jquery/1.9.1/jquery.min.js"));
  EXPECT_EQ(group.GetChildElement(1).GetAttributeValue(TX("src")),
            TX("http://127.0.0.1:8123/_lib/js/jquery/bxslider/4.1.2/jquery.bxslider.min.js"));
  EXPECT_EQ(group.GetChildElement(2).GetAttributeValue(TX("href")),
            TX("http://127.0.0.1:8123/_lib/js/jquery/bxslider/4.1.2/jquery.bxslider.css"));
  const Xml_E ready = group.GetChildElement(3);
  EXPECT_EQ(ready.GetAttributeCount(), 1);
  EXPECT_EQ(ready.GetValue().size(), 224u);
  EXPECT_NE(ready.GetValue().find(TX("\t//\tcontrols  \t:\tfalse   \t\r\n")), Text::npos);
}

TEST_F(IndexPage, UnwritablePageGivesFalse) {
  Files({"a.txt"});
  fs::create_directories(scratch.Join(folder + "/taken.htm"));  // a folder where the page would go
  EXPECT_FALSE(MakeIndexPage(At(folder), TX("taken.htm")));
  EXPECT_FALSE(MakeIndexPage(At("tmp/Tarnwell.tmp/pagelift/missing"), TX("p.htm")));
}

}  // namespace
