/*
 * Tests the debug dump, which writes records into one file per hour under a DbgDump folder, each
 * file starting with a header line. The fixture pins the clock to a fixed instant and the time
 * zone to UTC, so file names and timestamps in the records are known in advance. The purge tests
 * run their work in a child process because queued files are only removed when the run exits. In
 * the wide build, message-box logging and the error beep are checked against a recording UI host
 * instead of real windows.
 */
#include "lib/log/dbg_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text_codec.h"
#include "tests/support/time_zone.h"
#include "tests/support/utf16le.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// File names take the form month-day_hour, so this instant gives "0612_14.txt".
constexpr int64_t kNoon = 1781272800;  // 2026-06-12 14:00:00 UTC
constexpr int64_t kDay = 86400;
#if TW_NARROW
// Per-build subfolder under DbgDump: each build writes and purges only its own folder, and the
// purge leaves a sibling folder such as "other" alone.
const std::string kProgram = "MB";
#else
const std::string kProgram = "WC";
#endif

Text T(const std::string& utf8) { return FromUtf8(utf8); }
std::string U(const Text& text) { return TextToUtf8(text); }

class DbgDumpTest : public ::testing::Test {
 protected:
  DbgDumpTest() : clock_(kNoon) {}

  // The trailing slash lets callers append file and folder names directly.
  std::string DumpFolder() const { return s.Join("docs/Temp/Temp/DbgDump/"); }
  std::string ProgramFolder() const { return DumpFolder() + kProgram + "/"; }
  std::string Module() const { return U(GetFileName(GetModulePath())); }

  // A dump file as UTF-8 text; bom tells whether it started with FF FE.
  std::string ReadDump(const std::string& name, bool* bom = nullptr) const {
    std::string bytes = s.Read("docs/Temp/Temp/DbgDump/" + kProgram + "/" + name);
#if TW_NARROW
    // In the narrow build the file has no mark, and its bytes must convert exactly from code page
    // 932, or the EXPECT fails.
    if (bom) *bom = false;
    std::string utf8;
    EXPECT_TRUE(plat::Cp932ToUtf8Exact(bytes, utf8));
    return utf8;
#else
    // bom is true only when the first two bytes are FF FE; the rest is decoded as UTF-16LE either
    // way.
    if (bom) *bom = bytes.compare(0, 2, "\xFF\xFE") == 0;
    return testsupport::Utf8FromUtf16LeBytes(bytes);
#endif
  }

  // The exact first line of every hourly file: the time, the user name, the temp, current and
  // module folders with doubled tabs between them, and a trailing tab pair before CRLF.
  std::string Header(const std::string& time) const {
    return time + "\t" + U(GetUserNameText()) + "\t\t" + U(GetTempFolder()) + "\t\t" + U(GetCurrentFolder()) + "\t\t" +
           U(GetModulePath()) + "\t\t\r\n";
  }
  // One record line: the time, the module's file name (not its full path), the text, and CRLF.
  std::string Record(const std::string& time, const std::string& text) const {
    return time + "\t" + Module() + "\t" + text + "\r\n";
  }

  // Sets both access and modification times to mtime, in seconds. A failed ASSERT here returns
  // from this helper only, not from the test.
  void Age(const std::string& path, int64_t mtime) const { ASSERT_EQ(plat::SetTimes(path, mtime, mtime), 0); }

  testsupport::Scratch s;
  testsupport::ScopedTimeZone tz_{"UTC"};
  // clock_ is declared before scopedClock_, and members are built in declaration order, so the
  // clock exists before its address is installed.
  plat::FakeClock clock_;
  plat::ScopedClock scopedClock_{&clock_};
};

TEST_F(DbgDumpTest, FirstRecordMakesTheFoldersAndAFileWithHeader) {
  ASSERT_FALSE(fs::exists(DumpFolder()));
  EXPECT_TRUE(DbgDumpLine(T("first")));
  bool bom = false;
  EXPECT_EQ(ReadDump("0612_14.txt", &bom), Header("2026/06/12 14:00:00") + Record("2026/06/12 14:00:00", "first"));
  EXPECT_EQ(bom, kProgram == "WC") << "the wide program writes UTF-16LE with its mark";
}

TEST_F(DbgDumpTest, LineBreaksBecomeTabs) {
  // Each of \r and \n turns into one tab, so the CRLF after "a" becomes two tabs.
  EXPECT_TRUE(DbgDumpLine(T("a\r\nb\nc\rd")));
  std::string text = ReadDump("0612_14.txt");
  EXPECT_NE(text.find(Record("2026/06/12 14:00:00", "a\t\tb\tc\td")), std::string::npos) << text;
}

#if TW_NARROW
TEST_F(DbgDumpTest, NarrowRecordsAreCodePage932) {
  EXPECT_TRUE(DbgDumpLine("\x95\x5C"));  // 表
  std::string bytes = s.Read("docs/Temp/Temp/DbgDump/MB/0612_14.txt");
  // Narrow text is written byte for byte, between the tab after the module name and the line end.
  EXPECT_NE(bytes.find("\t\x95\x5C\r\n"), std::string::npos);
}
#endif

TEST_F(DbgDumpTest, OneFilePerHourEachWithItsHeader) {
  EXPECT_TRUE(DbgDumpLine(T("one")));
  // Advance takes milliseconds: 60000 moves the clock to 14:01:00, and 59 more minutes reach
  // 15:00:00. That starts a new file, with its own header.
  clock_.Advance(60 * 1000);
  EXPECT_TRUE(DbgDumpLine(T("two")));
  clock_.Advance(59 * 60 * 1000);
  EXPECT_TRUE(DbgDumpLine(T("three")));
  EXPECT_EQ(ReadDump("0612_14.txt"), Header("2026/06/12 14:00:00") + Record("2026/06/12 14:00:00", "one") +
                                         Record("2026/06/12 14:01:00", "two"));
  EXPECT_EQ(ReadDump("0612_15.txt"), Header("2026/06/12 15:00:00") + Record("2026/06/12 15:00:00", "three"));
}

TEST_F(DbgDumpTest, UnwritableFolderDropsTheRecordWithoutReentering) {
  // Because a file takes the folder's name, the folder cannot be made, so every write has to fail.
  s.Write("docs/Temp/Temp/DbgDump", "a file where the folder should be");
  ScopedLogSink restore(nullptr);  // puts back the sink InstallDbgDump replaces
  InstallDbgDump();
  EXPECT_FALSE(DumpLine(T("lost")));  // the folder's own failure is not logged back
  EXPECT_FALSE(WriteDbgDump(ToBytes(T("lost"))));
}

TEST_F(DbgDumpTest, InstalledSinkWritesDumpLineAndDbgLog) {
  {
    ScopedLogSink restore(nullptr);  // puts back the sink InstallDbgDump replaces
    InstallDbgDump();
    EXPECT_TRUE(DumpLine(T("via DumpLine")));
    EXPECT_TRUE(DbgLog(T("via DbgLog")));
  }
  std::string text = ReadDump("0612_14.txt");
  EXPECT_NE(text.find(Record("2026/06/12 14:00:00", "via DumpLine")), std::string::npos);
  EXPECT_NE(text.find(Record("2026/06/12 14:00:00", "via DbgLog")), std::string::npos);
}

TEST_F(DbgDumpTest, DbgLogInALibraryModuleWritesNothing) {
  // A module ending in .dll, in either case and with either separator, writes nothing and does not
  // even create the folder; the .exe below does both.
  EXPECT_FALSE(DbgDumpLog(T("/opt/x/plugin.dll"), T("no")));
  EXPECT_FALSE(DbgDumpLog(T("C:\\x\\PLUGIN.DLL"), T("no")));
  EXPECT_FALSE(fs::exists(DumpFolder()));
  EXPECT_TRUE(DbgDumpLog(T("/opt/x/prog.exe"), T("yes")));
  EXPECT_NE(ReadDump("0612_14.txt").find(Record("2026/06/12 14:00:00", "yes")), std::string::npos);
}

// The purge queues files at the first record of a run and they go at exit:
// each case runs in a child that exits.
class DbgDumpPurgeTest : public DbgDumpTest {
 protected:
  void SetUp() override {
    // The fast style forks without re-running the test, so the child sees this fixture's scratch
    // files, fake clock and time zone.
    GTEST_FLAG_SET(death_test_style, "fast");
    s.Write("docs/Temp/Temp/DbgDump/old_root.txt", "x");
    s.Write("docs/Temp/Temp/DbgDump/" + kProgram + "/0601_09.txt", "x");  // eleven days old
    s.Write("docs/Temp/Temp/DbgDump/" + kProgram + "/0530_09.txt", "x");  // read-only
    s.Write("docs/Temp/Temp/DbgDump/" + kProgram + "/0605_09.txt", "x");  // seven days old
    // Last year's file of this very hour: there is no year in the name.
    s.Write("docs/Temp/Temp/DbgDump/" + kProgram + "/0612_14.txt", "");
    s.Write("docs/Temp/Temp/DbgDump/other/0101_01.txt", "x");
    Age(DumpFolder() + "old_root.txt", kNoon - 20 * kDay);
    Age(ProgramFolder() + "0601_09.txt", kNoon - 11 * kDay);
    Age(ProgramFolder() + "0530_09.txt", kNoon - 13 * kDay);
    // Read-only, so it survives the purge even though it is older than the eleven-day file that
    // goes.
    chmod((ProgramFolder() + "0530_09.txt").c_str(), 0444);
    Age(ProgramFolder() + "0605_09.txt", kNoon - 7 * kDay);
    Age(ProgramFolder() + "0612_14.txt", kNoon - 365 * kDay);
    Age(DumpFolder() + "other/0101_01.txt", kNoon - 200 * kDay);
  }
};

TEST_F(DbgDumpPurgeTest, OldWritableFilesGoAtExitAfterAFirstRecord) {
  // The child exits with 1 or 2 to show which check failed. The files are checked after the child
  // exits, once its queued removals have run.
  EXPECT_EXIT(
      {
        DbgDumpWriter writer;
        if (!writer.Write(ToBytes(T("record\r\n")))) std::exit(1);
        if (!fs::exists(ProgramFolder() + "0601_09.txt")) std::exit(2);  // only queued so far
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(DumpFolder() + "old_root.txt"));
  EXPECT_FALSE(fs::exists(ProgramFolder() + "0601_09.txt"));
  EXPECT_TRUE(fs::exists(ProgramFolder() + "0530_09.txt")) << "read-only";
  // Seven days old is kept and eleven is removed, so the age limit lies between the two.
  EXPECT_TRUE(fs::exists(ProgramFolder() + "0605_09.txt"));
  EXPECT_TRUE(fs::exists(DumpFolder() + "other/0101_01.txt")) << "the other program's folder is left to it";
  ASSERT_TRUE(fs::exists(ProgramFolder() + "0612_14.txt")) << "the file written now is never purged";
  EXPECT_NE(ReadDump("0612_14.txt").find("record"), std::string::npos);
}

TEST_F(DbgDumpPurgeTest, ARunThatWritesNothingPurgesNothing) {
  // With no record written nothing is queued, so exiting removes nothing.
  EXPECT_EXIT(
      {
        DbgDumpWriter writer;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(DumpFolder() + "old_root.txt"));
  EXPECT_TRUE(fs::exists(ProgramFolder() + "0601_09.txt"));
}

#if !TW_NARROW
TEST(MessageBoxLog, DefaultAnswers) {
  // Rows: button sets 0..6; columns: default flag 0, 0x100, 0x200, 0x300.
  const int expected[7][4] = {
      {1, 1, 1, 1}, {1, 2, 1, 1}, {3, 4, 5, 3}, {6, 7, 2, 6}, {6, 7, 6, 6}, {4, 2, 4, 4}, {1, 1, 1, 1},
  };
  // The answer depends on the button set and the default bits: for example buttons 3 with def 1
  // gives flags 0x133, and the expected answer is expected[3][1] = 7.
  for (unsigned buttons = 0; buttons < 7; ++buttons)
    for (unsigned def = 0; def < 4; ++def)
      EXPECT_EQ(DefaultMessageBoxAnswer(buttons | def << 8 | 0x30), expected[buttons][def]) << buttons << "/" << def;
}

class MessageBoxLogTest : public ::testing::Test {
 protected:
  // records is declared before sink_, so it is built before the sink starts capturing and outlives
  // it.
  MessageBoxLogTest()
      : sink_([this](const Text& r) {
          records.push_back(U(r));
          return true;
        }) {}
  testsupport::RecordingUiHost host;
  plat::ScopedUiHost scopedHost_{&host};
  std::vector<std::string> records;
  ScopedLogSink sink_;
};

TEST_F(MessageBoxLogTest, WithoutMainWindowAnswersTheDefaultAndLogs) {
  // With no main window, no box is shown and the default answer comes back: 0x4 | 0x100 gives 7,
  // the same as expected[4][1] in the table above.
  EXPECT_EQ(MessageBoxLog(u"Overwrite?", 0x4 | 0x100), 7);
  EXPECT_TRUE(host.Only("box").empty()) << "no window, no box";
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "---- Yes No          Button2  [No]    \t\r\nOverwrite?\r\n");
}

TEST_F(MessageBoxLogTest, WithMainWindowShowsTheBoxAndLogsItsAnswer) {
  host.main_window = true;
  struct Case {
    unsigned flags;
    int answer;
    std::string log;
  } cases[] = {
      {0x10 | 0x2 | 0x200, 5, "Stop AbortRetryInore Button3  [Innore]\t"},
      {0x20 | 0x3, 2, "(?)  Yes No Cancel   Button1  [CANCEL]\t"},
      {0x30 | 0x5 | 0x100, 4, "(!)  Retry Cancel    Button2  [Retry] \t"},
      {0x40 | 0x1, 1, "(i)  OK Cancel       Button1  [OK]    \t"},
      {0x50 | 0x0 | 0x300, 3, "---- OK              Non  (1) [Abort] \t"},
      {0x7, 9, "----                 Button1  Bug...  \t"},
      {0x4, 6, "---- Yes No          Button1  [Yes]   \t"},
  };
  // For each case the host answers c.answer, and calls and records are cleared so that each check
  // sees only this case.
  for (const Case& c : cases) {
    host.answer = c.answer;
    host.calls.clear();
    records.clear();
    EXPECT_EQ(MessageBoxLog(u"q\u00e9", c.flags), c.answer);
    ASSERT_EQ(host.Only("box").size(), 1u);
    // The host records the box as the module's title, the text and the flags, separated by "|".
    EXPECT_EQ(host.Only("box")[0], "box " + U(GetFileTitle(GetModulePath())) + "|q\u00e9|" + std::to_string(c.flags));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], c.log + "\r\nq\u00e9\r\n");
  }
}

TEST(ErrorBeep, AlertsBeepsAndWaitsOnTheClock) {
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scopedHost(&host);
  plat::FakeClock clock(kNoon);
  plat::ScopedClock scopedClock(&clock);
  // The 500 is waited out on the fake clock (slept_total), so the test takes no real time; the
  // title set for the message is empty again at the end.
  EXPECT_EQ(ErrorBeep(u"bad header", 500), 1);
  EXPECT_EQ(host.Only("beep"), std::vector<std::string>{"beep 32"});
  EXPECT_EQ(clock.slept_total(), 500u);
  // Without a status bar the text goes to the title, and away again at the end.
  ASSERT_FALSE(host.Only("title").empty());
  EXPECT_NE(host.Only("title").front().find("bad header"), std::string::npos);
  EXPECT_EQ(host.title, "");
}
#endif

}  // namespace
