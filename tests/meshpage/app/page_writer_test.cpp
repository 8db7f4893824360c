/*
 * Tests for the page writer. Export_HTML fills a template with the model's name and box and writes
 * an .html page beside the model, creating the template in the work folder's w_Conf folder when
 * there is none. InstallTemplate sets aside a template older than the install stamp, copying it to
 * ".old" and to the rescue folder, and writes the built-in one in its place. The fixture fixes the
 * time zone, clock and scratch folder and collects log records. It also resets the preference
 * choice before and after each test, so settings written by WritePreferences are read afresh.
 */
#include "meshpage/app/page_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log_sink/log_sink.h"
#include "lib/settings/ini.h"
#include "lib/web/web_roots.h"
#include "platform/clock.h"
#include "tests/support/occurrences.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"
#include "tests/support/whole_file.h"

namespace {

using testsupport::ReadWholeFile;

// TW_SOURCE_DIR is pasted in as a string literal, so the golden files are read from, and updated
// in, the source tree rather than the build folder.
const std::string kGoldenDir = TW_SOURCE_DIR "/tests/meshpage/app/golden/page/";

// 2021-08-11 14:47:03 in central European summer time.
constexpr int64_t kInstallStamp = 1628686023;

// Parent folders are made first so a test can write into conf_ or below out_ before the writer has
// made them. Binary mode keeps "\r\n" exactly as given.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Splits only at "\r\n": text after the last CRLF is dropped and a bare "\n" does not split, so
// "a\r\nb\n" gives {"a"}. A count of 54 therefore means 54 CRLF-ended lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

class PageWriterTest : public ::testing::Test {
 protected:
  // The output folder is the date folder plus a fixed time part "123456". The template path is
  // built here independently of the writer, so FolderNames can check that both agree.
  void SetUp() override {
    ResetPreferenceChoiceForTest();
    out_ = GetDateFolder() + "123456";
    model_ = out_ + "/cube.qmo";
    ASSERT_TRUE(CreateFolder(out_));  // the driver makes the output folder
    conf_ = GetWorkFolder() + "w_Conf";
    template_ = conf_ + "/three_js_2021_08.html";
  }
  void TearDown() override { ResetPreferenceChoiceForTest(); }

  // The reset after writing drops any preference already chosen, so the next export reads these
  // lines.
  void WritePreferences(const std::string& lines) const {
    WriteFile(GetIniPath(), "[Preference]\r\n" + lines);
    ResetPreferenceChoiceForTest();
  }
  // A template that is current (changed after the install stamp) unless told otherwise.
  void WriteTemplate(const std::string& text, int64_t mtime = kInstallStamp + 3600) const {
    WriteFile(template_, text);
    // The modification time decides whether the template counts as current: by default it is an
    // hour past the install stamp, so it is used as it stands.
    ASSERT_TRUE(F_Time(template_).SetMTime(mtime));
  }
  // The file with the scratch folder written as "<dir>".
  std::string Masked(const std::string& path) const {
    std::string s = ReadWholeFile(path);
    const std::string dir = scratch_.path();
    // Every occurrence of the scratch path becomes "<dir>", so the goldens do not depend on where
    // the scratch folder was made.
    for (size_t p; (p = s.find(dir)) != std::string::npos;) s.replace(p, dir.size(), "<dir>");
    return s;
  }
  void ExpectGolden(const std::string& path, const std::string& golden) const {
    const std::string actual = Masked(path);
    // With TW_UPDATE_GOLDEN set, the golden is rewritten before the comparison, so the test passes
    // and the new file can be reviewed as a diff.
    if (std::getenv("TW_UPDATE_GOLDEN")) WriteFile(kGoldenDir + golden, actual);
    EXPECT_EQ(actual, ReadWholeFile(kGoldenDir + golden)) << golden;
  }
  std::string Rescued(const std::string& path, const std::string& name) const {
    // The rescue folder for a path, with the rescued file's name appended.
    return GetRescuePath(path, false) + "/" + name;
  }

  // Summer time in August: the install stamp is 12:47:03 UTC.
  testsupport::ScopedTimeZone zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
  testsupport::Scratch scratch_;
  plat::FakeClock clock_{1700000000, 0};  // 2023/11/14 23:13:20 CET
  plat::ScopedClock scoped_{&clock_};
  TextList log_;
  // Every record the code logs lands in log_, so tests can require an empty log or look for one
  // exact record.
  ScopedLogSink sink_{[this](const Text& r) {
    log_.push_back(r);
    return true;
  }};
  std::string out_, model_, conf_, template_;
};

TEST(BuiltinTemplateTest, FiftyFourLinesWithAlignedScriptTags) {
  const std::string text = BuiltinTemplate();
  ASSERT_TRUE(text.ends_with("\t</html>\r\n\r\n"));
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), 54u);
  EXPECT_EQ(testsupport::Occurrences(text, "\r\n"), 54u);
  EXPECT_EQ(testsupport::Occurrences(text, "\n"), 54u);
  EXPECT_EQ(lines[37], "/*#");
  EXPECT_EQ(lines[45], "#*/");
  const size_t blanks[] = {19, 0, 5, 5, 27, 31};
  for (size_t i = 0; i < 6; ++i) {
    const std::string& line = lines[18 + i];
    ASSERT_TRUE(line.ends_with("\">" + std::string(blanks[i], ' ') + "\t</script>")) << line;
    EXPECT_EQ(line.find("\t\t<script src=\"//scripts.tarnwell.example/_lib/js/"), 0u) << line;
  }
  // The script host is the default of the script-server setting.
  EXPECT_EQ(DefaultScriptServer(), "//scripts.tarnwell.example");
  // The sample line points at the sample host and is replaced when the template is installed;
  // FirstRunWritesTheTemplateAndThePage checks that the sample host is gone.
  EXPECT_EQ(lines[30], "\t\t\tlet\t\tqmoFile\t= '//samples.tarnwell.example/Tarnwell/3D_Data/color/cube.qmo' ;");
}

TEST_F(PageWriterTest, FolderNames) {
  EXPECT_EQ(GetConfFolder(model_), conf_);
  EXPECT_EQ(TemplatePath(model_), template_);
  // A site below a web folder keeps its own configuration folder.
  const std::string site = scratch_.Join("www/site");
  std::filesystem::create_directories(site + "/a");
  // A folder holding an "a" subfolder counts as a site root, so its own w_Conf is used even though
  // that folder does not yet exist.
  EXPECT_EQ(GetConfFolder(site + "/a/page.qmo"), site + "/w_Conf");
  // A site root that does not exist gives way to the work folder.
  EXPECT_EQ(GetConfFolder(scratch_.Join("www/gone/a/page.qmo")), conf_);
}

// On a first run the template is written with the install stamp shown in local time (14:47:03
// summer time), https as the default scheme and the script host in place of the sample host.
// Nothing is logged.
TEST_F(PageWriterTest, FirstRunWritesTheTemplateAndThePage) {
  ASSERT_FALSE(FolderExists(conf_));
  ASSERT_TRUE(Export_HTML(model_, Box3d({-1, -2, -3}, {4, 5, 6})));

  ASSERT_TRUE(FileExists(template_, false));
  const std::string tmpl = ReadWholeFile(template_);
  EXPECT_EQ(Lines(tmpl).size(), 54u);
  EXPECT_TRUE(tmpl.ends_with("\r\n\r\n"));
  EXPECT_FALSE(tmpl.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(tmpl.find("<!--\tcreate\t:\t2021/08/11 14:47:03\thtm_tj_t\t\t-->"), std::string::npos);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "\"https://scripts.tarnwell.example/_lib/js/"), 6u);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "'https://scripts.tarnwell.example/Tarnwell/3D_Data/color/cube.qmo'"), 1u);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "samples.tarnwell.example"), 0u);
  ExpectGolden(template_, "three_js_2021_08.html");

  ASSERT_TRUE(FileExists(out_ + "/cube.html", false));
  ExpectGolden(out_ + "/cube.html", "cube.html");
  EXPECT_TRUE(log_.empty());
}

TEST_F(PageWriterTest, PageFillsEveryPlaceholder) {
  ASSERT_TRUE(Export_HTML(model_, Box3d({-1, -2, -3}, {4, 5, 6})));
  const std::string page = ReadWholeFile(out_ + "/cube.html");
  const auto lines = Lines(page);
  ASSERT_EQ(lines.size(), 54u);
  EXPECT_TRUE(page.ends_with("\t</html>\r\n\r\n"));
  EXPECT_FALSE(page.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(lines[5], "\t\t<title>cube</title>");
  EXPECT_EQ(lines[6], "\t\t<!--\tname  \t:\t" + template_ + "\t\t-->");
  EXPECT_EQ(lines[8], "\t\t<!--\tmodify\t:\t2023/11/14 23:13:20\t\t-->");
  // The marker lines are left empty, so the assignments run.
  EXPECT_EQ(lines[37], "");
  EXPECT_EQ(lines[45], "");
  const char* expected[] = {
      "\t\t\t\t\tqmoFile\t= \"cube.qmo\";",         "\t\t\t\t\tobj_L_W =  -1.000000 ;", "\t\t\t\t\tobj_L_D =  -2.000000 ;",
      "\t\t\t\t\tobj_L_H =  -3.000000 ;",           "\t\t\t\t\tobj_G_W =  4.000000 ;",  "\t\t\t\t\tobj_G_D =  5.000000 ;",
      "\t\t\t\t\tobj_G_H =  6.000000 ;",
  };
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(lines[38 + i], expected[i]);
  EXPECT_EQ(testsupport::Occurrences(page, "%"), 0u);

  ASSERT_TRUE(Export_HTML(model_, Box3d({0, 0, 0}, {12.5, 1e-7, 1234567.25})));
  const auto again = Lines(ReadWholeFile(out_ + "/cube.html"));
  EXPECT_EQ(again[42], "\t\t\t\t\tobj_G_W =  12.500000 ;");
  EXPECT_EQ(again[43], "\t\t\t\t\tobj_G_D =  0.000000 ;");
  EXPECT_EQ(again[44], "\t\t\t\t\tobj_G_H =  1234567.250000 ;");
}

// An .html or .htm output of any case keeps its name as the page and gets a .qmo model. Any other
// extension is replaced by .html, and only the last dot counts, so a.b.qmo gives a.b.html.
TEST_F(PageWriterTest, PageAndModelNames) {
  struct Case {
    std::string output, page, model;
  } cases[] = {
      {"N.qmo", "N.html", "N.qmo"},   {"N.obj", "N.html", "N.obj"},     {"N.html", "N.html", "N.qmo"},
      {"M.HTML", "M.HTML", "M.qmo"},  {"P.Htm", "P.Htm", "P.qmo"},      {"Q.htm", "Q.htm", "Q.qmo"},
      {"a.b.qmo", "a.b.html", "a.b.qmo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ASSERT_TRUE(Export_HTML(out_ + "/" + c.output, Box3d({0, 0, 0}, {1, 1, 1})));
    const auto lines = Lines(ReadWholeFile(out_ + "/" + c.page));
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[5], "\t\t<title>" + GetFileTitle(c.page) + "</title>");
    EXPECT_EQ(lines[38], "\t\t\t\t\tqmoFile\t= \"" + c.model + "\";");
  }
  EXPECT_FALSE(FileExists(out_ + "/N.obj", false));  // never overwritten by a page
  EXPECT_FALSE(FileExists(out_ + "/M.html", false));
}

TEST_F(PageWriterTest, MakeHtmlPageTakesTheFileTitleForAnEmptyTitle) {
  // An empty title falls back to the page's file title; a given title is used as is.
  ASSERT_TRUE(MakeHtmlPage(out_ + "/page.html", "", model_, Box3d()));
  EXPECT_EQ(Lines(ReadWholeFile(out_ + "/page.html"))[5], "\t\t<title>page</title>");
  ASSERT_TRUE(MakeHtmlPage(out_ + "/page.html", "My cube", model_, Box3d()));
  EXPECT_EQ(Lines(ReadWholeFile(out_ + "/page.html"))[5], "\t\t<title>My cube</title>");
}

// An outdated template is handled in order: the existing ".old" goes to the rescue folder as
// ".000.old", the template is copied to ".old" and to the rescue folder as ".000.html", and then
// the built-in template replaces it.
TEST_F(PageWriterTest, OutdatedTemplateIsKeptAndReplaced) {
  WriteTemplate("old edited\r\n", kInstallStamp - 1);
  WriteFile(template_ + ".old", "older\r\n");

  EXPECT_EQ(InstallTemplate(model_), template_);
  EXPECT_EQ(ReadWholeFile(template_ + ".old"), "old edited\r\n");
  EXPECT_EQ(ReadWholeFile(Rescued(template_, "three_js_2021_08.html.000.old")), "older\r\n");
  EXPECT_EQ(ReadWholeFile(Rescued(template_, "three_js_2021_08.000.html")), "old edited\r\n");
  const std::string fresh = ReadWholeFile(template_);
  EXPECT_EQ(Lines(fresh).size(), 54u);
  EXPECT_NE(fresh.find("2021/08/11 14:47:03\thtm_tj_t"), std::string::npos);

  // Now current: a second run leaves everything as it is.
  EXPECT_EQ(InstallTemplate(model_), template_);
  EXPECT_EQ(ReadWholeFile(template_), fresh);
  EXPECT_FALSE(FileExists(Rescued(template_, "three_js_2021_08.001.html"), false));
}

// Only a time strictly before the stamp replaces the template: the stamp itself and one second
// later count as current, and a time of 1 is far older.
TEST_F(PageWriterTest, AgeLimitIsTheInstallStampInLocalTime) {
  struct Case {
    int64_t mtime;
    bool replaced;
  } cases[] = {{kInstallStamp - 1, true}, {kInstallStamp, false}, {kInstallStamp + 1, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mtime);
    WriteTemplate("mine\r\n", c.mtime);
    InstallTemplate(model_);
    EXPECT_EQ(ReadWholeFile(template_) == "mine\r\n", !c.replaced);
  }
}

TEST_F(PageWriterTest, CurrentTemplateIsUsedWithItsEdits) {
  WriteTemplate("<p>%3d_title% /*#shown#*/ \xE6\x97\xA5\xE6\x9C\xAC</p>\r\n\r\n<i>%qmo_file%</i>\r\n");
  ASSERT_TRUE(Export_HTML(model_, Box3d()));
  EXPECT_EQ(ReadWholeFile(out_ + "/cube.html"), "<p>cube shown \xE6\x97\xA5\xE6\x9C\xAC</p>\r\n\r\n<i>cube.qmo</i>\r\n");
  EXPECT_EQ(ReadWholeFile(template_), "<p>%3d_title% /*#shown#*/ \xE6\x97\xA5\xE6\x9C\xAC</p>\r\n\r\n<i>%qmo_file%</i>\r\n");
  EXPECT_FALSE(FileExists(template_ + ".old", false));
}

TEST_F(PageWriterTest, PlaceholdersInCapitalsAreFilled) {
  // Placeholder names match whatever their case, and %Obj_Gt_W% takes the box's maximum x with no
  // padding, since the blanks on the built-in line come from the template.
  WriteTemplate("<title>%3D_TITLE%</title>\r\nqmoFile = \"%QMO_FILE%\";\r\nw = %Obj_Gt_W%;\r\n");
  ASSERT_TRUE(Export_HTML(model_, Box3d({0, 0, 0}, {2, 3, 4})));
  EXPECT_EQ(ReadWholeFile(out_ + "/cube.html"), "<title>cube</title>\r\nqmoFile = \"cube.qmo\";\r\nw = 2.000000;\r\n");
}

TEST_F(PageWriterTest, TemplateWithoutMarkersLosesNothing) {
  // A marker without its partner is copied as it stands; only the placeholder changes.
  const std::string text = "/* a # comment */\r\n#*x*#\r\n/*\r\n%qmo_file%\r\n";
  WriteTemplate(text);
  ASSERT_TRUE(Export_HTML(model_, Box3d()));
  EXPECT_EQ(ReadWholeFile(out_ + "/cube.html"), "/* a # comment */\r\n#*x*#\r\n/*\r\ncube.qmo\r\n");
}

TEST_F(PageWriterTest, EmptySchemeGivesSchemeRelativeAddresses) {
  // An empty scheme setting leaves addresses starting with "//", and no https prefix appears.
  WritePreferences("http___2019_10=\r\n");
  ASSERT_TRUE(Export_HTML(model_, Box3d()));
  const std::string tmpl = ReadWholeFile(template_);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "src=\"//scripts.tarnwell.example/_lib/js/"), 6u);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "'//scripts.tarnwell.example/Tarnwell/3D_Data/color/cube.qmo'"), 1u);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "https:"), 0u);
}

TEST_F(PageWriterTest, SchemeAndServerSettingsFillTheAddresses) {
  // The server setting replaces the script host for the six scripts only; the sample model keeps
  // the built-in host, which is why tarnwell.example occurs once.
  WritePreferences("http___2019_10=http:\r\nserver_2019_10=//127.0.0.1:8080\r\n");
  ASSERT_TRUE(Export_HTML(model_, Box3d()));
  const std::string tmpl = ReadWholeFile(template_);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "src=\"http://127.0.0.1:8080/_lib/js/"), 6u);
  // The sample model keeps the built-in script host.
  EXPECT_EQ(testsupport::Occurrences(tmpl, "'http://scripts.tarnwell.example/Tarnwell/3D_Data/color/cube.qmo'"), 1u);
  EXPECT_EQ(testsupport::Occurrences(tmpl, "tarnwell.example"), 1u);
}

TEST_F(PageWriterTest, ExistingPageIsRescuedBeforeItIsOverwritten) {
  // Each overwrite rescues the page first with the next number: the first page becomes 000, the
  // second 001, and the third stays in place.
  ASSERT_TRUE(Export_HTML(model_, Box3d({0, 0, 0}, {1, 1, 1})));
  const std::string first = ReadWholeFile(out_ + "/cube.html");
  ASSERT_TRUE(Export_HTML(model_, Box3d({0, 0, 0}, {2, 2, 2})));
  const std::string second = ReadWholeFile(out_ + "/cube.html");
  ASSERT_TRUE(Export_HTML(model_, Box3d({0, 0, 0}, {3, 3, 3})));
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadWholeFile(Rescued(out_ + "/cube.html", "cube.000.html")), first);
  EXPECT_EQ(ReadWholeFile(Rescued(out_ + "/cube.html", "cube.001.html")), second);
  EXPECT_NE(ReadWholeFile(out_ + "/cube.html").find("obj_G_W =  3.000000 ;"), std::string::npos);
}

// A page's script stops at a number that is not finite: such a box writes no page.
TEST_F(PageWriterTest, ABoxThatIsNotFiniteWritesNoPage) {
  // NaN and either infinity in either corner are each enough for a refusal, reported on standard
  // error, with no page file left behind.
  const double inf = std::numeric_limits<double>::infinity();
  const Vec3d corners[][2] = {{{0, 0, 0}, {NAN, 1, 1}}, {{-inf, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, inf}}};
  for (const auto& corner : corners) {
    Box3d box;
    box.min = corner[0];
    box.max = corner[1];
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Export_HTML(model_, box));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("box is not finite"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out_ + "/cube.html"));
  }
}

TEST_F(PageWriterTest, NamedTemplateIsLookedUpInTheConfigurationFolder) {
  // A bare name is tried as given and with ".htm" added: "plain" finds plain.htm, "exact" finds
  // the file with no extension, and "missing" falls back to the default template.
  WriteFile(conf_ + "/plain.htm", "plain %3d_title%\r\n");
  WriteFile(conf_ + "/exact", "exact %3d_title%\r\n");
  struct Case {
    const char* name;
    std::string page;
  } cases[] = {{"plain", "plain cube\r\n"}, {"exact", "exact cube\r\n"}, {"plain.htm", "plain cube\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Export_HTML(model_, Box3d(), c.name));
    EXPECT_EQ(ReadWholeFile(out_ + "/cube.html"), c.page);
  }
  // Without such a file the default template serves.
  ASSERT_TRUE(Export_HTML(model_, Box3d(), "missing"));
  EXPECT_EQ(Lines(ReadWholeFile(out_ + "/cube.html")).size(), 54u);
}

TEST_F(PageWriterTest, EmptyTemplateWritesNoPageAndFails) {
  // An empty template gives one identical line on standard error and in the log, and no page.
  WriteTemplate("");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Export_HTML(model_, Box3d()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(FileExists(out_ + "/cube.html", false));
  const std::string line = "MakeHtmlPage   no template lines   " + template_;
  EXPECT_EQ(err, line + "\n");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], line);
}

TEST_F(PageWriterTest, TemplateThatCannotBeWrittenFails) {
  // A file in place of w_Conf keeps the template from being written. The failure is logged with
  // the template's path and no page is written.
  WriteFile(conf_, "a file where the folder belongs");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Export_HTML(model_, Box3d()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("MakeHtmlPage   no template lines   " + template_), std::string::npos);
  EXPECT_FALSE(FileExists(out_ + "/cube.html", false));
  bool logged = false;
  for (const Text& r : log_) logged = logged || r == "Can't open wb  " + template_;
  EXPECT_TRUE(logged);
}

TEST_F(PageWriterTest, OutdatedTemplateStaysWhenNoCopyCanBeMade) {
  // When neither the ".old" copy nor the rescue copy can be made, the outdated template is kept
  // and used, and the export still succeeds.
  WriteTemplate("kept %qmo_file%\r\n", kInstallStamp - 100);
  // ".old" is a folder (no copy onto it) and the rescue folder cannot be made.
  std::filesystem::create_directories(template_ + ".old");
  WriteFile(AddSeparator(GetTempFolder()) + "Rescue", "blocks the rescue folder");

  ASSERT_TRUE(Export_HTML(model_, Box3d()));
  EXPECT_EQ(ReadWholeFile(template_), "kept %qmo_file%\r\n");
  EXPECT_EQ(ReadWholeFile(out_ + "/cube.html"), "kept cube.qmo\r\n");
}

TEST_F(PageWriterTest, OutdatedTemplateIsReplacedWhenOnlyTheRescueCopyWorks) {
  // The rescue copy alone is enough: the ".old" folder blocks only that copy, and the template is
  // replaced.
  WriteTemplate("old\r\n", kInstallStamp - 100);
  std::filesystem::create_directories(template_ + ".old");
  ASSERT_TRUE(Export_HTML(model_, Box3d()));
  EXPECT_EQ(ReadWholeFile(Rescued(template_, "three_js_2021_08.000.html")), "old\r\n");
  EXPECT_EQ(Lines(ReadWholeFile(template_)).size(), 54u);
}

TEST_F(PageWriterTest, PageThatCannotBeWrittenFails) {
  // A folder where the page belongs makes the export fail, with a log record naming the page.
  WriteFile(out_ + "/cube.html/x", "a folder where the page belongs");
  EXPECT_FALSE(Export_HTML(model_, Box3d()));
  bool logged = false;
  for (const Text& r : log_) logged = logged || r == "Can't open wb  " + out_ + "/cube.html";
  EXPECT_TRUE(logged);
}

}  // namespace
