// Where a session's output goes when the desktop cannot show it or the work
// folder cannot be used: the user is told where, and the conversion still
// counts as done (exit status 0, the page written).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/app/front_end.h"
#include "platform/clock.h"
#include "tests/support/dialog_streams.h"
#include "tests/support/env_var.h"
#include "tests/support/occurrences.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-14 12:34:56 UTC
constexpr int64_t kNow = 1797251696;

// The pages written below the folder (not the template's), sorted.
std::vector<std::string> Pages(const fs::path& below) {
  std::vector<std::string> pages;
  if (!fs::exists(below)) return pages;
  for (const auto& e : fs::recursive_directory_iterator(below))
    if (e.path().extension() == ".html" && e.path().parent_path().filename() != "w_Conf")
      pages.push_back(fs::relative(e.path(), below).string());
  std::sort(pages.begin(), pages.end());
  return pages;
}

class OutputFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLastChosenPath();
    ForgetNotesSaid();  // each test is a run of its own
    for (const char* name : {"a.obj", "b.obj"}) s_.Write(name, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  }
  void TearDown() override { ForgetNotesSaid(); }

  // Converts a.obj and b.obj in one session; the error stream.
  std::string ConvertTwo() {
    testsupport::DialogStreams dialog(s_.Join("a.obj") + "\n" + s_.Join("b.obj") + "\n");
    std::string program = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {program.data(), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(MeshpageMain(1, argv), 0);
    return testing::internal::GetCapturedStderr();
  }
  static std::string Title() { return fs::read_symlink("/proc/self/exe").stem().string(); }

  testsupport::Scratch s_;
  testsupport::ScopedTimeZone tz_{"UTC"};
  plat::FakeClock clock_{kNow};
  plat::ScopedClock scopedClock_{&clock_};
  ScopedNoteSink restoreNotes_{nullptr};  // the program installs its own
};

// An opener that cannot be started or that fails leaves the user the path,
// once per conversion; one that opened the folder, or is still at it after
// the wait, says nothing.
TEST_F(OutputFolders, TheFolderTheDesktopCannotOpenIsSaid) {
  s_.Write("fails.sh", "#!/bin/sh\nexit 1\n");
  s_.Write("opens.sh", "#!/bin/sh\nexit 0\n");
  s_.Write("stays.sh", "#!/bin/sh\nexec sleep 3 </dev/null >/dev/null 2>&1\n");
  for (const char* script : {"fails.sh", "opens.sh", "stays.sh"}) chmod(s_.Join(script).c_str(), 0755);
  const struct {
    std::string opener;
    bool said;
  } cases[] = {
      {s_.Join("no-such-opener"), true},
      {s_.Join("fails.sh"), true},
      {s_.Join("opens.sh"), false},
      {s_.Join("stays.sh"), false},
  };
  const fs::path work = fs::path(s_.Join("tmp")) / "Tarnwell.tmp" / Title();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    fs::remove_all(work);
    testsupport::EnvVar opener("TARNWELL_OPENER", c.opener.c_str());
    const std::string err = ConvertTwo();
    EXPECT_EQ(Pages(work), (std::vector<std::string>{"20261214/123456/a.html", "20261214/123456_1/b.html"}));
    const std::string line = "meshpage: the output folder could not be opened: " + (work / "20261214").string();
    EXPECT_EQ(testsupport::Occurrences(err, "could not be opened"), c.said ? 2u : 0u) << err;
    if (c.said) {
      EXPECT_NE(err.find(line + "/123456\n"), std::string::npos) << err;
      EXPECT_NE(err.find(line + "/123456_1\n"), std::string::npos) << err;
    }
  }
}

// The work folder TMPDIR leads to cannot be made: one line for the session
// says which folder refused it and why, and where the output goes instead;
// both conversions are written there.
void ExpectWorkFolderReplacedOnce(const std::string& err, const std::string& docs, const std::string& title,
                                  const std::string& refusal) {
  const std::string fallback = docs + "/Temp/Temp/Tarnwell.tmp/" + title + "/";
  EXPECT_EQ(testsupport::Occurrences(err, "meshpage: the work folder cannot be made"), 1u) << err;
  EXPECT_NE(err.find("meshpage: the work folder cannot be made (" + refusal + "); using " + fallback + " instead\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(Pages(fallback), (std::vector<std::string>{"20261214/123456/a.html", "20261214/123456_1/b.html"}));
}

TEST_F(OutputFolders, AWorkFolderInAFileIsSaidOnceASession) {
  testsupport::EnvVar opener("TARNWELL_OPENER", "true");
  s_.Write("blocked", "a file, not a folder");
  testsupport::EnvVar tmp("TMPDIR", s_.Join("blocked").c_str());
  ExpectWorkFolderReplacedOnce(ConvertTwo(), s_.Join("docs"), Title(), "not a folder: " + s_.Join("blocked"));
}

TEST_F(OutputFolders, AWorkFolderInAFolderThatCannotBeWrittenIsSaidOnceASession) {
  testsupport::EnvVar opener("TARNWELL_OPENER", "true");
  testsupport::ReadOnlyFolder ro(s_.Join("ro"));
  if (!ro.Ready()) GTEST_SKIP() << ro.Why();
  testsupport::EnvVar tmp("TMPDIR", s_.Join("ro").c_str());
  ExpectWorkFolderReplacedOnce(ConvertTwo(), s_.Join("docs"), Title(), "not writable: " + s_.Join("ro"));
}

}  // namespace
