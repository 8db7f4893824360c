#include "lib/files/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "lib/files/file_io.h"
#include "lib/files/file_lists.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "tests/lib/files/files_test_util.h"

namespace {
// The folder that another process makes just before this one's own mkdir
// of it (empty: none), as when two programs start at once.
std::string g_madeJustBefore;
}  // namespace

// mkdir as the C library's, but for g_madeJustBefore.
extern "C" int mkdir(const char* path, mode_t mode) noexcept {
  if (!g_madeJustBefore.empty() && g_madeJustBefore == path) {
    g_madeJustBefore.clear();
    (void)syscall(SYS_mkdirat, AT_FDCWD, path, mode);
  }
  return static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}

namespace {

using FileOps = FilesFixture;

mode_t ModeOf(const std::string& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(FileOps, ExistenceTests) {
  scratch.Write("empty.txt", "");
  scratch.Write("full.txt", "x");
  scratch.Write("dir/sub/a", "a");
  const struct {
    const char* name;
    bool existsFlag;
    bool exists;
    bool folder;
  } cases[] = {
      {"empty.txt", false, true, false},
      {"full.txt", true, true, false},
      {"dir", true, true, true},
      {"dir/", true, true, true},
      {"dir\\sub\\", true, true, true},
      {"missing", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(Path(c.name), true), c.existsFlag);
    EXPECT_EQ(FileExists(Path(c.name), false), c.exists);
    EXPECT_EQ(FolderExists(Path(c.name)), c.folder);
  }
  EXPECT_TRUE(FolderExists(TX("/")));
  EXPECT_FALSE(IsFolderEmpty(Path("dir")));
  EXPECT_FALSE(IsFolderEmpty(Path("dir/sub/a")));  // a file: its folder is looked at
  scratch.Write("dir/e/x", "");
  std::remove(scratch.Join("dir/e/x").c_str());
  EXPECT_TRUE(IsFolderEmpty(Path("dir/e")));
  EXPECT_TRUE(IsFolderEmpty(Path("nothing/here")));
#if !TW_NARROW
  EXPECT_TRUE(IsFolderEmptyCs(Path("dir/e/")));
  EXPECT_EQ(GetPathAttributes(Path("dir/")) & kFileAttrFolder, kFileAttrFolder);
  EXPECT_EQ(GetPathAttributes(Path("missing")), 0u);
#endif
}

TEST_F(FileOps, StatAndAttributes) {
  scratch.Write("f.txt", "hello");
  scratch.Write(".hidden", "");
  F_Stat st(Path("f.txt"));
  EXPECT_FALSE(st.HasError());
  EXPECT_TRUE(st.IsFile());
  EXPECT_FALSE(st.IsDir());
  EXPECT_EQ(st.Size(), 5);
  F_Stat missing(Path("nope"));
  EXPECT_TRUE(missing.HasError());
  EXPECT_EQ(missing.Error(), ENOENT);
  EXPECT_TRUE(F_Stat(Dir()).IsDir());

  F_Attribute a(Path("f.txt"));
  EXPECT_FALSE(a.NotExist());
  EXPECT_EQ(a.GetAttr(), kFileAttrNormal);
  EXPECT_TRUE(F_Attribute(Path(".hidden")).IsAttr(kFileAttrHidden));
  EXPECT_TRUE(F_Attribute(Path("nope")).NotExist());
  EXPECT_EQ(F_Attribute(Path("nope")).GetPath(), TX(""));
  EXPECT_EQ(U(F_Attribute(T(scratch.path() + "\\")).GetPath()), scratch.path());

  // Read-only is the owner's write bit; setting it takes every write bit away.
  EXPECT_TRUE(a.SetAttr(kFileAttrReadOnly));
  EXPECT_EQ(ModeOf(scratch.Join("f.txt")) & 0222, 0u);
  EXPECT_TRUE(IsReadOnlyFile(Path("f.txt")));
  F_Attribute ro(Path("f.txt"));
  EXPECT_TRUE(ro.IsAttr(kFileAttrReadOnly));
  EXPECT_TRUE(ro.ResetRHS());
  EXPECT_NE(ModeOf(scratch.Join("f.txt")) & 0200, 0u);
  EXPECT_FALSE(IsReadOnlyFile(Path("f.txt")));
  EXPECT_FALSE(IsReadOnlyFile(Dir()));
  EXPECT_TRUE(F_Attribute(Path("f.txt")).ResetIfSet(kFileAttrReadOnly));
}

TEST_F(FileOps, TimesAndOutdatedFiles) {
  scratch.Write("a", "a");
  F_Time t(Path("a"));
  EXPECT_TRUE(t.SetTimes(1000, 2000));
  EXPECT_EQ(F_Stat(Path("a")).MTime(), 2000);
  EXPECT_EQ(F_Stat(Path("a")).ATime(), 1000);
  F_Time reread(Path("a"));
  EXPECT_EQ(reread.ATime(), 1000);
  EXPECT_EQ(reread.MTime(), 2000);
  EXPECT_FALSE(reread.HasError());
  F_Time gone(Path("gone"));
  EXPECT_EQ(gone.MTime(), 0);
  EXPECT_EQ(gone.ATime(), 0);
  EXPECT_FALSE(gone.HasError()) << "only a failed change sets the error";
  EXPECT_FALSE(gone.SetMTime(5));
  EXPECT_EQ(gone.Error(), ENOENT);
#if !TW_NARROW
  EXPECT_TRUE(SetModifiedTime(Path("a"), 8));
  EXPECT_EQ(F_Stat(Path("a")).MTime(), 8);
  EXPECT_EQ(F_Stat(Path("a")).ATime(), 1000);
  EXPECT_TRUE(SetModifiedTime(Path("a"), 0));  // now, from the clock
  EXPECT_EQ(F_Stat(Path("a")).MTime(), clock.Now());

  const struct {
    int64_t file, ref;
    bool kept;
  } cases[] = {{8, 11, true}, {8, 12, false}, {100, 100, true}, {3, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    scratch.Write("thumb", "t");
    scratch.Write("src", "s");
    SetModifiedTime(Path("thumb"), c.file);
    SetModifiedTime(Path("src"), c.ref);
    EXPECT_TRUE(DeleteIfOutdated(Path("thumb"), Path("src")));
    EXPECT_EQ(scratch.Exists("thumb"), c.kept);
  }
#endif
}

TEST_F(FileOps, CopyKeepsModeAndTimeAndMakesTheFolder) {
  scratch.Write("src.txt", "content");
  chmod(scratch.Join("src.txt").c_str(), 0640);
  F_Time(Path("src.txt")).SetTimes(5000, 6000);
  EXPECT_TRUE(CopyFileTo(Path("src.txt"), Path("new/deep/dst.txt"), true));
  EXPECT_EQ(scratch.Read("new/deep/dst.txt"), "content");
  EXPECT_EQ(ModeOf(scratch.Join("new/deep/dst.txt")), 0640u);
  EXPECT_EQ(F_Stat(Path("new/deep/dst.txt")).MTime(), 6000);
  // The target exists: fail-if-exists refuses and leaves it alone.
  scratch.Write("src.txt", "other");
  EXPECT_FALSE(CopyFileTo(Path("src.txt"), Path("new/deep/dst.txt"), true));
  EXPECT_EQ(scratch.Read("new/deep/dst.txt"), "content");
  EXPECT_TRUE(CopyFileTo(Path("src.txt"), Path("new/deep/dst.txt"), false));
  EXPECT_EQ(scratch.Read("new/deep/dst.txt"), "other");
  // A missing source touches nothing.
  EXPECT_FALSE(CopyFileTo(Path("none"), Path("made/x"), false));
  EXPECT_FALSE(scratch.Exists("made"));
  // A folder that cannot be made: a file stands where it should be.
  scratch.Write("blocker", "b");
  EXPECT_FALSE(CopyFileTo(Path("src.txt"), Path("blocker/x"), false));
  // No temporary file is left beside the target.
  EXPECT_EQ(scratch.Read("new/deep/dst.txt"), "other");
  EXPECT_EQ(ListFiles(Path("new/deep"), false),
            (TextList{Path("new/deep/./"), Path("new/deep/../"), Path("new/deep/dst.txt")}));
}

#if !TW_NARROW
TEST_F(FileOps, MoveDeletesTheSourceOnlyAfterACopy) {
  scratch.Write("a.txt", "A");
  EXPECT_TRUE(MoveFileTo(Path("a.txt"), Path("sub/b.txt"), false));
  EXPECT_FALSE(scratch.Exists("a.txt"));
  EXPECT_EQ(scratch.Read("sub/b.txt"), "A");
  // The target exists: the rename refuses, the copy replaces, then the source goes.
  scratch.Write("c.txt", "C");
  EXPECT_TRUE(MoveFileTo(Path("c.txt"), Path("sub/b.txt"), false));
  EXPECT_EQ(scratch.Read("sub/b.txt"), "C");
  EXPECT_FALSE(scratch.Exists("c.txt"));
  scratch.Write("d.txt", "D");
  EXPECT_FALSE(MoveFileTo(Path("d.txt"), Path("sub/b.txt"), true));
  EXPECT_TRUE(scratch.Exists("d.txt"));
  // The copy fails (the target is read-only): the source stays.
  chmod(scratch.Join("sub/b.txt").c_str(), 0444);
  EXPECT_FALSE(MoveFileTo(Path("d.txt"), Path("sub/b.txt"), false));
  EXPECT_EQ(scratch.Read("d.txt"), "D");
  EXPECT_EQ(scratch.Read("sub/b.txt"), "C");
}
#endif

TEST_F(FileOps, CreateFolderMakesEveryLevel) {
  EXPECT_TRUE(CreateFolder(Path("x\\y/z/")));
  EXPECT_TRUE(FolderExists(Path("x/y/z")));
  EXPECT_TRUE(CreateFolder(Path("x/y/z")));
  EXPECT_TRUE(log.lines.empty());
  // A file in the way: the level is logged and creation stops there.
  scratch.Write("f", "");
  EXPECT_FALSE(CreateFolder(Path("f/g/h")));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(U(log.lines[0]), "Can't create " + scratch.Join("f"));
#if !TW_NARROW
  EXPECT_TRUE(CreateFolderCs(Path("p/q")));
  EXPECT_TRUE(FolderExists(Path("p/q")));
  EXPECT_FALSE(CreateFolderCs(Path("f/g")));
  EXPECT_EQ(log.lines.back(), TX("フォルダが作成できません") + Path("f"));
#endif
}

// A level that another process makes between the check and the mkdir is
// there: the folder is made, and nothing is logged.
TEST_F(FileOps, CreateFolderTakesALevelMadeMeanwhile) {
  for (const char* level : {"m", "m/n", "m/n/o"}) {
    SCOPED_TRACE(level);
    std::filesystem::remove_all(scratch.Join("m"));
    g_madeJustBefore = scratch.Join(level);
    EXPECT_TRUE(CreateFolder(Path("m/n/o")));
    EXPECT_TRUE(g_madeJustBefore.empty());  // the race did happen
    EXPECT_TRUE(FolderExists(Path("m/n/o")));
#if !TW_NARROW
    std::filesystem::remove_all(scratch.Join("m"));
    g_madeJustBefore = scratch.Join(level);
    EXPECT_TRUE(CreateFolderCs(Path("m/n/o")));
    EXPECT_TRUE(g_madeJustBefore.empty());
    EXPECT_TRUE(FolderExists(Path("m/n/o")));
#endif
  }
  EXPECT_TRUE(log.lines.empty());
  // A file in the way fails as before: mkdir says it exists, but no folder.
  std::filesystem::remove_all(scratch.Join("m"));
  scratch.Write("m", "");
  EXPECT_FALSE(CreateFolder(Path("m/n")));
}

TEST_F(FileOps, CreateFolderNeverMakesServerOrShare) {
  EXPECT_FALSE(CreateFolder(TX("\\\\twnoserver\\twnoshare\\x\\y")));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], TX("Can't create //twnoserver/twnoshare/x"));
}

// The network form of a local path ("\\\\work\\x" for "/work/x") names
// nothing: nothing is found, read or made through it.
TEST_F(FileOps, NetworkFormPathsNameNothing) {
  scratch.Write("full.txt", "x");
  for (const char* sep : {"/", "\\"}) {
    SCOPED_TRACE(sep);
    Text net = T("\\\\" + scratch.path().substr(1));
    std::replace(net.begin(), net.end(), Char('/'), Char(*sep));
    EXPECT_FALSE(FolderExists(net));
    EXPECT_FALSE(FileExists(net + TX("/full.txt"), false));
    EXPECT_TRUE(ReadFileBytes(net + TX("/full.txt")).empty());
    EXPECT_FALSE(CreateFolder(net + TX("\\new\\deep")));
    EXPECT_FALSE(scratch.Exists("new"));
  }
}

TEST_F(FileOps, DeletionKeepsWindowsRules) {
  scratch.Write("ro.txt", "r");
  scratch.Write("rw.txt", "w");
  scratch.Write("d/x", "x");
  chmod(scratch.Join("ro.txt").c_str(), 0444);
  EXPECT_FALSE(RemoveFile(Path("ro.txt")));
  EXPECT_TRUE(scratch.Exists("ro.txt"));
  EXPECT_TRUE(RemoveFile(Path("rw.txt")));
  EXPECT_FALSE(scratch.Exists("rw.txt"));
  EXPECT_FALSE(RemoveFile(Path("d")));
  EXPECT_FALSE(RemoveFolder(Path("d")));
  EXPECT_TRUE(RemoveFile(Path("d/x")));
  EXPECT_TRUE(RemoveFolder(Path("d/")));
  EXPECT_FALSE(scratch.Exists("d"));
  EXPECT_FALSE(RemoveFile(Path("missing")));
}

TEST_F(FileOps, DoubleBytePathsReachTheDisk) {
  // 表 and ソ end in the byte 0x5C in code page 932.
  EXPECT_TRUE(CreateFolder(Dir() + TX("\\表\\ソ")));
  EXPECT_TRUE(scratch.Exists(S8(u8"表/ソ")));
  scratch.Write(S8(u8"表/ソ/a.txt"), "x");
  EXPECT_TRUE(FileExists(Dir() + TX("\\表\\ソ\\a.txt"), true));
  EXPECT_TRUE(CopyFileTo(Dir() + TX("/表/ソ/a.txt"), Dir() + TX("/表/b.txt"), false));
  EXPECT_EQ(scratch.Read(S8(u8"表/b.txt")), "x");
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
