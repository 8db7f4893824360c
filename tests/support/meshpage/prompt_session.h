// meshpage run from its prompt inside the test process, as a user runs it:
// a fixture with a scratch folder for its work files and settings, an
// opener that records each folder it is asked to open (in "opened.txt" of
// the scratch folder), and the clock held at 2026-12-14 12:34:56 UTC, so
// that the output folders are "<work>/20261214/123456", "123456_1", ...
//
//   class MyEndToEnd : public testsupport::PromptSession {};
//   TEST_F(MyEndToEnd, Case) {
//     scratch_.Write("a.obj", ...);
//     const std::vector<fs::path> folders = Convert({"a.obj", "b.obj"});
//   }
//
// Header only: the test targets that link meshpage's front end use it.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "meshpage/app/front_end.h"
#include "platform/clock.h"
#include "tests/support/dialog_streams.h"
#include "tests/support/env_var.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"

namespace testsupport {

class PromptSession : public ::testing::Test {
 protected:
  // 2026-12-14 12:34:56 UTC
  static constexpr int64_t kNow = 1797251696;

  void SetUp() override {
    scratch_.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + scratch_.Join("opened.txt") + "'\n");
    chmod(scratch_.Join("opener.sh").c_str(), 0755);
    opener_ = std::make_unique<EnvVar>("TARNWELL_OPENER", scratch_.Join("opener.sh").c_str());
    ResetLastChosenPath();
  }

  // Runs the program with these answers to its prompt (and these arguments
  // after its own path) and expects its exit status; returns what its prompt
  // wrote.
  std::string Run(const std::string& answers, std::vector<std::string> arguments = {}, int status = 0) {
    DialogStreams dialog(answers);
    // In this process the program is the test binary.
    arguments.insert(arguments.begin(), std::filesystem::read_symlink("/proc/self/exe").string());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(MeshpageMain(static_cast<int>(arguments.size()), argv.data()), status) << answers;
    return dialog.Written();
  }

  // The program's work folder.
  std::filesystem::path Work() const {
    return std::filesystem::path(scratch_.Join("tmp")) / "Tarnwell.tmp" /
           std::filesystem::read_symlink("/proc/self/exe").stem();
  }

  // Converts the files of the scratch folder named, one per prompt, in one
  // session; the output folders of the day, in the order they were made.
  std::vector<std::filesystem::path> Convert(const std::vector<std::string>& names) {
    std::string answers;
    for (const std::string& name : names) answers += scratch_.Join(name) + "\n";
    Run(answers);
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path day = Work() / "20261214";
    if (std::filesystem::exists(day))
      for (const auto& e : std::filesystem::directory_iterator(day))
        if (e.is_directory()) folders.push_back(e.path());
    // "123456", "123456_1", ... "123456_10".
    std::sort(folders.begin(), folders.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
      const std::string x = a.filename().string(), y = b.filename().string();
      return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return folders;
  }

  Scratch scratch_;
  ScopedTimeZone tz_{"UTC"};
  plat::FakeClock clock_{kNow};
  plat::ScopedClock scopedClock_{&clock_};
  std::unique_ptr<EnvVar> opener_;
};

}  // namespace testsupport
