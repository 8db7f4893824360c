#include "pagelift/app/main_dialog.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/settings/ini.h"
#include "lib/text/strings.h"
#include "pagelift/app/about_dialog.h"
#include "pagelift/app/upload_settings.h"
#include "tests/pagelift/app/drop_text.h"
#include "tests/pagelift/app/fake_dialog_window.h"
#include "tests/pagelift/app/small_work_folder.h"
#include "tests/pagelift/app/upload_fixture.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/time_zone.h"

namespace {

using dialogtest::FakeDialogWindow;
using dialogtest::UriList;
using testing::ElementsAre;
using testing::HasSubstr;
using uploadtest::T;
using uploadtest::U8;
namespace fs = uploadtest::fs;

// The file name at the end of a list line.
std::string LineName(const std::string& line) {
  const std::string unit = U8(u8"バイト ");
  return line.substr(line.find(unit) + unit.size());
}

class MainDialogTest : public uploadtest::UploadTest {
 protected:
  testsupport::ScopedTimeZone zone{"UTC0"};
  testsupport::RecordingUiHost host;
  plat::ScopedUiHost useHost{&host};
  CPageliftDlg dlg;
  FakeDialogWindow window{MakeMainDialogTemplate()};

  void SetUp() override {
    UploadTest::SetUp();
    SetSavedArguments({GetModulePath()});
    host.main_window = true;
  }
  std::string File(const std::string& rel, const std::string& bytes = "x") { return TextToUtf8(Make(rel, bytes)); }
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    for (const std::string& line : window.Lines(kIdcList)) names.push_back(LineName(line));
    return names;
  }
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : window.calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
};

// Drops add to the list, which stays sorted by code units (upper case before
// lower case, other scripts after ASCII) with each path once.
TEST_F(MainDialogTest, DropsAreListedSortedWithoutDuplicates) {
  const std::string a = File("in/a.txt"), b = File("in/B.txt"), jp = File(U8(u8"in/写真 1.png")),
                    sub = File("in/sub/a.txt"), space = File("in/x y.txt");
  struct Step {
    std::string dropped;
    std::vector<std::string> names;
  } steps[] = {
      {UriList({a, jp}), {"a.txt", U8(u8"写真 1.png")}},
      {UriList({b}), {"B.txt", "a.txt", U8(u8"写真 1.png")}},
      {UriList({a, a, jp}), {"B.txt", "a.txt", U8(u8"写真 1.png")}},  // again: each once
      {sub + "\n" + space, {"B.txt", "a.txt", "a.txt", "x y.txt", U8(u8"写真 1.png")}},  // plain paths
      {"https://example.org/c.txt\r\n", {"B.txt", "a.txt", "a.txt", "x y.txt", U8(u8"写真 1.png")}},
  };
  for (const Step& s : steps) {
    dlg.OnDropFiles(window, s.dropped);
    EXPECT_EQ(ListedNames(), s.names) << s.dropped;
  }
  EXPECT_EQ(dlg.m_FileList, (TextList{T(b), T(a), T(sub), T(space), T(jp)}));
}

// Each line: modification time, size with its unit, "バイト ", the file name;
// a path that cannot be examined still gets its line.
TEST_F(MainDialogTest, ListLinesShowTimeSizeAndName) {
  for (uint64_t size : {0u, 12345u, 5u << 20}) {
    const std::string name = "f" + std::to_string(size) + ".bin";
    const std::string path = File("sizes/" + name, "");
    fs::resize_file(path, size);
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{
                                  std::chrono::seconds{1699927384}}));  // 2023-11-14 02:03:04 UTC
    EXPECT_EQ(TextToUtf8(MakeFileLine(T(path))),
              "2023/11/14 02:03:04 " + TextToUtf8(SizeToText(size)) + U8(u8"バイト ") + name);
  }
  dlg.OnDropFiles(window, scratch.Join("gone.txt"));
  EXPECT_THAT(window.Lines(kIdcList),
              ElementsAre("1970/01/01 00:00:00 " + TextToUtf8(SizeToText(0)) + U8(u8"バイト ") + "gone.txt"));
}

// The list scrolls sideways over its widest (trimmed) line plus the margins
// of a list with a scroll bar: two edges and the scroll bar's width.
TEST_F(MainDialogTest, HorizontalExtentFollowsTheWidestLine) {
  const int32_t margins = 2 * 2 + 17;
  dlg.OnDropFiles(window, UriList({File("short.txt"), File(U8(u8"長い名前のファイル.txt"))}));
  int32_t widest = 0;
  for (const std::string& line : window.Lines(kIdcList)) widest = std::max(widest, FakeDialogWindow::Width(line));
  EXPECT_EQ(window.ListHorizontalExtent(kIdcList), widest + margins);

  // Blanks around a line do not count.
  window.ListReset(kIdcList);
  window.ListAdd(kIdcList, "  ab  ");
  EXPECT_TRUE(SetListHorizontalExtent(&window, kIdcList));
  EXPECT_EQ(window.ListHorizontalExtent(kIdcList), 2 * FakeDialogWindow::kCharWidth + margins);

  dlg.OnListClear(window);
  EXPECT_EQ(window.ListHorizontalExtent(kIdcList), margins);

  EXPECT_FALSE(SetListHorizontalExtent(nullptr, kIdcList));
  EXPECT_FALSE(SetListHorizontalExtent(&window, 4711));
  EXPECT_FALSE(ResetListBox({T("/a")}, &window, 4711));
  EXPECT_TRUE(ResetListBox({T("/a"), T("/b")}, &window, kIdcList));
  EXPECT_THAT(window.Lines(kIdcList), ElementsAre("/a", "/b"));  // the bare paths
  EXPECT_THAT(Calls("redraw"), ElementsAre("redraw 1003 off", "redraw 1003 on", "redraw 1003 off", "redraw 1003 on"));
}

TEST_F(MainDialogTest, ClearEmptiesTheListThroughItsButton) {
  dlg.OnDropFiles(window, UriList({File("a.txt"), File("b.txt")}));
  ASSERT_EQ(window.Lines(kIdcList).size(), 2u);
  dlg.OnCommand(window, kIdcListClear);
  EXPECT_TRUE(dlg.m_FileList.empty());
  EXPECT_TRUE(window.Lines(kIdcList).empty());
  EXPECT_FALSE(window.ended);
}

// First start writes the server and the script path when they are absent;
// values there (even empty ones) stay. The box shows the result address.
TEST_F(MainDialogTest, StartWritesMissingUploadSettingsAndShowsTheAddress) {
  struct Case {
    std::string ini;  // "" : no file
    std::string url, server, script;
  } cases[] = {
      {"", "https://" + TextToUtf8(DefaultUploadServer()) + "/Test/upload/data/", TextToUtf8(DefaultUploadServer()),
       "/Test/upload/up.php"},
      {"[Preference_202103]\r\nserver=h:81\r\nopen_http=http\r\n", "http://h:81/Test/upload/data/", "h:81",
       "/Test/upload/up.php"},
      {"[Preference_202103]\r\nphp_fn=\r\nserver=h\r\n", "https://h/Tarnwell/upload/share/data/", "h", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    fs::remove_all(Path("docs"));
    if (!c.ini.empty()) scratch.Write("docs/Temp/Tarnwell/_Setting/Sendrel.ini", c.ini);
    FakeDialogWindow w(MakeMainDialogTemplate());
    CPageliftDlg d;
    EXPECT_TRUE(d.OnInitDialog(w));
    EXPECT_EQ(TextToUtf8(GetUploadSetting(T("server"), T("-"))), c.server);
    EXPECT_EQ(TextToUtf8(GetUploadSetting(T("php_fn"), T("-"))), c.script);
    EXPECT_EQ(TextToUtf8(d.m_Url), c.url);
    EXPECT_EQ(w.TextOf(kIdcUrl), c.url);
  }
}

// Settings that cannot be written are reported on the error stream; the
// address then comes from the built-in values.
TEST_F(MainDialogTest, StartReportsUploadSettingsItCannotWrite) {
  scratch.Write("docs/Temp/Tarnwell/_Setting", "a file where the folder should be");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(dlg.OnInitDialog(window));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("the upload settings could not be written to"));
  EXPECT_THAT(err, HasSubstr("Sendrel.ini"));
  EXPECT_EQ(window.TextOf(kIdcUrl), "https://" + TextToUtf8(DefaultUploadServer()) + "/Tarnwell/upload/share/data/");
}

TEST_F(MainDialogTest, StartAddsTheAboutItemSetsTheIconsAndLaysOut) {
  EXPECT_TRUE(dlg.OnInitDialog(window));
  EXPECT_THAT(Calls("menu"), ElementsAre("menu 0 ", "menu 16 " + U8(u8"ﾊﾞｰｼﾞｮﾝ情報(&A)...")));
  EXPECT_THAT(Calls("icon"), ElementsAre("icon big 32x32", "icon small 32x32"));
  const plat::Rect c = window.GetClientRect();
  EXPECT_EQ(window.GetControlRect(kIdcUrl), (plat::Rect{1, 23, c.right - 1, 41}));
  EXPECT_EQ(window.GetControlRect(kIdcList), (plat::Rect{1, 42, c.right - 1, c.bottom - 1}));

  FakeDialogWindow noMenu(MakeMainDialogTemplate());
  noMenu.hasSystemMenu = false;
  CPageliftDlg d;
  d.OnInitDialog(noMenu);
  EXPECT_TRUE(std::none_of(noMenu.calls.begin(), noMenu.calls.end(),
                           [](const std::string& s) { return s.rfind("menu", 0) == 0; }));
}

// The address box and the list keep 1 pixel left and right, the list 1 pixel
// at the bottom; their tops and the buttons stay.
TEST_F(MainDialogTest, ResizingKeepsOnePixelMargins) {
  struct Case {
    int32_t width, height;
    plat::Rect url, list;
  } cases[] = {
      {411, 302, {1, 23, 410, 41}, {1, 42, 410, 301}},
      {800, 600, {1, 23, 799, 41}, {1, 42, 799, 599}},
      {200, 100, {1, 23, 199, 41}, {1, 42, 199, 99}},
      {30, 40, {1, 23, 29, 41}, {1, 42, 29, 39}},  // smaller than the list's top: no height left
  };
  std::map<int, plat::Rect> buttons;
  for (int id : {kIdcOk, kIdcQuit, kIdcListClear, kIdcUpload, kIdcOpenBrowser}) buttons[id] = window.GetControlRect(id);
  for (const Case& c : cases) {
    window.client = plat::Rect{0, 0, c.width, c.height};
    dlg.OnSize(window);
    EXPECT_EQ(window.GetControlRect(kIdcUrl), c.url) << c.width << "x" << c.height;
    EXPECT_EQ(window.GetControlRect(kIdcList), c.list) << c.width << "x" << c.height;
    for (const auto& [id, rect] : buttons) EXPECT_EQ(window.GetControlRect(id), rect) << id;
  }
  // A control that is not there is left alone.
  window.controls.erase(kIdcList);
  window.client = plat::Rect{0, 0, 500, 500};
  dlg.OnSize(window);
  EXPECT_EQ(window.GetControlRect(kIdcUrl), (plat::Rect{1, 23, 499, 41}));
}

// Commands 1 (Enter on the hidden default button) and 2 (終了, Esc) end the
// program's dialog; the window's menu commands 16 to 31 open the About box.
TEST_F(MainDialogTest, CommandsEndTheDialogOrOpenTheAboutBox) {
  for (int id : {kIdcOk, kIdcQuit}) {
    FakeDialogWindow w(MakeMainDialogTemplate());
    dlg.OnCommand(w, id);
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.result, id);
  }
  FakeDialogWindow w(MakeMainDialogTemplate());
  dlg.OnCommand(w, 999);
  EXPECT_FALSE(w.ended);

  struct Case {
    unsigned id;
    bool about;
  } cases[] = {{16, true}, {17, true}, {31, true}, {0x10010, true}, {0, false}, {15, false}, {32, false},
               {0xF060, false}, {0xF010, false}};
  for (const Case& c : cases) {
    FakeDialogWindow main(MakeMainDialogTemplate());
    dlg.OnSysCommand(main, c.id);
    EXPECT_EQ(main.modals.size(), c.about ? 1u : 0u) << c.id;
    EXPECT_FALSE(main.ended);
  }
}

// The About box shows the program's description and version, and its copyright.
TEST_F(MainDialogTest, AboutBoxTexts) {
  dlg.OnSysCommand(window, kIdmAbout);
  ASSERT_EQ(window.modals.size(), 1u);
  const FakeDialogWindow& about = *window.modals[0];
  EXPECT_EQ(about.ClassName(), "CAboutDlg");
  EXPECT_EQ(about.TextOf(kIdcAboutVersion), U8(u8"html などのアップロード   Version 1, 33, 2021, 12"));
  EXPECT_EQ(about.TextOf(kIdcAboutCopyright), "Copyright (C) 2021 Tarnwell");
  EXPECT_TRUE(about.ended);  // its OK
}

class MainDialogUploadTest : public MainDialogTest {
 protected:
  uploadtest::ReceivingServer server{Path("served"), "/Test/upload/up.php"};
  std::string out, err;

  void SetUp() override {
    MainDialogTest::SetUp();
    ASSERT_GT(server.port(), 0);
    Ini({"server=" + server.server(), "php_fn=/Test/upload/up.php", "open_http=http", "name_to_7bit=0"});
    dlg.OnInitDialog(window);
  }
  std::string Address() const {
    return "http://" + server.server() + "/Test/upload/data/" + TextToUtf8(GetSafeUserName()) + ".htm";
  }
  void Upload() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dlg.OnCommand(window, kIdcUpload);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
  std::string Served(const std::string& name) const { return testsupport::ReadWholeFile(Path("served") / name); }
};

// The dropped files and the index page arrive; the address of the page is
// shown and copied; the list stays for another upload.
TEST_F(MainDialogUploadTest, UploadSendsTheListShowsAndCopiesTheAddress) {
  const std::string jp = U8(u8"写真 1.png");
  const std::string bytes = uploadtest::RandomBytes(70000, 3);
  dlg.OnDropFiles(window, UriList({File("in/a.txt", "alpha"), File("in/" + jp, bytes)}));
  Upload();
  EXPECT_EQ(Served("a.txt"), "alpha");
  EXPECT_EQ(Served(jp), bytes);
  EXPECT_THAT(Served(TextToUtf8(GetSafeUserName()) + ".htm"), HasSubstr("a.txt"));
  EXPECT_EQ(TextToUtf8(dlg.m_Url), Address());
  EXPECT_EQ(window.TextOf(kIdcUrl), Address());
  EXPECT_THAT(host.Only("clipboard"), ElementsAre("clipboard text " + Address()));
  EXPECT_THAT(Calls("wait"), ElementsAre("wait on", "wait off"));
  EXPECT_EQ(window.Lines(kIdcList).size(), 2u);
  EXPECT_EQ(err, "");
}

// A failed upload, or one of an empty list, shows and copies the address all
// the same, and says in a message box what failed: here nothing to upload,
// then the server that could not be reached and the files not delivered.
TEST_F(MainDialogUploadTest, AddressIsShownWhateverTheOutcome) {
  dlg.OnDropFiles(window, UriList({File("in/a.txt")}));
  dlg.OnListClear(window);
  Upload();
  EXPECT_EQ(window.TextOf(kIdcUrl), Address());
  EXPECT_FALSE(fs::exists(Path("served") / "a.txt"));
  EXPECT_THAT(host.Only("box"), ElementsAre(HasSubstr("|The upload failed.\nNo file to upload.|16")));

  dlg.OnDropFiles(window, UriList({File("in/b.txt")}));
  server.Stop();
  window.SetControlText(kIdcUrl, "");
  Upload();
  EXPECT_EQ(window.TextOf(kIdcUrl), Address());
  EXPECT_THAT(host.Only("clipboard"), ElementsAre("clipboard text " + Address(), "clipboard text " + Address()));
  EXPECT_NE(err, "");
  ASSERT_EQ(host.Only("box").size(), 2u);
  const std::string box = host.Only("box")[1];
  EXPECT_THAT(box, HasSubstr("|The upload failed.\nThe server " + server.server() + " could not be reached.\n"));
  EXPECT_THAT(box, HasSubstr("\n\nNot delivered (2):\n"));  // b.txt and the page
  EXPECT_THAT(box, HasSubstr("\nb.txt"));
  EXPECT_THAT(box, HasSubstr("\n" + TextToUtf8(GetSafeUserName()) + ".htm"));
}

// A server that answers but does not store: the box names the file that
// failed and those after it, with the answer.
TEST_F(MainDialogUploadTest, FilesTheServerRefusedAreNamed) {
  fs::create_directories(Path("served/b.txt"));  // cannot be replaced by a file: 500
  dlg.OnDropFiles(window, UriList({File("in/a.txt"), File("in/b.txt"), File("in/c.txt")}));
  Upload();
  EXPECT_EQ(Served("a.txt"), "x");
  EXPECT_EQ(window.TextOf(kIdcUrl), Address());
  ASSERT_EQ(host.Only("box").size(), 1u);
  const std::string box = host.Only("box")[0];
  EXPECT_THAT(box, HasSubstr("|The upload failed.\nHTTP/1.1 500 Internal Server Error\n\nNot delivered (3):\n"));
  EXPECT_THAT(box, HasSubstr("\nb.txt"));
  EXPECT_THAT(box, HasSubstr("\nc.txt"));
  EXPECT_THAT(box, testing::Not(HasSubstr("\na.txt")));
}

// An upload answered with a redirect to a page (a result or sign-in page that
// answers 200) stored nothing: it fails and says so. A 307 that repeats the
// post stores the files.
TEST_F(MainDialogUploadTest, UploadAnsweredWithARedirectToAPageFails) {
  uploadtest::WriteFile(Path("served/signin.htm"), "<p>sign in</p>");
  const std::string page = "/Test/upload/data/signin.htm";
  dlg.OnDropFiles(window, UriList({File("in/a.txt")}));
  for (const char* status : {"302", "303"}) {
    SCOPED_TRACE(status);
    host.calls.clear();
    Ini({"server=" + server.server(), "php_fn=/Test/upload/up.php?redirect=" + std::string(status) + "&to=" + page,
         "open_http=http", "name_to_7bit=0"});
    Upload();
    EXPECT_FALSE(fs::exists(Path("served/a.txt")));
    EXPECT_THAT(err, HasSubstr(status + std::string(" ") + (status[2] == '2' ? "Found" : "See Other") +
                               ": redirect to http://" + server.server() + page + " not followed\n"));
    EXPECT_THAT(host.Only("box"), ElementsAre(HasSubstr("\nNot delivered (2):\n")));
  }
  host.calls.clear();
  Ini({"server=" + server.server(), "php_fn=/Test/upload/up.php?redirect=307", "open_http=http", "name_to_7bit=0"});
  Upload();
  EXPECT_EQ(Served("a.txt"), "x");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(host.Only("box").empty());
}

// A file name that holds a backslash (legal here) is listed under its name
// and uploaded like any other (its 7-bit name has "c" for the backslash).
TEST_F(MainDialogUploadTest, FileNameWithABackslashIsListedAndUploaded) {
  Ini({"server=" + server.server(), "php_fn=/Test/upload/up.php", "open_http=http", "name_to_7bit=1"});
  const std::string data = uploadtest::RandomBytes(3000, 9);
  dlg.OnDropFiles(window, UriList({File("in/back\\slash.dat", data), File("in/a.txt")}));
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.txt", "back\\slash.dat"}));
  Upload();
  EXPECT_EQ(Served("backcslash.dat"), data);
  EXPECT_EQ(Served("a.txt"), "x");
  EXPECT_THAT(Served(TextToUtf8(GetSafeUserName()) + ".htm"), HasSubstr("backcslash.dat"));
  EXPECT_EQ(err, "");
  EXPECT_TRUE(host.Only("box").empty());
}

// A file over "up_max_file_size" is named on the error stream with the sizes,
// and the box says it was not delivered.
TEST_F(MainDialogUploadTest, FileOverTheSizeLimitIsNamed) {
  Ini({"server=" + server.server(), "php_fn=/Test/upload/up.php", "open_http=http", "name_to_7bit=0",
       "up_max_file_size=1"});
  dlg.OnDropFiles(window, UriList({File("in/big.bin", std::string(1048577, 'b'))}));
  Upload();
  EXPECT_FALSE(fs::exists(Path("served/big.bin")));
  EXPECT_THAT(err, HasSubstr("big.bin: not uploaded, 1048577 bytes is larger than the 1048576 bytes "
                             "up_max_file_size allows\n"));
  EXPECT_THAT(host.Only("box"), ElementsAre(HasSubstr("up_max_file_size allows\n\nNot delivered (")));
  EXPECT_THAT(host.Only("box"), ElementsAre(HasSubstr("\nbig.bin")));
  EXPECT_EQ(window.TextOf(kIdcUrl), Address());
}

// Files that only the last attempt, to the server without its port, could
// deliver are on another server than the address shown and copied: the box
// and the error stream say which address received them.
TEST_F(MainDialogUploadTest, FilesReceivedWithoutThePortAreSaid) {
  uploadtest::PortDropProxy network(server.port());
  ASSERT_GT(network.port(), 0);
  Ini({"server=127.0.0.1:8080", "php_fn=/Test/upload/up.php", "open_http=http", "name_to_7bit=0"});
  dlg.OnDropFiles(window, UriList({File("in/a.txt", "alpha")}));
  Upload();
  EXPECT_EQ(Served("a.txt"), "alpha");
  const std::string page = TextToUtf8(GetSafeUserName()) + ".htm";
  EXPECT_EQ(window.TextOf(kIdcUrl), "http://127.0.0.1:8080/Test/upload/data/" + page);
  EXPECT_THAT(host.Only("box"),
              ElementsAre(HasSubstr("|The upload is done.\n\nReceived by http://127.0.0.1/Test/upload/data/, the "
                                    "server without its port, not by the address shown (2):\na.txt\n" +
                                    page + "|48")));
  EXPECT_THAT(err, HasSubstr("a.txt: received by http://127.0.0.1, the server without its port, not by "
                             "http://127.0.0.1:8080\n"));
}

// Files that went up under other names than their own, or an index file that
// is not the page, are named in the box after a successful upload.
TEST_F(MainDialogUploadTest, FilesNotUnderTheirOwnNamesAreSaid) {
  const std::string htm = File("in/index.htm", "htm"), html = File("in/index.html", "html");
  dlg.OnDropFiles(window, UriList({htm, html}));
  Upload();
  const std::string page = TextToUtf8(GetSafeUserName()) + ".htm";
  EXPECT_EQ(Served(page), "html");
  EXPECT_EQ(Served("index.htm"), "htm");
  const std::string note = htm + ": uploaded as index.htm, not as the index page " + page + ": that is " + html;
  EXPECT_THAT(host.Only("box"), ElementsAre(HasSubstr("|The upload is done.\n\nFile names (1):\n" + note + "|64")));
  EXPECT_EQ(err, note + "\n");
}

// Dropped folders are listed but nothing of them is uploaded: each is said, a
// line on the error stream and in the box. The files beside them go up and
// the upload is done; with nothing else to send, the box and the error stream
// say why.
TEST_F(MainDialogUploadTest, DroppedFoldersAreListedAndSaid) {
  const std::string pics = TextToUtf8(GetFolder(Make("in/pics/inner.png", "p"))),
                    docs = TextToUtf8(GetFolder(Make("in/my docs/inner.txt", "d")));
  const std::string a = File("in/a.txt", "alpha"), b = File("in/b.txt", "beta");
  const std::string page = TextToUtf8(GetSafeUserName()) + ".htm";
  struct Case {
    const char* what;
    std::vector<std::string> dropped;
    std::vector<std::string> listed, served;
    std::string box, err;  // box: text|icon
  } cases[] = {
      {"a folder alone", {pics}, {"pics"}, {},
       "The upload failed.\nNo file to upload.\n\nfolders are not uploaded: pics|16",
       "folders are not uploaded: pics\nNo file to upload.\n"},
      {"files and a folder", {a, pics, b}, {"a.txt", "b.txt", "pics"}, {"a.txt", "b.txt", page},
       "The upload is done.\n\nfolders are not uploaded: pics|48", "folders are not uploaded: pics\n"},
      {"two folders", {pics, docs}, {"my docs", "pics"}, {},
       "The upload failed.\nNo file to upload.\n\nfolders are not uploaded: my docs\n"
       "folders are not uploaded: pics|16",
       "folders are not uploaded: my docs\nfolders are not uploaded: pics\nNo file to upload.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(Path("served"))) fs::remove_all(e.path());
    host.calls.clear();
    dlg.OnListClear(window);
    dlg.OnDropFiles(window, UriList(c.dropped));
    EXPECT_EQ(ListedNames(), c.listed);
    Upload();
    std::vector<std::string> served;
    for (const auto& e : fs::directory_iterator(Path("served"))) served.push_back(e.path().filename().string());
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, c.served);
    if (c.served.empty()) {
      EXPECT_EQ(out, "");  // nothing posted
    } else {
      EXPECT_EQ(Served("a.txt"), "alpha");
      EXPECT_EQ(Served("b.txt"), "beta");
    }
    EXPECT_THAT(host.Only("box"), ElementsAre(testing::EndsWith("|" + c.box)));
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(window.TextOf(kIdcUrl), Address());
  }
}

// An index page that could not be written is not presented as the uploaded
// page: the box and the clipboard get the folder of the files that were sent,
// and the message box says the page was not written and names those files.
TEST_F(MainDialogUploadTest, IndexPageNotWrittenIsNotShownAsThePage) {
  const std::string folder = "http://" + server.server() + "/Test/upload/data/";
  dlg.OnDropFiles(window,
                  UriList({File("in/a.txt", std::string(1000, 'a')), File("in/b.png", std::string(1024, 'b'))}));
  {
    const auto disk = uploadtest::SmallWorkFolder::Either(scratch.Join("small"), 8192, 1024);
    ASSERT_TRUE(disk->ready()) << disk->why();
    Upload();
  }
  EXPECT_EQ(Served("a.txt"), std::string(1000, 'a'));
  EXPECT_EQ(Served("b.png"), std::string(1024, 'b'));
  const std::string page = TextToUtf8(GetSafeUserName()) + ".htm";
  EXPECT_FALSE(fs::exists(Path("served") / page));
  EXPECT_EQ(window.TextOf(kIdcUrl), folder);
  EXPECT_EQ(TextToUtf8(dlg.m_Url), folder);
  EXPECT_THAT(host.Only("clipboard"), ElementsAre("clipboard text " + folder));
  ASSERT_EQ(host.Only("box").size(), 1u);
  const std::string box = host.Only("box")[0];
  EXPECT_THAT(box, HasSubstr("|The upload failed.\nThe index page " + page + " was not written: Can't write "));
  EXPECT_THAT(box, HasSubstr("\nThe address shown is the folder the files go to; no page there lists them."));
  EXPECT_THAT(box, HasSubstr("\n\nSent without the index page (2):\n"));
  EXPECT_THAT(box, HasSubstr("\na.txt"));
  EXPECT_THAT(box, HasSubstr("\nb.png"));
  EXPECT_THAT(box, testing::EndsWith("|16"));
  EXPECT_THAT(err, HasSubstr("The index page " + page + " was not written: Can't write "));

  // "ブラウザで開く" then opens that folder, not the page.
  scratch.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$REC_OUT\"\n");
  fs::permissions(Path("opener.sh"), fs::perms::owner_all);
  testsupport::EnvVar opener("TARNWELL_OPENER", scratch.Join("opener.sh").c_str());
  testsupport::EnvVar rec("REC_OUT", scratch.Join("rec.txt").c_str());
  dlg.OnCommand(window, kIdcOpenBrowser);
  EXPECT_EQ(scratch.Read("rec.txt"), folder + "\n");
}

// The box names at most twenty files, then how many more.
TEST(UploadFailureTextTest, LongListsAreCut) {
  UploadResult result;
  for (int i = 0; i < 23; ++i) result.notDelivered.push_back(T("f" + std::to_string(i)));
  result.notDelivered[0] = u"back\uF05Cslash.dat";  // an OS name's backslash, shown as it is
  const std::string text = TextToUtf8(UploadFailureText(result));
  EXPECT_THAT(text, testing::StartsWith("The upload failed.\n\nNot delivered (23):\nback\\slash.dat\nf1\n"));
  EXPECT_THAT(text, testing::EndsWith("\nf19\n... and 3 more"));
}

// The page that was not written is said once, beside a failure of the posts
// when there is one, and the files sent without it are named.
TEST(UploadFailureTextTest, IndexPageNotWrittenIsSaid) {
  const Text page = T("The index page kim.htm was not written: Can't write /w/kim.htm");
  const std::string said = "The upload failed.\nThe index page kim.htm was not written: Can't write /w/kim.htm\n"
                           "The address shown is the folder the files go to; no page there lists them.";
  struct Case {
    const char* what;
    Text unreachable, why;
    TextList notDelivered, sent;
    std::string text;
  } cases[] = {
      {"all files sent", T(""), page, {}, {T("a.txt"), T("b.png")},
       said + "\n\nSent without the index page (2):\na.txt\nb.png"},
      {"the server gone after a file", T("127.0.0.1:9"), T("connection refused"), {T("b.png")}, {T("a.txt")},
       "The upload failed.\nThe server 127.0.0.1:9 could not be reached.\n" + said.substr(19) +
           "\nconnection refused\n\nNot delivered (1):\nb.png\n\nSent without the index page (1):\na.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadResult result;
    result.unreachable = c.unreachable;
    result.why = c.why;
    result.pageNotWritten = page;
    result.notDelivered = c.notDelivered;
    result.sent = c.sent;
    EXPECT_EQ(TextToUtf8(UploadFailureText(result)), c.text);
  }
}

// Without a clipboard the address is in the box only.
TEST_F(MainDialogUploadTest, NoClipboardLeavesTheAddressInTheBox) {
  host.clipboard = false;
  EXPECT_FALSE(CopyTextToClipboard(T("x")));
  Upload();
  EXPECT_EQ(window.TextOf(kIdcUrl), Address());
}

// Upload settings saved with LF line ends (as Linux editors save them) are
// the settings: the start keeps them as they are, shows their address, and
// the upload goes to their server.
TEST_F(MainDialogUploadTest, UploadSettingsWithLfLineEndsAreUsed) {
  const std::string rel = "docs/Temp/Tarnwell/_Setting/Sendrel.ini";
  const std::string lf = "[Preference_202103]\nserver=" + server.server() +
                         "\nphp_fn=/Test/upload/up.php\nopen_http=http\nname_to_7bit=0\n";
  scratch.Write(rel, lf);
  CPageliftDlg d;
  FakeDialogWindow w(MakeMainDialogTemplate());
  EXPECT_TRUE(d.OnInitDialog(w));
  EXPECT_EQ(scratch.Read(rel), lf);
  EXPECT_EQ(w.TextOf(kIdcUrl), "http://" + server.server() + "/Test/upload/data/");
  d.OnDropFiles(w, UriList({File("in/a.txt", "alpha")}));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  d.OnCommand(w, kIdcUpload);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Served("a.txt"), "alpha");
  EXPECT_EQ(w.TextOf(kIdcUrl), Address());
}

// "ブラウザで開く" opens what the box holds.
TEST_F(MainDialogTest, OpenBrowserOpensTheAddressInTheBox) {
  scratch.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$REC_OUT\"\n");
  fs::permissions(Path("opener.sh"), fs::perms::owner_all);
  testsupport::EnvVar opener("TARNWELL_OPENER", scratch.Join("opener.sh").c_str());
  testsupport::EnvVar rec("REC_OUT", scratch.Join("rec.txt").c_str());
  window.SetControlText(kIdcUrl, "https://example.org/up/data/kim.htm");
  dlg.OnCommand(window, kIdcOpenBrowser);
  EXPECT_EQ(scratch.Read("rec.txt"), "https://example.org/up/data/kim.htm\n");
  EXPECT_EQ(TextToUtf8(dlg.m_Url), "https://example.org/up/data/kim.htm");
  EXPECT_TRUE(host.Only("box").empty());

  // A failure is reported by the shell call in a message box.
  testsupport::EnvVar missing("TARNWELL_OPENER", scratch.Join("no-such-opener").c_str());
  dlg.OnCommand(window, kIdcOpenBrowser);
  EXPECT_THAT(host.Only("box"), ElementsAre(HasSubstr("File=\"https://example.org/up/data/kim.htm\"")));
}

}  // namespace
