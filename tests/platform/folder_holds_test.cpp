#include "platform/folder_holds.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/scratch.h"
#include "tests/support/side_by_side.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ResultInAnotherProcess;
std::string Code(int error) { return std::to_string(error); }

class FolderHolds : public ::testing::Test {
 protected:
  void TearDown() override { plat::ReleaseFolderHolds(); }
  std::string Made(const std::string& name) const {
    fs::create_directories(s.Join(name));
    return s.Join(name);
  }
  testsupport::Scratch s;
};

// A held folder is left by every other process's removal, and by this
// process's own "unless held" removal; given up, it goes.
TEST_F(FolderHolds, AHeldFolderIsLeftUntilGivenUp) {
  const std::string held = Made("held"), free = Made("free");
  ASSERT_EQ(plat::HoldFolder(held), 0);
  EXPECT_TRUE(plat::HoldsFolder(held));
  EXPECT_FALSE(plat::HoldsFolder(free));
  EXPECT_EQ(ResultInAnotherProcess([&] { return plat::RemoveFolderUnlessHeld(held); }), Code(EBUSY));
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(held), EBUSY);
  // Another process cannot take a hold of it either: the name is in use.
  EXPECT_EQ(ResultInAnotherProcess([&] { return plat::HoldFolder(held); }), Code(EWOULDBLOCK));
  EXPECT_TRUE(fs::is_directory(held));
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(free), 0);
  EXPECT_FALSE(fs::exists(free));

  plat::ReleaseFolderHolds();
  EXPECT_FALSE(plat::HoldsFolder(held));
  EXPECT_EQ(ResultInAnotherProcess([&] { return plat::RemoveFolderUnlessHeld(held); }), Code(0));
  EXPECT_FALSE(fs::exists(held));
}

// A hold lasts as long as the process that took it, however it ends.
TEST_F(FolderHolds, AHoldEndsWithItsProcess) {
  const std::string held = Made("held");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const char c = plat::HoldFolder(held) == 0 ? 'h' : 'x';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(c, 'h');
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(held), EBUSY);
  kill(holder, SIGKILL);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(held), 0);
}

// A program started while a folder is held does not inherit the hold: it
// ends when the run gives it up, whatever the program still does.
TEST_F(FolderHolds, ProgramsStartedMeanwhileDoNotKeepTheHold) {
  const std::string held = Made("held");
  ASSERT_EQ(plat::HoldFolder(held), 0);
  // Its line comes once the shell runs: the program is started in full.
  testsupport::ChildProcess tool({"sh", "-c", "echo started; exec sleep 60"});
  ASSERT_EQ(tool.ReadLine(10000), "started");
  plat::ReleaseFolderHolds();
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(held), 0);
}

// Only a real folder is held or removed: a link is never followed, a folder
// that is not empty stays, and one that is gone is said so.
TEST_F(FolderHolds, WhatIsNoEmptyFolderIsLeft) {
  const std::string target = Made("target");
  fs::create_directory_symlink(target, s.Join("link"));
  s.Write("full/file", "x");
  s.Write("file", "x");
  EXPECT_EQ(plat::HoldFolder(s.Join("link")), ENOTDIR);
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(s.Join("link")), ENOTDIR);
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(s.Join("full")), ENOTEMPTY);
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(s.Join("file")), ENOTDIR);
  EXPECT_EQ(plat::RemoveFolderUnlessHeld(s.Join("gone")), ENOENT);
  EXPECT_EQ(plat::HoldFolder(s.Join("gone")), ENOENT);
  EXPECT_TRUE(fs::is_symlink(s.Join("link")));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(s.Exists("full/file"));
}

// A marked tree goes whole with its marker when nobody holds its top; a held
// one stays whole, marker and all; a marker whose tree is gone goes; a link
// in the tree's place is never followed.
TEST_F(FolderHolds, MarkedTreesGoUnlessHeld) {
  s.Write("work/a.zip/big.obj", "half a member");
  s.Write("work/a.zip/sub/more.obj", "x");
  s.Write("work/.a.zip.unpacking", "");
  s.Write("work/b.zip/big.obj", "a live run's");
  s.Write("work/.b.zip.unpacking", "");
  s.Write("work/.c.zip.unpacking", "");
  s.Write("elsewhere/keep.obj", "not the work area's");
  fs::create_directory_symlink(s.Join("elsewhere"), s.Join("work/d.zip"));
  s.Write("work/.d.zip.unpacking", "");
  ASSERT_EQ(plat::HoldFolder(s.Join("work/b.zip")), 0);
  const auto sweep = [&](const std::string& name) {
    return ResultInAnotherProcess([&] {
      return plat::RemoveTreeUnlessHeld(s.Join("work/" + name), s.Join("work/." + name + ".unpacking"));
    });
  };
  EXPECT_EQ(sweep("a.zip"), Code(0));
  EXPECT_FALSE(s.Exists("work/a.zip"));
  EXPECT_FALSE(s.Exists("work/.a.zip.unpacking"));
  EXPECT_EQ(sweep("b.zip"), Code(EBUSY));
  EXPECT_EQ(s.Read("work/b.zip/big.obj"), "a live run's");
  EXPECT_TRUE(s.Exists("work/.b.zip.unpacking"));
  EXPECT_EQ(sweep("c.zip"), Code(0));
  EXPECT_FALSE(s.Exists("work/.c.zip.unpacking"));
  EXPECT_FALSE(s.Exists("work/c.zip")) << "the name is taken only for the moment";
  EXPECT_EQ(sweep("d.zip"), Code(ENOTDIR));
  EXPECT_TRUE(fs::is_symlink(s.Join("work/d.zip")));
  EXPECT_EQ(s.Read("elsewhere/keep.obj"), "not the work area's");
  EXPECT_FALSE(s.Exists("work/.d.zip.unpacking"));
  // Given up, the live run's tree goes too.
  plat::ReleaseFolderHolds();
  EXPECT_EQ(sweep("b.zip"), Code(0));
  EXPECT_FALSE(s.Exists("work/b.zip"));
}

}  // namespace
