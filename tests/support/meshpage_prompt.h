// Runs meshpage's program inside the test process with answers to its
// prompt, one model path per line; returns what it wrote on the error stream.
// The program's path is the test binary's.
//
// Header only: it needs meshpage_app, which only meshpage tests link.
//
//   const std::string err = testsupport::RunMeshpage(path + "\n");
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "meshpage/app/front_end.h"
#include "platform/file_dialog.h"

namespace testsupport {

inline std::string RunMeshpage(const std::string& answers) {
  std::FILE* in = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs(answers.c_str(), in);
  std::rewind(in);
  plat::SetDialogStreams(in, err);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  EXPECT_EQ(MeshpageMain(1, argv), 0);
  plat::SetDialogStreams(nullptr, nullptr);
  std::rewind(err);
  std::string out;
  for (int c; (c = std::fgetc(err)) != EOF;) out += static_cast<char>(c);
  std::fclose(in);
  std::fclose(err);
  return out;
}

}  // namespace testsupport
