#include "platform/fs.h"
#include "platform/text_codec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "tests/support/env_var.h"
#include "tests/support/linked_file.h"
#include "platform/signal_cleanup.h"
#include "tests/support/scratch.h"
#include "tests/support/small_disk.h"

namespace {

TEST(FsNames, LibraryPathsBecomeUtf8WithSlashes) {
  EXPECT_EQ(plat::OsPath(std::string("a\\b/c")), "a/b/c");
  // 表 is 0x95 0x5C in code page 932: its trail byte is no separator.
  EXPECT_EQ(plat::OsPath(std::string("d\\\x95\x5C")), "d/\xE8\xA1\xA8");
  EXPECT_EQ(plat::OsPath(std::u16string(u"d\\表")), "d/\xE8\xA1\xA8");
  // What does not convert exactly names nothing.
  EXPECT_EQ(plat::OsPath(std::string("a\xA0\x81")), std::string());
  EXPECT_EQ(plat::OsPath(std::u16string(u"a\xD800")), std::string());
  // There are no network paths here: their form names nothing rather than a
  // folder under the root.
  for (const char* net : {"\\\\server\\share\\x", "//server/share/x", "\\/tmp", "/\\tmp", "\\\\"}) {
    EXPECT_EQ(plat::OsPath(std::string(net)), std::string()) << net;
    EXPECT_EQ(plat::OsPath(plat::Utf8ToUtf16(net)), std::string()) << net;
  }
  EXPECT_EQ(plat::OsPath(std::string("\\tmp\\x")), "/tmp/x");
  EXPECT_EQ(plat::OsPath(std::string("/")), "/");
}

TEST(FsNames, OsNamesComeBackExactlyOrNotAtAll) {
  std::string narrow;
  std::u16string wide;
  EXPECT_TRUE(plat::FromOsName("\xE8\xA1\xA8.txt", narrow));
  EXPECT_EQ(narrow, "\x95\x5C.txt");
  EXPECT_TRUE(plat::FromOsName("\xE2\x82\xAC", wide));  // euro sign
  EXPECT_EQ(wide, u"€");
  EXPECT_FALSE(plat::FromOsName("\xE2\x82\xAC", narrow));  // not in code page 932
  EXPECT_FALSE(plat::FromOsName("bad\xFF", wide));
  EXPECT_FALSE(plat::FromOsName("a\\b", narrow));
}

// A '\\' in an OS name is an ordinary character: UTF-16 text holds it as a
// character that never separates, and it goes back to the OS as it came, so
// "..\\x" names a file in its folder, not one above it.
TEST(FsNames, BackslashInAnOsNameComesBackUnchanged) {
  struct Case {
    const char* os;
    std::u16string text;
  } cases[] = {
      {"back\\slash.dat", u"back\uF05Cslash.dat"},
      {"/w/..\\x", u"/w/..\uF05Cx"},
      {"/w/a\\b/\\\\c", u"/w/a\uF05Cb/\uF05C\uF05Cc"},
  };
  for (const Case& c : cases) {
    std::u16string wide;
    ASSERT_TRUE(plat::FromOsName(c.os, wide)) << c.os;
    EXPECT_EQ(wide, c.text) << c.os;
    EXPECT_EQ(wide.find(u'\\'), std::u16string::npos) << c.os;
    EXPECT_EQ(plat::OsPath(wide), c.os);
    EXPECT_EQ(plat::OsNameText(wide), c.os);
  }
  // A '\\' the program writes still separates.
  EXPECT_EQ(plat::OsPath(std::u16string(u"/w\\x\uF05Cy")), "/w/x\\y");
  EXPECT_EQ(plat::OsNameText(u"/w\\x\uF05Cy"), "/w\\x\\y");
  // The held character itself in an OS name would come back as '\\': refused.
  std::u16string wide = u"kept";
  EXPECT_FALSE(plat::FromOsName("a\xEF\x81\x9C" "b", wide));
  EXPECT_EQ(wide, u"kept");

  // Through the file system: the file is found under its own name.
  testsupport::Scratch scratch;
  const std::string file = scratch.Join("..\\x");
  scratch.Write("..\\x", "in the folder");
  std::u16string path;
  ASSERT_TRUE(plat::FromOsName(file, path));
  plat::FileStat st;
  EXPECT_EQ(plat::Stat(plat::OsPath(path), st), 0);
  EXPECT_EQ(st.size, 13);
}

TEST(FsNames, FolderAndNameParts) {
  EXPECT_EQ(plat::SlashesForward("a\\b/c\\"), "a/b/c/");
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
  };
  for (const Case& c : {Case{"a/b/c.ini", "a/b", "c.ini"}, Case{"c.ini", ".", "c.ini"}, Case{"/c.ini", "/", "c.ini"}}) {
    EXPECT_EQ(plat::DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(plat::BaseName(c.path), c.base) << c.path;
  }
  EXPECT_EQ(plat::BaseName("/a/b/"), "b");
}

TEST(Fs, StatAttributesAndTimes) {
  testsupport::Scratch s;
  s.Write("f", "12345");
  s.Write(".h", "");
  plat::FileStat st;
  ASSERT_EQ(plat::Stat(s.Join("f"), st), 0);
  EXPECT_EQ(st.size, 5);
  EXPECT_EQ(st.mode & plat::kModeTypeMask, plat::kModeFile);
  ASSERT_EQ(plat::Stat(s.path(), st), 0);
  EXPECT_EQ(st.mode & plat::kModeTypeMask, plat::kModeFolder);
  EXPECT_EQ(plat::Stat(s.Join("none"), st), ENOENT);
  EXPECT_EQ(plat::Stat("", st), ENOENT);
  // Stat follows a link, LinkStat gives the link itself.
  ASSERT_EQ(symlink(s.Join("f").c_str(), s.Join("lf").c_str()), 0);
  ASSERT_EQ(plat::LinkStat(s.Join("lf"), st), 0);
  EXPECT_EQ(st.mode & plat::kModeTypeMask, plat::kModeLink);
  ASSERT_EQ(plat::Stat(s.Join("lf"), st), 0);
  EXPECT_EQ(st.mode & plat::kModeTypeMask, plat::kModeFile);
  EXPECT_EQ(st.size, 5);
  EXPECT_EQ(plat::LinkStat(s.Join("none"), st), ENOENT);
  EXPECT_EQ(st.size, 0) << "a failed stat leaves the record zeroed";

  EXPECT_EQ(plat::GetAttributes(s.Join("f")), plat::kAttrNormal);
  EXPECT_EQ(plat::GetAttributes(s.Join(".h")), plat::kAttrHidden);
  EXPECT_EQ(plat::GetAttributes(s.path()), plat::kAttrFolder);
  EXPECT_EQ(plat::GetAttributes(s.Join("none")), plat::kAttrInvalid);
  EXPECT_EQ(plat::SetAttributes(s.Join("f"), plat::kAttrReadOnly | plat::kAttrHidden), 0);
  EXPECT_EQ(plat::GetAttributes(s.Join("f")), plat::kAttrReadOnly);
  EXPECT_TRUE(plat::IsReadOnlyFile(s.Join("f")));
  EXPECT_EQ(plat::SetAttributes(s.Join("f"), 0), 0);
  EXPECT_FALSE(plat::IsReadOnlyFile(s.Join("f")));

  EXPECT_EQ(plat::SetTimes(s.Join("f"), 100, 4102444800), 0);  // 2100: 64-bit
  ASSERT_EQ(plat::Stat(s.Join("f"), st), 0);
  EXPECT_EQ(st.atime, 100);
  EXPECT_EQ(st.mtime, 4102444800);
}

TEST(Fs, CopyAndMove) {
  testsupport::Scratch s;
  s.Write("a", "alpha");
  chmod(s.Join("a").c_str(), 0604);
  ASSERT_EQ(plat::SetTimes(s.Join("a"), 10, 20), 0);
  EXPECT_EQ(plat::CopyFile(s.Join("a"), s.Join("b"), true), 0);
  plat::FileStat st;
  ASSERT_EQ(plat::Stat(s.Join("b"), st), 0);
  EXPECT_EQ(st.mode & 07777, 0604);
  EXPECT_EQ(st.mtime, 20);
  EXPECT_EQ(s.Read("b"), "alpha");
  EXPECT_EQ(plat::CopyFile(s.Join("a"), s.Join("b"), true), EEXIST);
  EXPECT_EQ(plat::CopyFile(s.Join("none"), s.Join("c"), false), ENOENT);
  EXPECT_EQ(plat::CopyFile(s.path(), s.Join("c"), false), EISDIR);
  EXPECT_EQ(plat::CopyFile(s.Join("a"), s.Join("tmp"), false), EISDIR);
  chmod(s.Join("b").c_str(), 0444);
  EXPECT_EQ(plat::CopyFile(s.Join("a"), s.Join("b"), false), EACCES);
  // No temporary file is left behind.
  std::vector<plat::DirEntry> list;
  ASSERT_EQ(plat::ListFolder(s.path(), list), 0);
  EXPECT_EQ(list.size(), 4u);  // a, b, docs, tmp

  EXPECT_EQ(plat::MoveFile(s.Join("a"), s.Join("b")), EEXIST);
  EXPECT_EQ(plat::MoveFile(s.Join("a"), s.Join("m")), 0);
  EXPECT_EQ(s.Read("m"), "alpha");
  EXPECT_FALSE(s.Exists("a"));
}

TEST(Fs, RemovalFollowsWindowsRules) {
  testsupport::Scratch s;
  s.Write("ro", "");
  s.Write("d/x", "");
  chmod(s.Join("ro").c_str(), 0444);
  EXPECT_EQ(plat::RemoveFile(s.Join("ro")), EACCES);
  EXPECT_EQ(plat::RemoveFile(s.Join("d")), EISDIR);
  EXPECT_NE(plat::RemoveFolder(s.Join("d")), 0);
  EXPECT_EQ(plat::RemoveFile(s.Join("d/x")), 0);
  EXPECT_EQ(plat::RemoveFolder(s.Join("d")), 0);
  // A link goes, whatever it points at.
  ASSERT_EQ(symlink(s.Join("ro").c_str(), s.Join("l").c_str()), 0);
  EXPECT_EQ(plat::RemoveFile(s.Join("l")), 0);
  EXPECT_TRUE(s.Exists("ro"));
  EXPECT_EQ(plat::MakeFolder(s.Join("n")), 0);
  EXPECT_EQ(plat::MakeFolder(s.Join("n")), EEXIST);
}

// A file kept as a link is replaced at the end of its links; the links stay.
TEST(Fs, ReplaceWritesThroughLinks) {
  testsupport::Scratch s;
  for (const testsupport::LinkShape& shape : testsupport::kLinkShapes) {
    SCOPED_TRACE(shape.name);
    const testsupport::LinkedFile f = testsupport::MakeLinkedFile(s, shape, "page.htm", "old");
    std::string target;
    plat::FileStat st;
    ASSERT_EQ(plat::WriteTarget(f.link, target), 0);
    EXPECT_EQ(plat::Stat(target, st) == 0, f.existed);
    EXPECT_EQ(plat::LinkStat(target, st), f.existed ? 0 : ENOENT);
    if (f.existed) {
      EXPECT_EQ(st.mode & plat::kModeTypeMask, plat::kModeFile);  // the end of the links
    }
    bool opened = false;
    ASSERT_EQ(plat::ReplaceFile(f.link, "new", 3, opened), 0);
    EXPECT_TRUE(f.LinkKept());
    EXPECT_EQ(testsupport::ReadFileAt(f.target), "new");
    if (f.existed) {
      EXPECT_EQ(f.TargetMode(), 0640u);
    }
    EXPECT_EQ(testsupport::NamesIn(f.repo), (std::vector<std::string>{".keep", "page.htm"}));
  }
  // A plain path is its own target, whether there is a file or not.
  std::string target;
  EXPECT_EQ(plat::WriteTarget(s.Join("none"), target), 0);
  EXPECT_EQ(target, s.Join("none"));
  // A circle of links names no file.
  ASSERT_EQ(symlink("b", s.Join("a").c_str()), 0);
  ASSERT_EQ(symlink("a", s.Join("b").c_str()), 0);
  EXPECT_EQ(plat::WriteTarget(s.Join("a"), target), ELOOP);
  bool opened = true;
  EXPECT_EQ(plat::ReplaceFile(s.Join("a"), "x", 1, opened), ELOOP);
  EXPECT_FALSE(opened);
  EXPECT_EQ(testsupport::LinkText(s.Join("a")), "b");
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<plat::DirEntry> list;
  plat::ListFolder(folder, list);
  std::vector<std::string> names;
  for (const plat::DirEntry& e : list) names.push_back(e.name);
  return names;
}

// A replacement takes the file's name only when committed; given up, dropped
// or failed, it leaves the old file and nothing else.
TEST(Fs, AReplacementTakesTheNameOnlyWhenWhole) {
  enum class End { kCommit, kAbandon, kDrop, kNoRoom };
  const struct {
    const char* what;
    End end;
    const char* after;
  } cases[] = {
      {"committed", End::kCommit, "new"},
      {"given up", End::kAbandon, "old"},
      {"dropped unfinished", End::kDrop, "old"},
      {"out of room", End::kNoRoom, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::Scratch s;
    testsupport::SmallDisk disk(s.Join("disk"), 8 * testsupport::SmallDisk::kPage);
    const std::string target = disk.Folder() + "/page.html";
    {
      std::FILE* f = std::fopen(target.c_str(), "w");
      std::fputs("old", f);
      std::fclose(f);
    }
    chmod(target.c_str(), 0640);
    auto out = std::make_unique<plat::FileReplacement>();
    ASSERT_EQ(out->Open(target), 0);
    ASSERT_TRUE(plat::WriteAll(out->Descriptor(), "new", 3));
    // The old file stands while the new text is written.
    EXPECT_EQ(testsupport::ReadFileAt(target), "old");
    EXPECT_EQ(Names(disk.Folder()).size(), 2u);
    switch (c.end) {
      case End::kCommit: EXPECT_EQ(out->Commit(true), 0); break;
      case End::kAbandon: out->Abandon(); break;
      case End::kDrop: out.reset(); break;
      case End::kNoRoom: {
        // More than the disk (or the file-size limit) holds.
        std::unique_ptr<testsupport::FileSizeLimit> limit;
        if (!disk.Mounted()) limit = std::make_unique<testsupport::FileSizeLimit>(4096);
        const std::string big(16 * testsupport::SmallDisk::kPage, 'b');
        EXPECT_FALSE(plat::WriteAll(out->Descriptor(), big.data(), big.size()));
        EXPECT_TRUE(errno == ENOSPC || errno == EFBIG) << errno;
        out->Abandon();
        break;
      }
    }
    EXPECT_EQ(testsupport::ReadFileAt(target), c.after);
    EXPECT_EQ(Names(disk.Folder()), std::vector<std::string>{"page.html"});
    plat::FileStat st;
    ASSERT_EQ(plat::Stat(target, st), 0);
    EXPECT_EQ(st.mode & 07777, 0640);
  }
}

TEST(Fs, ReplacementsOfNewFilesAndExistingNames) {
  testsupport::Scratch s;
  const mode_t mask = umask(027);
  {
    // A new file gets the mode new files get.
    plat::FileReplacement out;
    ASSERT_EQ(out.Open(s.Join("new.txt")), 0);
    EXPECT_EQ(out.Commit(false), 0);
    plat::FileStat st;
    ASSERT_EQ(plat::Stat(s.Join("new.txt"), st), 0);
    EXPECT_EQ(st.mode & 07777, 0640);
  }
  umask(mask);
  {
    // Without replacing: a name that is taken stays as it was.
    plat::FileReplacement out;
    ASSERT_EQ(out.OpenBeside(s.Join("new.txt"), 0600), 0);
    ASSERT_TRUE(plat::WriteAll(out.Descriptor(), "x", 1));
    EXPECT_EQ(out.Commit(false, false), EEXIST);
    EXPECT_EQ(s.Read("new.txt"), "");
  }
  {
    // A name too long for a temporary name beside it is cut for the temporary
    // name only, and never inside a character.
    const std::string name = std::string(199, 'a') + "\xE6\x97\xA5" + std::string(40, 'b') + ".qmo";
    plat::FileReplacement out;
    ASSERT_EQ(out.Open(s.Join(name)), 0);
    bool whole = true;
    for (const std::string& n : Names(s.path())) {
      std::u16string wide;
      if (n[0] == '.') whole = plat::FromOsName(n, wide);
    }
    EXPECT_TRUE(whole);
    EXPECT_EQ(out.Commit(false), 0);
    EXPECT_TRUE(s.Exists(name));
  }
  // A folder or a read-only file is not replaced; nothing is left beside them.
  plat::FileReplacement out;
  EXPECT_EQ(out.Open(s.Join("tmp")), EISDIR);
  chmod(s.Join("new.txt").c_str(), 0444);
  EXPECT_EQ(out.Open(s.Join("new.txt")), EACCES);
  EXPECT_EQ(out.Descriptor(), -1);
  EXPECT_EQ(out.Commit(false), EBADF);
  EXPECT_EQ(Names(s.path()).size(), 4u);  // new.txt, the long name, docs, tmp
  // A settings write that does not fit leaves the old settings.
  testsupport::SmallDisk disk(s.Join("disk"), 8 * testsupport::SmallDisk::kPage);
  const std::string settings = disk.Folder() + "/settings.ini";
  bool opened = false;
  ASSERT_EQ(plat::ReplaceFile(settings, "old", 3, opened), 0);
  const std::string big(16 * testsupport::SmallDisk::kPage, 'b');
  {
    std::unique_ptr<testsupport::FileSizeLimit> limit;
    if (!disk.Mounted()) limit = std::make_unique<testsupport::FileSizeLimit>(4096);
    const int e = plat::ReplaceFile(settings, big.data(), big.size(), opened);
    EXPECT_TRUE(e == ENOSPC || e == EFBIG) << e;
    EXPECT_TRUE(opened);
  }
  EXPECT_EQ(testsupport::ReadFileAt(settings), "old");
  EXPECT_EQ(Names(disk.Folder()), std::vector<std::string>{"settings.ini"});
}

// A copy cut short by a signal leaves no temporary file: the source is a FIFO,
// so the copy waits inside it for as long as the test wants.
TEST(Fs, AnInterruptedCopyLeavesNoTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    testsupport::Scratch s;
    const std::string source = s.Join("source"), target = s.Join("out/copy.png");
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    ASSERT_EQ(plat::MakeFolder(s.Join("out")), 0);
    const pid_t copier = fork();
    if (copier == 0) {
      plat::InstallSignalCleanup();
      _exit(plat::CopyFile(source, target, false) == 0 ? 0 : 7);
    }
    ASSERT_GT(copier, 0);
    const int writer = open(source.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(plat::WriteAll(writer, "part of a texture", 17));
    // The copy has begun once its temporary file is there.
    bool begun = false;
    for (int i = 0; i < 3000 && !begun; ++i) {
      begun = !Names(s.Join("out")).empty();
      if (!begun) usleep(10000);
    }
    EXPECT_TRUE(begun);
    kill(copier, sig);
    int status = 0;
    while (waitpid(copier, &status, 0) < 0 && errno == EINTR) {
    }
    close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(Names(s.Join("out")), std::vector<std::string>{});
  }
}

TEST(Fs, ListingIsSortedAndDoesNotFollowLinks) {
  testsupport::Scratch s;
  for (const char* n : {"b", "B2", "a", "_x", "C"}) s.Write(std::string("l/") + n, "");
  s.Write("l/dir/f", "");
  ASSERT_EQ(symlink(s.Join("l/dir").c_str(), s.Join("l/link").c_str()), 0);
  std::vector<plat::DirEntry> list;
  ASSERT_EQ(plat::ListFolder(s.Join("l"), list), 0);
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name + (e.isFolder ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"_x", "a", "b", "B2", "C", "dir/", "link"}));
  EXPECT_EQ(plat::ListFolder(s.Join("none"), list), ENOENT);
}

TEST(Fs, OpenRefusesFolders) {
  testsupport::Scratch s;
  s.Write("f", "abc");
  int err = 0;
  EXPECT_EQ(plat::OpenFile(s.path(), "rb", &err), nullptr);
  EXPECT_EQ(err, EISDIR);
  std::FILE* f = plat::OpenFile(s.Join("f"), "rb", &err);
  ASSERT_NE(f, nullptr);
  int64_t size = 0;
  EXPECT_EQ(plat::OpenFileSize(f, size), 0);
  EXPECT_EQ(size, 3);
  std::fclose(f);
  EXPECT_EQ(plat::OpenFile(s.Join("none"), "rb", &err), nullptr);
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(plat::IsSharingViolation(ENOENT));
  EXPECT_TRUE(plat::IsSharingViolation(ETXTBSY));
}

TEST(Fs, ProcessPaths) {
  std::string exe = plat::ModulePath();
  EXPECT_NE(exe.find("test_platform"), std::string::npos);
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(plat::CurrentFolder(), buf);
  std::string v;
  EXPECT_FALSE(plat::GetEnv("TW_FS_TEST_UNSET_VAR", v));
  EXPECT_TRUE(plat::GetEnv("PATH", v));
  EXPECT_EQ(plat::FindOnPath("sh").substr(0, 1), "/");
  EXPECT_EQ(plat::FindOnPath("no-such-program-tw"), "");
  EXPECT_EQ(plat::FindOnPath("./sh"), "");
}

TEST(Fs, OnlyExecutableFilesAreFoundOnPath) {
  testsupport::Scratch s;
  // The same name as a folder, as a file without the execute bit and as a program.
  ASSERT_EQ(mkdir(s.Join("a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(s.Join("a/tool").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(s.Join("b").c_str(), 0755), 0);
  s.Write("b/tool", "#!/bin/sh\n");
  ASSERT_EQ(chmod(s.Join("b/tool").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(s.Join("c").c_str(), 0755), 0);
  s.Write("c/tool", "#!/bin/sh\n");
  ASSERT_EQ(chmod(s.Join("c/tool").c_str(), 0755), 0);
  EXPECT_FALSE(plat::IsExecutableFile(s.Join("a/tool")));
  EXPECT_FALSE(plat::IsExecutableFile(s.Join("b/tool")));
  EXPECT_TRUE(plat::IsExecutableFile(s.Join("c/tool")));
  EXPECT_FALSE(plat::IsExecutableFile(s.Join("none")));
  testsupport::EnvVar path("PATH", (s.Join("a") + ":" + s.Join("b") + ":" + s.Join("c")).c_str());
  EXPECT_EQ(plat::FindOnPath("tool"), s.Join("c/tool"));
}

}  // namespace
