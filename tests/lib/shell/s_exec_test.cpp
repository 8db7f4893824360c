/*
 * Tests the shell-execution layer in two parts. First come the pure functions: one builds report
 * text from a result code, one judges success, one maps a spawn outcome to a code and one checks
 * an opener target. Then S_Exec drives a real child process. The fixture writes a small shell
 * script and points TARNWELL_OPENER at it. The script writes its argument count and arguments to
 * the REC_OUT file and exits with REC_EXIT, so each test can read back what was passed. Log lines
 * collect in records_ and message boxes in a recording UI host, both scoped to one test.
 */
#include "lib/shell/s_exec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "tests/support/env_var.h"
#include "tests/support/in_folder.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

using testsupport::EnvVar;

// Builds library Text from a UTF-8 literal; every verb, file and parameter below goes through it.
Text T(const std::string& utf8) { return FromUtf8(utf8); }

TEST(ShellReport, TextsForResultCodes) {
  struct Case {
    int64_t code;
    std::string first;
  };
  // Each listed code has its own sentence, but codes 1 and 4 have none. For those the first part
  // falls back to the word Error, then the file and the parameters, each on its own line.
  const Case cases[] = {
      {0, "The operating system is out of memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied access to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred."},
      {27, "The filename association is incomplete or invalid."},
      {28, "The DDE transaction could not be completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not be completed because other DDE transactions were being processed."},
      {31, "There is no application associated with the given file name extension."},
      {32, "The specified dynamic-link library was not found."},
      {1, "Error\nf.txt\n-p"},
      {4, "Error\nf.txt\n-p"},
  };
  for (const Case& c : cases) {
    // Whatever the first part, the report goes on with three lines that quote the verb, the file
    // and the parameters in that order; the streamed code names a failing case.
    Text r = ShellErrorReport(c.code, T("open"), T("f.txt"), T("-p"));
    EXPECT_EQ(TextToUtf8(r), c.first + "\nOperation=\"open\"\nFile=\"f.txt\"\nParamaters=\"-p\"") << c.code;
  }
  // Opening an address without a file: empty quotes after "File=".
  EXPECT_EQ(TextToUtf8(ShellErrorReport(31, T("open"), Text(), T("https://example.org/a.htm"))),
            "There is no application associated with the given file name extension.\nOperation=\"open\"\n"
            "File=\"\"\nParamaters=\"https://example.org/a.htm\"");
}

TEST(ShellReport, SuccessIsAboveThirtyTwoUnsigned) {
  // Codes are judged as unsigned, so -1 and -42 wrap to values far above 32 and pass, while 32
  // itself and all codes below it fail.
  for (int64_t ok : {33, 42, 1000, -1, -42}) EXPECT_TRUE(ShellSucceeded(ok)) << ok;
  for (int64_t bad : {0, 2, 31, 32}) EXPECT_FALSE(ShellSucceeded(bad)) << bad;
}

TEST(ShellReport, OpenerOutcomes) {
  struct Case {
    plat::SpawnOutcome o;
    int64_t code;
  };
  // Each lambda builds an outcome with one flag or field set, so each case reaches a single branch
  // of ShellResultOf.
  auto started = [](int e) { plat::SpawnOutcome o; o.startError = e; return o; };
  auto exited = [](int c) { plat::SpawnOutcome o; o.exited = true; o.exitCode = c; return o; };
  plat::SpawnOutcome running;
  running.running = true;
  plat::SpawnOutcome killed;
  killed.signalled = true;
  plat::SpawnOutcome lost;  // reaped elsewhere: its exit code 0 is no status
  lost.unknown = true;
  // A running process and an exit with 0 both map to 42, which is above 32 and so counts as
  // success. Exits 2 and 3 give 2 and 31, and the other exit codes shown give 1. Start errors map
  // by errno: ENOENT 31, EACCES 5, ENOMEM 8, EAGAIN 0, ENOEXEC 11 and EIO 1.
  const Case cases[] = {
      {started(ENOENT), 31}, {started(EACCES), 5}, {started(ENOMEM), 8}, {started(EAGAIN), 0},
      {started(ENOEXEC), 11}, {started(EIO), 1},   {running, 42},        {killed, 1},
      {exited(0), 42},        {exited(2), 2},      {exited(3), 31},      {exited(4), 1},
      {lost, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellResultOf(c.o), c.code);
}

TEST(ShellReport, OpenerTargets) {
  struct Case {
    std::string target, arg;
    int64_t refused;
  };
  // Only http addresses pass through unchanged, in any letter case; other schemes give 31 and an
  // empty argument. Backslashes turn into slashes, and a relative path that starts with a dash
  // gets ./ in front so it cannot be read as an option.
  const Case cases[] = {
      {"https://example.org/x.htm", "https://example.org/x.htm", 0},
      {"HTTP://example.org/", "HTTP://example.org/", 0},
      {"file:///etc/passwd", "", 31},
      {"javascript:alert(1)", "", 31},
      {"", "", 2},
      {"index.htm", "", 2},  // bare names would be looked up in the current folder
      {"out\\20240101\\page", "out/20240101/page", 0},
      {"-rf/x", "./-rf/x", 0},
      {"/tmp/a b", "/tmp/a b", 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so the check proves OpenerTarget always writes the code, setting it to 0 when
    // it accepts the target.
    int64_t refused = -1;
    EXPECT_EQ(OpenerTarget(T(c.target), refused), c.arg) << c.target;
    EXPECT_EQ(refused, c.refused) << c.target;
  }
}

// Runs the requests against a recording opener.
class SExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script prints $# and then each argument on its own line into $REC_OUT, then exits with
    // $REC_EXIT or 0. With one argument the record is therefore 1 followed by that argument.
    scratch_.Write("opener.sh",
                   "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$REC_OUT\"\nexit ${REC_EXIT:-0}\n");
    // Without the execute bit the opener could not start, and every test would take the
    // start-failure path instead.
    std::filesystem::permissions(scratch_.Join("opener.sh"), std::filesystem::perms::owner_all);
  }
  // Returns empty when the opener never ran, because only the script creates rec.txt.
  std::string Recorded() { return scratch_.Exists("rec.txt") ? scratch_.Read("rec.txt") : std::string(); }

  testsupport::Scratch scratch_;
  // These are declared after scratch_, and members are built in declaration order, so the folder
  // already exists when these paths are joined.
  EnvVar opener_{"TARNWELL_OPENER", scratch_.Join("opener.sh").c_str()};
  EnvVar out_{"REC_OUT", scratch_.Join("rec.txt").c_str()};
  EnvVar exit_{"REC_EXIT", "0"};
  std::vector<Text> records_;
  // Every log line lands in records_, so tests can count the reports and search them.
  ScopedLogSink sink_{[this](const Text& t) {
    records_.push_back(t);
    return true;
  }};
  testsupport::RecordingUiHost host_;
  // Routes message boxes to host_ for the life of the fixture; Only later filters the recorded
  // lines by prefix.
  plat::ScopedUiHost scoped_host_{&host_};
};

TEST_F(SExecTest, OpenExplorerOpensTheFolder) {
  S_Exec e;
  EXPECT_TRUE(e.OpenExplorer(T(scratch_.path())));
  // The folder is the opener's one argument, so the record is the count 1 and then the path. An
  // empty log shows no error was reported.
  EXPECT_EQ(Recorded(), "1\n" + scratch_.path() + "\n");
  EXPECT_TRUE(records_.empty());
}

TEST_F(SExecTest, AddressGoesToTheOpener) {
  S_Exec e;
  e.SetVerb(T("open"));
  e.SetParam(T("https://example.org/up/a.htm"));
  EXPECT_TRUE(e.Execute());
  EXPECT_EQ(Recorded(), "1\nhttps://example.org/up/a.htm\n");
}

TEST_F(SExecTest, OtherSchemesNeverReachTheOpener) {
  S_Exec e;
  e.SetVerb(T("open"));
  e.SetParam(T("file:///etc/passwd"));
  // The file scheme is refused before any spawn. The code is 31, and the empty record proves the
  // script never ran.
  EXPECT_FALSE(e.Execute());
  EXPECT_EQ(e.LastResult(), 31);
  EXPECT_EQ(Recorded(), "");
}

TEST_F(SExecTest, FailureIsReportedWithTheOpenersCode) {
  // Sets exit 3 for this test only; by the outcome table, exit 3 maps to 31.
  EnvVar exit3("REC_EXIT", "3");
  host_.main_window = true;
  S_Exec e;
  e.SetVerb(T("open"));
  e.SetParam(T("https://example.org/x"));
  EXPECT_FALSE(e.Execute());
  EXPECT_EQ(e.LastResult(), 31);
  std::string want =
      "There is no application associated with the given file name extension.\nOperation=\"open\"\nFile=\"\"\n"
      "Paramaters=\"https://example.org/x\"";
  ASSERT_EQ(records_.size(), 1u);
#if !TW_NARROW
  // pagelift shows it in a message box with an OK button and logs it.
  EXPECT_NE(TextToUtf8(records_[0]).find(want), std::string::npos);
  std::vector<std::string> boxes = host_.Only("box ");
  ASSERT_EQ(boxes.size(), 1u);
  // The box line must contain the report between bars, followed by the code 0.
  EXPECT_NE(boxes[0].find("|" + want + "|0"), std::string::npos);
#else
  // The narrow build logs the report as the whole line and shows no box.
  EXPECT_EQ(TextToUtf8(records_[0]), want);
  EXPECT_TRUE(host_.Only("box ").empty());
#endif
}

TEST_F(SExecTest, NothingSetReportsFileNotFound) {
  S_Exec e;
  // With no verb, file or parameter set, Execute fails with 2 and still logs a report with three
  // empty quoted fields.
  EXPECT_FALSE(e.Execute());
  EXPECT_EQ(e.LastResult(), 2);
  EXPECT_EQ(Recorded(), "");
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_NE(TextToUtf8(records_[0]).find(
                "The specified file was not found.\nOperation=\"\"\nFile=\"\"\nParamaters=\"\""),
            std::string::npos);
}

TEST_F(SExecTest, MissingOpenerIsNeverFatal) {
  // A nonexistent opener fails to start with ENOENT, which maps to 31; OpenExplorer returns false
  // instead of aborting.
  EnvVar missing("TARNWELL_OPENER", scratch_.Join("no-such-opener").c_str());
  S_Exec e;
  EXPECT_FALSE(e.OpenExplorer(T(scratch_.path())));
  EXPECT_EQ(e.LastResult(), 31);
}

// Without a desktop the user still learns where the folder is: the line
// comes when the opener cannot be started or ends with an error, not when it
// opened the folder or is still at it after the wait.
TEST_F(SExecTest, AFolderTheDesktopCannotOpenIsSaidWithItsPath) {
  // This opener replaces itself with a three-second sleep cut off from the terminal, so it is
  // still running when the wait ends.
  scratch_.Write("running.sh", "#!/bin/sh\nexec sleep 3 </dev/null >/dev/null 2>&1\n");
  std::filesystem::permissions(scratch_.Join("running.sh"), std::filesystem::perms::owner_all);
  const std::string folder = scratch_.Join("out");
  std::filesystem::create_directories(folder);
  const struct {
    std::string opener;
    const char* exit;
    bool said;
  } cases[] = {
      {scratch_.Join("no-such-opener"), "0", true},
      {scratch_.Join("opener.sh"), "1", true},
      {scratch_.Join("opener.sh"), "0", false},
      {scratch_.Join("running.sh"), "0", false},
  };
  // Each pass sets the opener and its exit status and captures standard error. Only a start
  // failure or a nonzero exit prints the path line, and the call returns true exactly when nothing
  // was printed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener + " exit " + c.exit);
    EnvVar opener("TARNWELL_OPENER", c.opener.c_str());
    EnvVar exit("REC_EXIT", c.exit);
    testing::internal::CaptureStderr();
    const bool opened = OpenFolderOrSayWhere(T(folder), "meshpage", "the output folder");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, !c.said);
    EXPECT_EQ(err, c.said ? "meshpage: the output folder could not be opened: " + folder + "\n" : "");
  }
}

TEST_F(SExecTest, UnknownVerbHasNoAssociation) {
  S_Exec e;
  // The print verb gives 31 and never starts the script, even though the file exists and is
  // executable.
  e.SetVerb(T("print"));
  e.SetFile(T(scratch_.Join("opener.sh")));
  EXPECT_FALSE(e.Execute());
  EXPECT_EQ(e.LastResult(), 31);
  EXPECT_EQ(Recorded(), "");
}

TEST_F(SExecTest, BareNamesComeFromPathNeverFromTheCurrentFolder) {
  scratch_.Write("tool.exe", "#!/bin/sh\n");
  std::filesystem::permissions(scratch_.Join("tool.exe"), std::filesystem::perms::owner_all);
  // While cwd lives, the scratch folder is the current folder, so tool.exe would be found if bare
  // names were looked up there.
  testsupport::InFolder cwd(scratch_.path());
  S_Exec e;
  e.SetFile(T("tool.exe"));
  // A bare name that is not on PATH is stored unchanged, and Execute then reports 2 (file not
  // found) without running anything.
  EXPECT_EQ(e.GetFile(), T("tool.exe"));
  EXPECT_FALSE(e.Execute());
  EXPECT_EQ(e.LastResult(), 2);
  EXPECT_EQ(Recorded(), "");
  // A program on PATH is stored with its full path.
  e.SetFile(T("sh"));
  // sh is resolved through PATH, so the stored file starts with a slash.
  EXPECT_EQ(e.GetFile().front(), Char('/'));
  // An existing path is stored as given.
  e.SetFile(T(scratch_.Join("tool.exe")));
  EXPECT_EQ(e.GetFile(), T(scratch_.Join("tool.exe")));
}

}  // namespace
