/*
 * Tests for the folder helpers: where temporary and shared document folders are found, how folders
 * are made private (0700) and refused with a reason naming the level at fault, and how home, user
 * and program paths are resolved. Each test sets its own state through a Scratch, environment
 * overrides or a changed current folder, so no test relies on another's order.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/env_var.h"
#include "tests/support/in_folder.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using testsupport::EnvVar;

// Uses lstat, so a link reports its own mode rather than its target's. Only the permission bits
// are kept, and a failed lstat gives 0, which never matches the expected 0700, so a missing folder
// fails the check.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST(Folders, TempPathIsTmpdirWithTrailingSlash) {
  testsupport::Scratch s;
  // While a Scratch is alive, TempPath is expected to be its tmp folder plus a trailing slash, and
  // a TMPDIR that already ends in '/' gets no second one.
  EXPECT_EQ(plat::TempPath(), s.Join("tmp") + "/");
  EnvVar v("TMPDIR", "/some/where/");
  EXPECT_EQ(plat::TempPath(), "/some/where/");
}

TEST(Folders, TempPathWithoutTmpdirIsPrivatePerUserFolder) {
  EnvVar v("TMPDIR", nullptr);
  // The fallback folder is keyed by the effective user id, so each user gets a separate one.
  std::string expected = "/tmp/tarnwell-" + std::to_string(geteuid());
  ASSERT_EQ(plat::TempPath(), expected + "/");
  EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST(Folders, MakeFoldersCreatesEveryMissingLevel) {
  testsupport::Scratch s;
  ASSERT_TRUE(plat::MakeFolders(s.Join("a/b/c")));
  EXPECT_EQ(ModeOf(s.Join("a")), 0700u);
  EXPECT_EQ(ModeOf(s.Join("a/b/c")), 0700u);
  // A folder that already exists counts as success, but a file in the way fails, whether it is the
  // last level or a middle one.
  EXPECT_TRUE(plat::MakeFolders(s.Join("a/b")));  // already there
  s.Write("a/file", "x");
  EXPECT_FALSE(plat::MakeFolders(s.Join("a/file")));
  EXPECT_FALSE(plat::MakeFolders(s.Join("a/file/d")));
  EXPECT_FALSE(plat::MakeFolders(""));
}

TEST(Folders, MakePrivateFolderCreatesAndChecks) {
  testsupport::Scratch s;
  std::string fresh = s.Join("fresh");
  ASSERT_TRUE(plat::MakePrivateFolder(fresh));
  EXPECT_EQ(ModeOf(fresh), 0700u);

  std::string open = s.Join("open");
  fs::create_directory(open);
  chmod(open.c_str(), 0777);
  // An existing folder of our own is accepted, but its rights are narrowed from 0777 to 0700
  // rather than left open.
  EXPECT_TRUE(plat::MakePrivateFolder(open));
  EXPECT_EQ(ModeOf(open), 0700u) << "group and other rights are taken off our own folder";

  std::string link = s.Join("link");
  fs::create_directory_symlink(fresh, link);
  // Refused even though the link names a good private folder: the path itself must be a real
  // folder.
  EXPECT_FALSE(plat::MakePrivateFolder(link)) << "a link planted in place of the folder is refused";

  s.Write("file", "x");
  EXPECT_FALSE(plat::MakePrivateFolder(s.Join("file")));
  EXPECT_FALSE(plat::MakePrivateFolder(s.Join("missing/parent")));
  EXPECT_FALSE(plat::MakePrivateFolder(""));
}

TEST(Folders, MakePrivateFolderRefusesAnotherUsersFolder) {
  // Giving the folder to uid 4321 with chown needs root, so other users skip this test.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  testsupport::Scratch s;
  std::string theirs = s.Join("theirs");
  fs::create_directory(theirs);
  ASSERT_EQ(chown(theirs.c_str(), 4321, 4321), 0);
  plat::FolderRefusal why;
  EXPECT_FALSE(plat::MakePrivateFolder(theirs, &why));
  EXPECT_EQ(why.kind, plat::FolderRefusal::kNotOurs);
  EXPECT_EQ(plat::RefusalWords(why), "another user's");
}

// A folder that cannot be had says which level is refused and why: a level
// that cannot be made is said of the folder it was to be made in.
TEST(Folders, RefusalsNameTheLevelAndWhy) {
  using R = plat::FolderRefusal;
  testsupport::Scratch s;
  s.Write("file", "x");
  s.Write("made/file", "x");
  fs::create_directories(s.Join("fresh"));
  fs::create_directory_symlink(s.Join("fresh"), s.Join("link"));
  struct Case {
    bool privateFolder;  // MakePrivateFolder, else MakeFolders
    std::string path;
    R::Kind kind;
    std::string level;
    std::string words;
  };
  // The level reported is the first existing path part that is not a folder, so "file/a/b" is
  // reported as "file". An empty path gives kError with ENOENT words and an empty level.
  // MakePrivateFolder makes no parents, so "missing/parent" is reported against the whole path
  // with ENOENT.
  const Case cases[] = {
      {false, s.Join("file/a/b"), R::kNotFolder, s.Join("file"), "not a folder"},
      {false, s.Join("made/file/a"), R::kNotFolder, s.Join("made/file"), "not a folder"},
      {false, s.Join("made/file"), R::kNotFolder, s.Join("made/file"), "not a folder"},
      {false, "", R::kError, "", std::strerror(ENOENT)},
      {true, s.Join("link"), R::kLink, s.Join("link"), "a link"},
      {true, s.Join("file"), R::kNotFolder, s.Join("file"), "not a folder"},
      {true, s.Join("file/a"), R::kNotFolder, s.Join("file"), "not a folder"},
      {true, s.Join("missing/parent"), R::kError, s.Join("missing/parent"), std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    R why;
    const bool made = c.privateFolder ? plat::MakePrivateFolder(c.path, &why) : plat::MakeFolders(c.path, &why);
    EXPECT_FALSE(made) << c.path;
    EXPECT_EQ(why.kind, c.kind) << c.path;
    EXPECT_EQ(why.path, c.level) << c.path;
    EXPECT_EQ(plat::RefusalWords(why), c.words) << c.path;
  }
  R none;
  // One record serves both calls: a success leaves it at kNone, and its words are empty.
  EXPECT_TRUE(plat::MakeFolders(s.Join("fresh/a/b"), &none));
  EXPECT_TRUE(plat::MakePrivateFolder(s.Join("fresh/a/b"), &none));
  EXPECT_EQ(none.kind, R::kNone);
  EXPECT_EQ(plat::RefusalWords(none), "");
}

TEST(Folders, AFolderThatCannotBeWrittenIsRefusedAsNotWritable) {
  testsupport::Scratch s;
  testsupport::ReadOnlyFolder ro(s.Join("ro"));
  if (!ro.Ready()) GTEST_SKIP() << ro.Why();
  for (bool privateFolder : {false, true}) {
    plat::FolderRefusal why;
    const std::string path = s.Join(privateFolder ? "ro/p" : "ro/a/b");
    EXPECT_FALSE(privateFolder ? plat::MakePrivateFolder(path, &why) : plat::MakeFolders(path, &why));
    EXPECT_EQ(why.kind, plat::FolderRefusal::kNotWritable);
    // The refusal names the folder the new level was to be made in, "ro", even for "ro/a/b", whose
    // first missing level is "a".
    EXPECT_EQ(why.path, s.Join("ro"));
    EXPECT_EQ(plat::RefusalWords(why), "not writable");
  }
}

TEST(Folders, CommonDocumentsFromEnvironmentOrDataHome) {
  testsupport::Scratch s;
  EXPECT_EQ(plat::CommonDocumentsPath(), s.Join("docs"));
  EXPECT_EQ(plat::SpecialFolderPath(plat::kCsidlCommonDocuments), s.Join("docs"));

  // Without the variable, the folder is Tarnwell under XDG_DATA_HOME, made 0700. Without that, it
  // is .local/share/Tarnwell under HOME, and HOME's trailing slash does not double.
  EnvVar docs("TARNWELL_COMMON_DOCUMENTS", nullptr);
  EnvVar data("XDG_DATA_HOME", s.Join("data").c_str());
  EXPECT_EQ(plat::CommonDocumentsPath(), s.Join("data/Tarnwell"));
  EXPECT_EQ(ModeOf(s.Join("data/Tarnwell")), 0700u);

  EnvVar noData("XDG_DATA_HOME", nullptr);
  EnvVar home("HOME", s.Join("home/").c_str());
  EXPECT_EQ(plat::CommonDocumentsPath(), s.Join("home/.local/share/Tarnwell"));
}

TEST(Folders, SpecialFoldersLinuxLacksAreEmptyUnlessOverridden) {
  // These Windows folders have no Linux value and stay empty unless overridden, and overriding
  // with "" clears them again.
  for (int csidl : {plat::kCsidlWindows, plat::kCsidlSystem, plat::kCsidlProgramFiles}) EXPECT_EQ(plat::SpecialFolderPath(csidl), "");
  plat::OverrideSpecialFolder(plat::kCsidlWindows, "/w");
  EXPECT_EQ(plat::SpecialFolderPath(plat::kCsidlWindows), "/w");
  plat::OverrideSpecialFolder(plat::kCsidlWindows, "");
  EXPECT_EQ(plat::SpecialFolderPath(plat::kCsidlWindows), "");
}

TEST(Folders, UserNameIsKnown) { EXPECT_FALSE(plat::UserName().empty()); }

TEST(Folders, HomeFolderFromEnvironmentOrPasswordEntry) {
  {
    EnvVar home("HOME", "/home/someone");
    EXPECT_EQ(plat::HomeFolder(), "/home/someone");
  }
  const passwd* own = getpwuid(geteuid());
  ASSERT_NE(own, nullptr);
  const std::string entry = own->pw_dir;
  // An empty HOME is treated the same as an unset one: both fall back to the password entry of the
  // effective user.
  for (const char* unset : {"", static_cast<const char*>(nullptr)}) {
    EnvVar home("HOME", unset);
    EXPECT_EQ(plat::HomeFolder(), entry);
  }
}

TEST(Folders, ResolveProgramPathLooksOnPathOnly) {
  testsupport::Scratch s;
  s.Write("bin/tool", "#!/bin/sh\n");
  chmod(s.Join("bin/tool").c_str(), 0755);
  s.Write("bin/plain", "not executable");
  s.Write("cwd/local", "#!/bin/sh\n");
  chmod(s.Join("cwd/local").c_str(), 0755);
  std::string bin = plat::CanonicalPath(s.Join("bin"));
  // The empty entry and "." both name the current folder, yet "local" there is never found. Only
  // the absolute bin entry yields a result, so bin is made canonical to compare equal to it.
  EnvVar path("PATH", (":.:cwd:" + bin).c_str());
  testsupport::InFolder cwd(s.Join("cwd"));

  EXPECT_EQ(plat::ResolveProgramPath("tool"), bin + "/tool");
  EXPECT_EQ(plat::ResolveProgramPath("plain"), "");
  EXPECT_EQ(plat::ResolveProgramPath("local"), "") << "never found in the current folder";
  // A name with a slash skips PATH: it is resolved against the current folder and returned
  // canonical, as "../bin/./tool" shows.
  EXPECT_EQ(plat::ResolveProgramPath("./local"), plat::CanonicalPath(s.Join("cwd/local")));
  EXPECT_EQ(plat::ResolveProgramPath("../bin/./tool"), bin + "/tool");
  EXPECT_EQ(plat::ResolveProgramPath(""), "");
}

}  // namespace
