// Counts the opens of one file by anyone in the process while it is watched
// (the kernel's file events, so no code path can hide an open; two opens with
// no read or close between them count as one):
//
//   testsupport::OpenCount opens(path);
//   if (!opens.Watching()) GTEST_SKIP() << "no file events here";
//   ImportModel(path);
//   EXPECT_EQ(opens.Take(), 1);
#pragma once
#include <string>

namespace testsupport {

class OpenCount {
 public:
  explicit OpenCount(const std::string& utf8Path);
  ~OpenCount();
  OpenCount(const OpenCount&) = delete;
  OpenCount& operator=(const OpenCount&) = delete;

  bool Watching() const { return watch_ >= 0; }
  // The opens since the watch began or the last Take.
  int Take();

 private:
  int fd_ = -1;
  int watch_ = -1;
};

}  // namespace testsupport
