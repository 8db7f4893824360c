/*
 * Tests the folder helpers in lib/folders/folders.h. They cover choosing the temp folder and its
 * fallbacks, checking the first program argument against the module path, and work and date
 * folders below the temp folder. They also cover rescue copies mirrored under a Rescue folder,
 * settings folders, program lookup, and the cleanup that runs when the process exits. FoldersTest
 * gives each test a scratch tree, the UTC time zone, a fake clock fixed at one instant so the date
 * folder's name is known, and a sink that collects the notes shown to the user. Exit-time behavior
 * is tested with EXPECT_EXIT: the exit lists run in a child process, and the parent then inspects
 * the files left behind.
 */
#include "lib/folders/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/ui_host.h"
#include "tests/support/env_var.h"
#include "tests/support/in_folder.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/scratch.h"
#include "tests/support/side_by_side.h"
#include "tests/support/time_zone.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;

// Local UTF-8 conversions, since this file does not include the files test helper header.
Text T(const std::string& utf8) { return FromUtf8(utf8); }
std::string U(const Text& text) { return TextToUtf8(text); }

using testsupport::EnvVar;
using testsupport::InFolder;

class FoldersTest : public ::testing::Test {
 protected:
  // A fixed instant, so every run computes the same date folder name.
  FoldersTest() : clock_(1781272800) {}  // 2026-06-12 14:00 UTC
  // Tmp always adds "/", so Tmp() ends with a separator as GetTempFolder's result does. Docs adds
  // one only when a rest is given.
  std::string Tmp(const std::string& rest = "") const { return s.Join("tmp") + "/" + rest; }
  std::string Docs(const std::string& rest = "") const { return s.Join("docs") + (rest.empty() ? "" : "/" + rest); }
  // The module's file name without its extension. The work folder paths expected below are built
  // from it.
  std::string ProgramTitle() const { return U(GetFileTitle(GetModulePath())); }

  testsupport::Scratch s;
  testsupport::ScopedTimeZone tz_{"UTC"};
  plat::FakeClock clock_;
  plat::ScopedClock scopedClock_{&clock_};
  // What the user is told; each test is a run of its own.
  std::vector<std::string> notes_;
  // Each note reaches the sink as one line, so the tests can compare the whole vector exactly.
  ScopedNoteSink noteSink_{[this](const std::string& line) { notes_.push_back(line); }};
  // Clearing the once-a-run memory before and after each test means a note said in one test cannot
  // silence the same note in the next.
  void SetUp() override { ForgetNotesSaid(); }
  void TearDown() override { ForgetNotesSaid(); }
};

// ---- Temp folder ----

TEST_F(FoldersTest, TempFolderIsTheSystemsWithItsSeparator) {
  // The Windows special folder is not overridden in this fixture, so it comes back empty.
  EXPECT_EQ(U(GetTempFolder()), Tmp());
  EXPECT_EQ(U(GetSpecialFolder(plat::kCsidlCommonDocuments)), Docs());
  EXPECT_EQ(GetSpecialFolder(plat::kCsidlWindows), Text());
  EXPECT_FALSE(GetUserNameText().empty());
}

TEST_F(FoldersTest, TempFolderRules) {
  // A null value unsets each variable for the scope, so only the system argument decides the cases
  // below.
  EnvVar tmp("TMP", nullptr), tmpdir("TMPDIR", nullptr), temp("TEMP", nullptr);
  struct Case {
    const char* system;
    const char* expected;  // "@" stands for the common documents folder
  } cases[] = {
      {"C:\\Windows\\Temp\\", "@/Temp/Temp"},
      {"/srv/wInDoWs-stuff/", "@/Temp/Temp"},
      {"/var/tmp/", "/var/tmp/"},
      {"/var/tmp", "/var/tmp"},
  };
  for (const Case& c : cases) {
    // "@" is expanded to the documents folder, so "@/Temp/Temp" becomes Docs() + "/Temp/Temp". A
    // system path containing "windows" in any letter case is replaced that way. Any other path is
    // kept exactly, with or without its trailing separator.
    std::string expected = c.expected[0] == '@' ? Docs() + (c.expected + 1) : c.expected;
    EXPECT_EQ(U(GetTempFolderFrom(T(c.system), T("/nowhere"))), expected) << c.system;
  }
  // With empty system text, the variables decide. TEMP is used alone, TMPDIR then wins over TEMP,
  // and TMP wins over both, so the order is TMP, then TMPDIR, then TEMP.
  EnvVar temp2("TEMP", "/from/temp");
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T("/nowhere"))), "/from/temp");
  EnvVar tmpdir2("TMPDIR", "/from/tmpdir");
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T("/nowhere"))), "/from/tmpdir");
  EnvVar tmp2("TMP", "/from/tmp");
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T("/nowhere"))), "/from/tmp");
}

TEST_F(FoldersTest, TempFolderLastResortIsAPerUserFolder) {
  // With no temp variable and no user name, nothing names a per-user folder.
  EnvVar tmp("TMP", nullptr), tmpdir("TMPDIR", nullptr), temp("TEMP", nullptr);
  EnvVar user("USER", nullptr), username("USERNAME", nullptr);
  fs::create_directories(s.Join("cwd"));
  InFolder cwd(s.Join("cwd"));
  // No shared temp folder: "___" in the current folder, made.
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T(s.Join("no-tmp")))), s.Join("cwd/___"));
  EXPECT_TRUE(fs::is_directory(s.Join("cwd/___")));

  // With a user name and an existing shared folder, a folder named after the user is made there
  // with mode bits 0700, so only its owner may use it.
  EnvVar name("USERNAME", "kim");
  fs::create_directories(s.Join("shared"));
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T(s.Join("shared")))), s.Join("shared/kim"));
  struct stat st;
  ASSERT_EQ(stat(s.Join("shared/kim").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Someone planted a link under the predictable name: not used.
  EnvVar other("USER", "lee");
  fs::create_directories(s.Join("elsewhere"));
  fs::create_directory_symlink(s.Join("elsewhere"), s.Join("shared/lee"));
  // The link under the user's name is refused. The same name is used in the current folder
  // instead.
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T(s.Join("shared")))), s.Join("cwd/lee"));
}

// ---- Program path and arguments ----

TEST_F(FoldersTest, GetArvReportsEmptyArgumentsOncePerRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the flag is set at start
  // The child calls get_arv twice with no saved arguments. Both calls must return the module path,
  // and stderr must hold exactly one "empty" line, which shows the report is made once per run.
  EXPECT_EXIT(
      {
        SetSavedArguments({});
        Text first = get_arv();
        Text second = get_arv();
        std::exit(first == GetModulePath() && second == first ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^::get_arv\\(\\) \\.\\.\\. empty\n$");
}

TEST_F(FoldersTest, GetArvComparesTheFilesNotTheTexts) {
  const Text module = GetModulePath();
  const std::string folder = U(GetFolder(module));
  const std::string name = U(GetFileName(module));
  EnvVar path("PATH", folder.c_str());
  InFolder cwd(folder);
  // Five spellings of the module: absolute, with "/./", with "./", bare (found through PATH, which
  // holds only its folder), and through ".." and its own folder's name. Each must be taken as the
  // same file and leave stderr empty.
  const std::string same[] = {U(module), folder + "/./" + name, "./" + name, name, "../" + fs::path(folder).filename().string() + "/" + name};
  for (const std::string& arg : same) {
    SetSavedArguments({T(arg), T("x.stl")});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_arv(), module);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << arg;
  }
  // A different program path is not accepted. get_arv still returns the module path, and it writes
  // the module path and then the argument to stderr on every call, not once a run.
  SetSavedArguments({T("/usr/bin/other")});
  for (int call = 0; call < 2; ++call) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_arv(), module);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), U(module) + "\n/usr/bin/other\n") << "every call";
  }
  // get_arv leaves the saved arguments as they were. They are reset afterwards so later tests
  // start with none.
  EXPECT_EQ(GetSavedArguments(), TextList{T("/usr/bin/other")});
  SetSavedArguments({});
}

// ---- Work and date folders ----

TEST_F(FoldersTest, WorkAndDateFolders) {
  // The work folder is a program folder, then a folder named by ProgramTitle, both under the temp
  // folder.
  const std::string work = Tmp("Tarnwell.tmp/" + ProgramTitle() + "/");
  EXPECT_EQ(U(GetWorkFolderPath()), work);
  EXPECT_FALSE(fs::exists(work)) << "the path alone makes nothing";
  // Unlike GetWorkFolderPath, GetWorkFolder makes the folder. GetDateFolder then makes a subfolder
  // named after the fake clock's day.
  EXPECT_EQ(U(GetWorkFolder()), work);
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_EQ(U(GetDateFolder()), work + "20260612/");
  EXPECT_TRUE(fs::is_directory(work + "20260612"));
}

TEST_F(FoldersTest, DateFolderFallsBackToWorkFolder) {
  const std::string work = Tmp("Tarnwell.tmp/" + ProgramTitle() + "/");
  // A file sits where the date folder would go. GetDateFolder gives the work folder itself rather
  // than failing.
  s.Write("tmp/Tarnwell.tmp/" + ProgramTitle() + "/20260612", "a file in the way");
  EXPECT_EQ(U(GetDateFolder()), work);
}

TEST_F(FoldersTest, UncreatableWorkFolderFallsBackUnderCommonDocumentsAndLogs) {
  s.Write("blocked", "a file, not a folder");
  // TMPDIR names a file, so no work folder can be made inside it. The fallback under the documents
  // Temp/Temp folder is used instead.
  EnvVar tmp("TMPDIR", s.Join("blocked").c_str());
  TextList records;
  ScopedLogSink sink([&](const Text& r) {
    records.push_back(r);
    return true;
  });
  const std::string fallback = Docs("Temp/Temp/Tarnwell.tmp/" + ProgramTitle());
  EXPECT_EQ(U(GetWorkFolder()), fallback + "/");
  ASSERT_FALSE(records.empty());
  // The last log record names the fallback without its trailing separator.
  EXPECT_EQ(U(records.back()), fallback);
  EXPECT_FALSE(fs::exists(fallback)) << "the fallback is not made here";
}

// The work folder TMPDIR leads to cannot be made: the fallback is used and
// the user is told once a run which folder refused it, why, and where the
// work goes instead.
void ExpectWorkFolderFallbackSaidOnce(const std::string& docs, const std::string& title,
                                      const std::vector<std::string>& notes, const std::string& refusal) {
  // GetWorkFolder is called twice so that a note said on every call would show up as two lines.
  // GetDateFolder then makes its folder under the fallback.
  const std::string fallback = docs + "/Temp/Temp/Tarnwell.tmp/" + title + "/";
  EXPECT_EQ(U(GetWorkFolder()), fallback);
  EXPECT_EQ(U(GetWorkFolder()), fallback);
  EXPECT_EQ(U(GetDateFolder()), fallback + "20260612/");
  EXPECT_TRUE(fs::is_directory(fallback + "20260612"));
  // The note gives the refused folder's reason and the folder used, in one line.
  EXPECT_EQ(notes, std::vector<std::string>{"the work folder cannot be made (" + refusal + "); using " + fallback +
                                            " instead"});
}

TEST_F(FoldersTest, AWorkFolderInAFileIsSaidOnceARun) {
  s.Write("blocked", "a file, not a folder");
  EnvVar tmp("TMPDIR", s.Join("blocked").c_str());
  // A file in the way is reported as "not a folder" with the path TMPDIR gave.
  ExpectWorkFolderFallbackSaidOnce(Docs(), ProgramTitle(), notes_, "not a folder: " + s.Join("blocked"));
}

TEST_F(FoldersTest, AWorkFolderInAFolderThatCannotBeWrittenIsSaidOnceARun) {
  testsupport::ReadOnlyFolder ro(s.Join("ro"));
  // The test is skipped, with the helper's reason, when the read-only folder cannot be set up.
  if (!ro.Ready()) GTEST_SKIP() << ro.Why();
  EnvVar tmp("TMPDIR", s.Join("ro").c_str());
  ExpectWorkFolderFallbackSaidOnce(Docs(), ProgramTitle(), notes_, "not writable: " + s.Join("ro"));
}

TEST_F(FoldersTest, ADateFolderThatCannotBeMadeIsSaidOnceARun) {
  const std::string work = Tmp("Tarnwell.tmp/" + ProgramTitle() + "/");
  s.Write("tmp/Tarnwell.tmp/" + ProgramTitle() + "/20260612", "a file in the way");
  // The date folder falls back twice but is noted once. The note names the date folder's own path
  // as the refused one.
  EXPECT_EQ(U(GetDateFolder()), work);
  EXPECT_EQ(U(GetDateFolder()), work);
  EXPECT_EQ(notes_, std::vector<std::string>{"the date folder cannot be made (not a folder: " + work +
                                             "20260612); using " + work + " instead"});
}

// The temp folder refused (a link planted under its name, another user's)
// is said with each folder refused on the way and the one used.
TEST_F(FoldersTest, ARefusedTempFolderIsSaidOnceARun) {
  EnvVar tmp("TMP", nullptr), tmpdir("TMPDIR", nullptr), temp("TEMP", nullptr);
  // Only a user name is set, so the per-user folder under the shared folder is the candidate that
  // the planted link blocks.
  EnvVar user("USER", "lee"), username("USERNAME", nullptr);
  fs::create_directories(s.Join("cwd"));
  InFolder cwd(s.Join("cwd"));
  fs::create_directories(s.Join("shared"));
  fs::create_directories(s.Join("elsewhere"));
  fs::create_directory_symlink(s.Join("elsewhere"), s.Join("shared/lee"));
  // The third argument is a refusal from an earlier step. The single note lists it first, then the
  // planted link, and then the folder used, even across two calls.
  for (int call = 0; call < 2; ++call)
    EXPECT_EQ(U(GetTempFolderFrom(Text(), T(s.Join("shared")), "a link: /tmp/tarnwell-0")), s.Join("cwd/lee"));
  EXPECT_EQ(notes_, std::vector<std::string>{"the temp folder cannot be used (a link: /tmp/tarnwell-0; a link: " +
                                             s.Join("shared/lee") + "); using " + s.Join("cwd/lee") + " instead"});

  notes_.clear();
  // A new user name has no link in the way. The shared folder's per-user subfolder is used, and
  // the note carries only the refusal that was passed in.
  EnvVar other("USER", "kim");
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T(s.Join("shared")), "another user's: /tmp/tarnwell-0")),
            s.Join("shared/kim"));
  // Setting TMP changes the folder used. The two calls that end in different folders give two
  // notes, while the two identical calls above gave one.
  EnvVar fromTmp("TMP", s.Join("from-tmp").c_str());
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T(s.Join("shared")), "another user's: /tmp/tarnwell-0")),
            s.Join("from-tmp"));
  EXPECT_EQ(notes_, (std::vector<std::string>{
                        "the temp folder cannot be used (another user's: /tmp/tarnwell-0); using " +
                            s.Join("shared/kim") + " instead",
                        "the temp folder cannot be used (another user's: /tmp/tarnwell-0); using " +
                            s.Join("from-tmp") + " instead"}));
  notes_.clear();
  // Nothing refused: nothing said.
  EXPECT_EQ(U(GetTempFolderFrom(Text(), T(s.Join("shared")))), s.Join("from-tmp"));
  EXPECT_TRUE(notes_.empty());
}

// A TMPDIR the program cannot hold as a name is replaced, and said.
TEST_F(FoldersTest, ATempFolderNameTheProgramCannotHoldIsSaid) {
#if TW_NARROW
  const std::string name = s.Join("tmp-\xF0\x9F\x98\x80");  // an emoji: not in code page 932
  const std::string why = "the name cannot be held in code page 932: ";
#else
  const std::string name = s.Join("tmp-\xFF");  // not UTF-8
  const std::string why = "the name is not UTF-8 text: ";
#endif
  // TMPDIR holds a name the program cannot hold, so TMP is used instead. The note quotes the
  // TMPDIR name with a "/" added and is said once over two calls.
  EnvVar tmpdir("TMPDIR", name.c_str());
  EnvVar tmp("TMP", s.Join("from-tmp").c_str());
  EXPECT_EQ(U(GetTempFolder()), s.Join("from-tmp"));
  EXPECT_EQ(U(GetTempFolder()), s.Join("from-tmp"));
  EXPECT_EQ(notes_, std::vector<std::string>{"the temp folder cannot be used (" + why + name + "/); using " +
                                             s.Join("from-tmp") + " instead"});
}

// ---- Rescue copies ----

TEST_F(FoldersTest, RescuePathMirrorsTheFolder) {
  // The folder exists, so its row below can show that a path naming a folder mirrors the whole
  // path rather than its parent.
  fs::create_directories(s.Join("site/docs"));
  struct Case {
    std::string path;
    std::string mirror;
  } cases[] = {
      {"C:\\site\\docs\\index.htm", "C/site/docs"},
      {"C:/a%20b/f.htm", "C/a/20b"},
      {"\\\\server\\share\\p\\f.htm", "server/share/p"},
      {"index.htm", ""},
      {s.Join("site/docs"), s.Join("site/docs").substr(1)},  // an existing folder mirrors itself
      {"a/./b/../c/f.htm", "a/c"},
      // ".." never climbs out of the Rescue folder.
      {"../../../../etc/f.htm", "etc"},
      {"C:\\..\\..\\x\\f.htm", "x"},
      {"'/../../'x/f.htm", "'x"},  // quotes are plain characters
  };
  for (const Case& c : cases) {
    // A bare file name has an empty mirror, so it maps to the Rescue folder itself.
    std::string expected = Tmp("Rescue") + (c.mirror.empty() ? "" : "/" + c.mirror);
    EXPECT_EQ(U(GetRescuePath(T(c.path), false)), expected) << c.path;
  }
  // Passing false only computes the path. Passing true also makes the folder.
  EXPECT_FALSE(fs::exists(Tmp("Rescue")));
  EXPECT_EQ(U(GetRescuePath(T("q/f.htm"), true)), Tmp("Rescue/q"));
  EXPECT_TRUE(fs::is_directory(Tmp("Rescue/q")));
}

TEST_F(FoldersTest, RescueCopyPlainAndNumbered) {
  fs::create_directories(s.Join("w"));
  // With the current folder set here, "C:\site\..." resolves to the "C:" folder written under w,
  // because on this platform "C:" is an ordinary folder name.
  InFolder cwd(s.Join("w"));
  s.Write("w/C:/site/docs/index.htm", "page 1");
  s.Write("w/C:/site/docs/README", "readme");
  const Text page = T("C:\\site\\docs\\index.htm");
  const std::string rescue = Tmp("Rescue/C/site/docs/");

  // A plain copy keeps the file name. A numbered copy puts a three-digit counter between the title
  // and the extension, starting at 000 and taking the next free number. A name with no extension
  // just gets the counter, as in README.000.
  EXPECT_EQ(U(RescueCopy(page, false)), rescue + "index.htm");
  EXPECT_EQ(s.Read("tmp/Rescue/C/site/docs/index.htm"), "page 1");
  EXPECT_EQ(U(RescueCopy(page, true)), rescue + "index.000.htm");
  s.Write("w/C:/site/docs/index.htm", "page 2");
  EXPECT_EQ(U(RescueCopy(page, true)), rescue + "index.001.htm");
  EXPECT_EQ(s.Read("tmp/Rescue/C/site/docs/index.001.htm"), "page 2");
  EXPECT_EQ(U(RescueCopy(T("C:/site/docs/README"), true)), rescue + "README.000");

  // A missing source gives empty Text, and no mirror folder is made for it.
  EXPECT_EQ(RescueCopy(T("C:/site/docs/missing.htm"), true), Text());
  EXPECT_EQ(RescueCopy(T("C:/nothing/here.htm"), false), Text());
  EXPECT_FALSE(fs::exists(Tmp("Rescue/C/nothing"))) << "nothing is made for a missing file";
#if !TW_NARROW
  // RescueCopyIfExists reports success as a bool. It takes the next free number, 002, after the
  // two numbered index copies made above.
  EXPECT_TRUE(RescueCopyIfExists(page, true));
  EXPECT_TRUE(fs::exists(rescue + "index.002.htm"));
  EXPECT_FALSE(RescueCopyIfExists(T("C:/site/docs/missing.htm"), true));
#endif
}

// Runs side by side that keep copies of the same page each get a numbered
// name of their own: none copies over another's.
TEST_F(FoldersTest, RescueCopiesSideBySideEachGetTheirOwn) {
  constexpr int kRuns = 8, kEach = 5;
  s.Write("site/index.htm", "page");
  const Text page = T(s.Join("site/index.htm"));
  // Eight processes each make five numbered copies of the same page and report each copy's path as
  // a line.
  const std::vector<std::string> lines = testsupport::LinesFromProcesses(kRuns, [&] {
    std::vector<std::string> got;
    for (int i = 0; i < kEach; ++i) got.push_back(U(RescueCopy(page, true)));
    return got;
  });
  std::set<std::string> copies;
  for (const std::string& line : lines) {
    // A path reported twice would mean two runs wrote the same copy. Every copy must also still
    // hold the page text.
    EXPECT_TRUE(copies.insert(line).second) << line << " copied to twice";
    EXPECT_EQ(testsupport::ReadWholeFile(line), "page") << line;
  }
  EXPECT_EQ(copies.size(), static_cast<size_t>(kRuns * kEach));
  // Number 000 is handed out exactly once among all forty copies.
  EXPECT_EQ(copies.count(Tmp("Rescue/") + s.Join("site").substr(1) + "/index.000.htm"), 1u);
}

TEST_F(FoldersTest, RescueCopyOfAnOutsidePathStaysInRescue) {
  fs::create_directories(s.Join("w/sub"));
  s.Write("w/page.htm", "p");
  // The path climbs with ".."; the copy still lands below Rescue.
  const std::string path = s.Join("w/sub/../../w/page.htm");
  // The ".." steps are resolved before mirroring, so the copy lands under Rescue/<scratch>/w.
  const std::string copy = U(RescueCopy(T(path), false));
  EXPECT_EQ(copy, Tmp("Rescue/") + s.Join("w").substr(1) + "/page.htm");
  EXPECT_TRUE(fs::exists(copy));
}

// ---- Settings folders and programs ----

TEST_F(FoldersTest, CommonSettingsFolders) {
  // The common temp folder is a program folder under the documents Temp folder. Both the settings
  // and the ini folder are its _Setting subfolder.
  EXPECT_EQ(U(GetCommonTempFolder()), Docs("Temp/Tarnwell"));
  EXPECT_EQ(U(GetCommonSettingsFolder()), Docs("Temp/Tarnwell/_Setting"));
  EXPECT_EQ(U(GetIniFolder()), Docs("Temp/Tarnwell/_Setting"));
  // Pointing this variable at the same folder with a trailing "/" leaves the result unchanged,
  // with no doubled separator.
  EnvVar docs("TARNWELL_COMMON_DOCUMENTS", (Docs() + "/").c_str());
  EXPECT_EQ(U(GetCommonTempFolder()), Docs("Temp/Tarnwell"));
}

class FindProgramTest : public FoldersTest {
 protected:
  // The three special folders point into the scratch tree. local.exe exists both in the current
  // folder and under program files, so the tests can show which one a bare name takes.
  void SetUp() override {
    for (auto [csidl, name] : {std::pair{plat::kCsidlProgramFiles, "pf"}, {plat::kCsidlWindows, "win"}, {plat::kCsidlSystem, "sys"}})
      plat::OverrideSpecialFolder(csidl, s.Join(name));
    s.Write("pf/app/tool.exe", "x");
    s.Write("win/note.exe", "x");
    s.Write("win/readme.txt", "x");
    s.Write("sys/calc.exe", "x");
    s.Write("sys/note.exe", "x");
    s.Write("cwd/local.exe", "x");
    s.Write("cwd/sub/here.exe", "x");
    s.Write("pf/local.exe", "x");
  }
  void TearDown() override {
    // Resetting the overrides to empty keeps later tests from seeing these folders.
    for (int csidl : {plat::kCsidlProgramFiles, plat::kCsidlWindows, plat::kCsidlSystem}) plat::OverrideSpecialFolder(csidl, "");
  }
};

TEST_F(FindProgramTest, LooksInProgramFilesThenWindowsThenSystem) {
  InFolder cwd(s.Join("cwd"));
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"app/tool.exe", s.Join("pf/app/tool.exe")},
      {"note.exe", s.Join("win/note.exe")},
      {"some/where/note.exe", s.Join("win/note.exe")},
      {"calc.exe", s.Join("sys/calc.exe")},
      {"readme.txt", "readme.txt"},  // only programs are looked for in the Windows folders
      {"missing.exe", "missing.exe"},
      // A bare name is never taken from the current folder.
      {"local.exe", s.Join("pf/local.exe")},
      {"sub/here.exe", "sub/here.exe"},  // an existing path stays as given
  };
  for (const Case& c : cases) EXPECT_EQ(U(FindProgram(T(c.name))), c.expected) << c.name;
}

TEST_F(FindProgramTest, BareNamesComeFromPath) {
  s.Write("bin/tool9", "#!/bin/sh\n");
  ASSERT_EQ(chmod(s.Join("bin/tool9").c_str(), 0755), 0);
  EnvVar path("PATH", s.Join("bin").c_str());
  InFolder cwd(s.Join("cwd"));
  // tool9 is in none of the special folders, so it is found through PATH.
  EXPECT_EQ(U(FindProgram(T("tool9"))), s.Join("bin/tool9"));
}

TEST_F(FoldersTest, FindProgramWithoutTheWindowsFolders) {
  // With no special folders overridden, the name comes back as given.
  EXPECT_EQ(U(FindProgram(T("explorer.exe"))), "explorer.exe");
}

#if !TW_NARROW
TEST(JoinPath, TrimsAndJoinsWithOneSeparator) {
  // TrimSeparators strips leading and trailing runs of either separator. JoinPath trims both
  // parts, joins them with one "/", and drops a part that is left empty.
  EXPECT_EQ(TrimSeparators(u"//a/b\\\\"), u"a/b");
  EXPECT_EQ(TrimSeparators(u"\\/"), u"");
  EXPECT_EQ(TrimSeparators(u"abc"), u"abc");
  EXPECT_EQ(JoinPath(u"", u"x"), u"x");
  EXPECT_EQ(JoinPath(u"/a/", u"\\b\\"), u"a/b");
  EXPECT_EQ(JoinPath(u"a", u"/"), u"a");
  EXPECT_EQ(GetSettingsSubfolder(), u"Tarnwell/_Setting");
}

TEST_F(FoldersTest, SettingsFolderPrefersAnExistingOne) {
  fs::create_directories(Docs("Tarnwell/_Setting"));
  // A settings folder directly under documents is preferred while it exists. Otherwise the one
  // under documents Temp is used.
  EXPECT_EQ(U(GetSettingsFolder()), Docs("Tarnwell/_Setting"));
  fs::remove_all(Docs("Tarnwell"));
  fs::create_directories(Docs("Temp/Tarnwell/_Setting"));
  EXPECT_EQ(U(GetSettingsFolder()), Docs("Temp/Tarnwell/_Setting"));
}

TEST_F(FoldersTest, SettingsFolderMadeHereGoesAtExitWhenEmpty) {
  // The "fast" style forks, so the child keeps this test's scratch tree and fixture state.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        if (U(GetSettingsFolder()) != Docs("Temp/Tarnwell/_Setting")) std::exit(1);
        if (!fs::is_directory(Docs("Temp/Tarnwell/_Setting"))) std::exit(2);
        s.Write("docs/Temp/keep.txt", "x");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // At exit, the child removes the empty folders that GetSettingsFolder made. docs/Temp stays
  // because keep.txt was written into it, and the documents folder itself is kept.
  EXPECT_FALSE(fs::exists(Docs("Temp/Tarnwell"))) << "_Setting and Tarnwell were empty";
  EXPECT_TRUE(fs::exists(Docs("Temp/keep.txt")));
  EXPECT_TRUE(fs::exists(Docs())) << "the common documents folder itself is never queued";
}

// A window layer that ends the process when anything calls it.
class NoUiHost : public plat::UiHost {
 public:
  // Every override calls Touched, so any call into the window layer during exit ends the child
  // with code 3, and EXPECT_EXIT fails.
  int MessageBox(const std::string&, const std::string&, unsigned) override { Touched(); }
  void Beep(unsigned) override { Touched(); }
  bool HasMainWindow() override { Touched(); }
  std::string GetTitle() override { Touched(); }
  void SetTitle(const std::string&) override { Touched(); }
  void Pump() override { Touched(); }
  plat::WindowId FindStatusBar() override { Touched(); }

 private:
  // _Exit skips the exit handlers, so code 3 is reported without running the exit lists a second
  // time.
  [[noreturn]] static void Touched() { std::_Exit(3); }
};

// At exit the lists only delete: nothing reads or writes settings, the
// registry or the window.
TEST_F(FoldersTest, ExitListsOnlyDelete) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // The child installs NoUiHost after resolving the settings folder, so the exit lists run with it
  // in place. Afterwards the whole Temp chain is gone and no registry file was written.
  EXPECT_EXIT(
      {
        if (U(GetSettingsFolder()) != Docs("Temp/Tarnwell/_Setting")) std::exit(1);
        plat::SetUiHost(new NoUiHost);  // kept until the process ends
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(Docs("Temp")));
  EXPECT_FALSE(s.Exists("registry.reg"));
}

TEST_F(FoldersTest, CleanWorkFolderRemovesEmptyFoldersAtExit) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // Inside the work folder, one branch is empty and one holds a file, so the cleanup's two cases
  // can be told apart.
  const std::string work = U(GetWorkFolder());
  fs::create_directories(work + "20260611/101010");
  fs::create_directories(work + "20260612/a/b");
  s.Write("tmp/Tarnwell.tmp/" + ProgramTitle() + "/20260612/a/keep.qmo", "x");
  EXPECT_EXIT(
      {
        CleanWorkFolder();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // At the child's exit, empty folders are removed at any depth. A folder that holds a file stays,
  // along with that file.
  EXPECT_FALSE(fs::exists(work + "20260611"));
  EXPECT_FALSE(fs::exists(work + "20260612/a/b"));
  EXPECT_TRUE(fs::exists(work + "20260612/a/keep.qmo"));
}
#endif

}  // namespace
