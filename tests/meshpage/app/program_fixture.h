// The meshpage program of this build run as a user's script runs it, for the
// tests of what signals, full disks, file-size and memory limits do to it: answers on
// its standard input, its error stream kept, a recording opener, and the
// test's scratch folder as its temp and documents folders.
//
//   class MyTest : public ProgramTest {};
//   const int status = RunToEnd("model.obj\n");   // WEXITSTATUS(status) == 0
//   EXPECT_NE(Errors().find("meshpage: model not written"), std::string::npos);
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/env_var.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + scratch_.Join("opened.txt") + "'\n");
    chmod(scratch_.Join("opener.sh").c_str(), 0755);
    opener_ = std::make_unique<testsupport::EnvVar>("TARNWELL_OPENER", scratch_.Join("opener.sh").c_str());
  }

  // Starts the program with these answers to its prompt (traced, memoryLimit: see ProgramRun).
  std::unique_ptr<testsupport::ProgramRun> Start(const std::string& answers, int64_t fileSizeLimit = -1,
                                                 bool traced = false, int64_t memoryLimit = -1) {
    scratch_.Write("answers.txt", answers);
    return std::make_unique<testsupport::ProgramRun>(std::vector<std::string>{TW_MESHPAGE_BINARY},
                                                     scratch_.Join("answers.txt"), scratch_.Join("errors.txt"),
                                                     fileSizeLimit, traced, memoryLimit);
  }
  // Runs it to its end; the wait status.
  int RunToEnd(const std::string& answers, int64_t fileSizeLimit = -1) { return Start(answers, fileSizeLimit)->Wait(); }

  // What the last run wrote on its error stream.
  std::string Errors() const { return scratch_.Read("errors.txt"); }
  // What the opener was asked to open, one line each.
  std::string Opened() const { return scratch_.Exists("opened.txt") ? scratch_.Read("opened.txt") : std::string(); }

  testsupport::Scratch scratch_;
  std::unique_ptr<testsupport::EnvVar> opener_;
};

// Every file below the folder (not the folders), full paths, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_directory()) out.push_back(it->path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The output folders below a work folder, <work>/<date>/<time>, sorted.
inline std::vector<std::string> OutputFoldersBelow(const std::string& work) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& date : std::filesystem::directory_iterator(work, ec))
    if (date.is_directory() && date.path().filename() != "w_Conf")
      for (const auto& time : std::filesystem::directory_iterator(date.path(), ec)) out.push_back(time.path().string());
  std::sort(out.begin(), out.end());
  return out;
}
