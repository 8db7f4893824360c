#include "platform/file_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// A tree as an archive tool may leave it: files, a folder (without rights
// once locked), a link to a file outside, a link to a folder outside, a FIFO.
struct ToolOutput {
  testsupport::Scratch scratch;
  std::string root = scratch.Join("out");
  std::string outside = scratch.Join("outside");

  ToolOutput() {
    scratch.Write("outside/keep.txt", "outside");
    scratch.Write("out/a.txt", "12345");
    scratch.Write("out/sub/b.txt", "123");
    scratch.Write("out/locked/c.txt", "1");
    fs::create_symlink(outside + "/keep.txt", root + "/link.txt");
    fs::create_symlink(outside, root + "/sub/folder-link");
    mkfifo((root + "/fifo").c_str(), 0600);
  }
  // As a tool restores the modes an archive asked for.
  void Lock() {
    chmod((root + "/locked/c.txt").c_str(), 0);
    chmod((root + "/locked").c_str(), 0);
  }
  ~ToolOutput() {
    chmod((root + "/locked").c_str(), 0700);
  }
};

TEST(FileTree, CountsWithoutFollowingLinks) {
  ToolOutput t;
  // a.txt, sub, sub/b.txt, locked, locked/c.txt, link.txt, folder-link, fifo.
  const plat::TreeCount c = plat::CountTree(t.root);
  EXPECT_EQ(c.entries, 8u);
  EXPECT_EQ(c.bytes, 9u);
  EXPECT_EQ(plat::CountTree(t.root + "/a.txt").entries, 0u);
  EXPECT_EQ(plat::CountTree(t.root + "/sub/folder-link").entries, 0u);
  EXPECT_EQ(plat::CountTree(t.scratch.Join("missing")).entries, 0u);
}

TEST(FileTree, KeepsOnlyFilesAndFolders) {
  ToolOutput t;
  t.Lock();
  EXPECT_EQ(plat::KeepFilesAndFolders(t.root), 3u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.root + "/link.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.root + "/sub/folder-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.root + "/fifo")));
  // What the links named is untouched; the locked folder and file can be read now.
  EXPECT_EQ(t.scratch.Read("outside/keep.txt"), "outside");
  EXPECT_EQ(t.scratch.Read("out/locked/c.txt"), "1");
  EXPECT_EQ(plat::CountTree(t.root).entries, 5u);
  // A link as the root is not a folder to clean.
  fs::create_symlink(t.outside, t.scratch.Join("root-link"));
  EXPECT_EQ(plat::KeepFilesAndFolders(t.scratch.Join("root-link")), 0u);
  EXPECT_TRUE(fs::exists(t.outside + "/keep.txt"));
}

TEST(FileTree, RemovesTheTreeButNothingALinkNames) {
  ToolOutput t;
  t.Lock();
  EXPECT_EQ(plat::RemoveTree(t.root), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.root)));
  EXPECT_EQ(t.scratch.Read("outside/keep.txt"), "outside");
  fs::create_symlink(t.outside, t.scratch.Join("root-link"));
  EXPECT_EQ(plat::RemoveTree(t.scratch.Join("root-link")), 0);
  EXPECT_TRUE(fs::exists(t.outside + "/keep.txt"));
  EXPECT_NE(plat::RemoveTree(t.scratch.Join("missing")), 0);
}

// Emptied, the folder itself stays; a link or a file as the root is no
// folder to empty and is left as it is.
TEST(FileTree, RemovesWhatTheFolderHoldsAndKeepsIt) {
  ToolOutput t;
  t.Lock();
  EXPECT_EQ(plat::RemoveBelow(t.root), 0);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(t.root)));
  EXPECT_TRUE(fs::is_empty(t.root));
  EXPECT_EQ(t.scratch.Read("outside/keep.txt"), "outside");
  fs::create_symlink(t.outside, t.scratch.Join("root-link"));
  EXPECT_EQ(plat::RemoveBelow(t.scratch.Join("root-link")), ENOTDIR);
  EXPECT_TRUE(fs::exists(t.outside + "/keep.txt"));
  EXPECT_EQ(plat::RemoveBelow(t.outside + "/keep.txt"), ENOTDIR);
  EXPECT_TRUE(fs::exists(t.outside + "/keep.txt"));
  EXPECT_EQ(plat::RemoveBelow(t.scratch.Join("missing")), ENOENT);
}

}  // namespace
