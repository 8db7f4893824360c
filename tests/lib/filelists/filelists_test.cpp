/*
 * Tests the deletion lists DelFF_E and DelFileE. They collect paths, CopyAll copies any paths
 * given a target, DeleteAll removes the entries, and the destructor runs both. It also tests the
 * exit-time queues, QueueForCleanup, QueueFolderTreeForCleanup and PurgeOldDumps, whose deletions
 * happen only when the process exits, so those cases run in EXPECT_EXIT children and the parent
 * inspects the scratch folder afterwards. Folder holds taken with plat::HoldFolder keep empty
 * folders on both paths until ReleaseFolderHolds. RemoveDuplicates is tested too, together with
 * its optional status progress.
 */
#include "lib/filelists/filelists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "lib/window_messages/message.h"
#include "lib/text/encoding.h"
#include "platform/clock.h"
#include "platform/folder_holds.h"
#include "platform/fs.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/in_folder.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Converts UTF-8 test names into the library's Text type.
Text T(const std::string& utf8) { return FromUtf8(utf8); }

// Every name is relative to the scratch folder s. P turns a name into the path form the lists
// take, and Has checks the disk.
class DelListTest : public ::testing::Test {
 protected:
  // Library path of a scratch entry (the library's own separator style).
  Text P(const std::string& name) const { return T(s.Join(name)); }
  bool Has(const std::string& name) const { return s.Exists(name); }
  void MakeFolder(const std::string& name) const { fs::create_directories(s.Join(name)); }
  // Clearing the write bits with 0444 is how these tests make a file count as read-only.
  void ReadOnly(const std::string& name) const { chmod(s.Join(name).c_str(), 0444); }

  testsupport::Scratch s;
};

// The folder is listed before its file, and the file is listed twice, once as Text and once as a C
// string. Both still go, so deletion does not follow the order of adding, and DeleteAll empties
// Paths.
TEST_F(DelListTest, FolderFileAndDuplicateGoContentsFirst) {
  s.Write("d/f.txt", "x");
  DelFF_E list;
  list.Add(P("d"));
  list.Add(P("d/f.txt"));
  list.Add(P("d/f.txt").c_str());
  list.DeleteAll();
  EXPECT_FALSE(Has("d/f.txt"));
  EXPECT_FALSE(Has("d")) << "the folder is removed once its listed file is gone";
  EXPECT_TRUE(list.Paths().empty());
}

TEST_F(DelListTest, FolderWithUnlistedFileStaysSilently) {
  s.Write("d/listed.txt", "x");
  s.Write("d/other.txt", "x");
  DelFF_E list;
  // A trailing separator, an empty Text and a missing path are all accepted. The folder stays
  // because other.txt is not listed.
  list.AddList({P("d/"), P("d/listed.txt"), Text(), P("missing")});
  list.DeleteAll();
  EXPECT_FALSE(Has("d/listed.txt"));
  EXPECT_TRUE(Has("d/other.txt"));
  EXPECT_TRUE(Has("d"));
}

TEST_F(DelListTest, ReadOnlyFileStaysAsOnWindows) {
  s.Write("ro.txt", "keep");
  ReadOnly("ro.txt");
  s.Write("rw.txt", "x");
  DelFF_E list;
  list.AddList({P("ro.txt"), P("rw.txt")});
  list.DeleteAll();
  EXPECT_TRUE(Has("ro.txt"));
  EXPECT_FALSE(Has("rw.txt"));
}

TEST_F(DelListTest, DeferredMoveCopiesThenDeletesOrKeepsOnFailure) {
  s.Write("moved.txt", "moved");
  s.Write("kept.txt", "kept");
  s.Write("blocker", "a file where a folder would have to be");
  s.Write("plain.txt", "x");
  {
    DelFF_E list;
    // Targets holds one entry per added path, with an empty Text for a path added without a
    // target, which is why its size is 3.
    list.Add(P("plain.txt"));  // no target: the copy-target list stays shorter
    list.AddWithCopy(P("moved.txt"), P("out/new/moved.txt"));
    // blocker is a file, so the folder blocker/ cannot be made and this copy fails.
    list.AddWithCopy(P("kept.txt"), P("blocker/kept.txt"));
    EXPECT_EQ(list.Targets().size(), 3u);
    EXPECT_EQ(list.Targets()[0], Text());
  }  // the owner ends: CopyAll, then DeleteAll
  EXPECT_EQ(s.Read("out/new/moved.txt"), "moved") << "the target's folder is made";
  EXPECT_FALSE(Has("moved.txt"));
  EXPECT_TRUE(Has("kept.txt")) << "a failed copy keeps the file";
  EXPECT_FALSE(Has("plain.txt"));
}

TEST_F(DelListTest, ListRunsAgainAfterARun) {
  s.Write("a.txt", "x");
  s.Write("b.txt", "x");
  DelFF_E list;
  list.AddWithCopy(P("a.txt"), P("a2.txt"));
  // CopyAll empties Targets, and the same list object is filled and run again afterwards.
  list.CopyAll();
  EXPECT_TRUE(list.Targets().empty());
  list.DeleteAll();
  list.Add(P("b.txt"));
  list.DeleteAll();
  EXPECT_FALSE(Has("a.txt"));
  EXPECT_TRUE(Has("a2.txt"));
  EXPECT_FALSE(Has("b.txt"));
}

// An empty folder that a live run holds (one it has taken and not yet
// filled) is left; once nobody holds it, it goes like any empty folder.
TEST_F(DelListTest, FoldersALiveRunHoldsStayUntilGivenUp) {
  MakeFolder("held");
  MakeFolder("free");
  // HoldFolder answers 0 when the hold is taken.
  ASSERT_EQ(plat::HoldFolder(s.Join("held")), 0);
  DelFF_E list;
  list.AddList({P("held"), P("free")});
  list.DeleteAll();
  EXPECT_TRUE(Has("held"));
  EXPECT_FALSE(Has("free"));
#if !TW_NARROW
  MakeFolder("free");
  // DelFileE obeys the same holds.
  DelFileE wide;
  wide.AddList({P("held"), P("free")});
  wide.DeleteAll();
  EXPECT_TRUE(Has("held"));
  EXPECT_FALSE(Has("free"));
#endif
  // Once the hold is released, listing the folder again lets it go.
  plat::ReleaseFolderHolds();
  list.Add(P("held"));
  list.DeleteAll();
  EXPECT_FALSE(Has("held"));
}

#if TW_NARROW
TEST_F(DelListTest, DoubleByteNameWithBackslashTrailByte) {
  // 表 is 0x95 0x5C in code page 932: its trail byte is not a separator.
  s.Write("\xE8\xA1\xA8/f.txt", "x");
  DelFF_E list;
  list.AddList({Text("\x95\x5C"), Text("\x95\x5C/f.txt")});
  {
    // The listed names are relative, so they resolve against the scratch folder only while
    // InFolder is alive.
    testsupport::InFolder cwd(s.path());
    list.DeleteAll();
  }
  EXPECT_FALSE(Has("\xE8\xA1\xA8"));
}
#endif

// The exit lists run when the program ends: each case runs in a child that exits.
class ExitListTest : public DelListTest {
 protected:
  // The fast style forks the child without re-running the binary, so the child shares the parent's
  // scratch folder and folder holds.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  void SetMTime(const std::string& name, int64_t mtime) const {
    // Sets both the access time and the modification time to the same value.
    ASSERT_EQ(plat::SetTimes(s.Join(name), mtime, mtime), 0);
  }
};

TEST_F(ExitListTest, QueueForCleanupDeletesAtExitOnly) {
  s.Write("q/f.txt", "x");
  // The child aborts if anything is deleted before exit. Only an exit code of 0 shows that the
  // queued deletions ran at exit and not sooner.
  EXPECT_EXIT(
      {
        QueueForCleanup(P("q"));
        QueueForCleanup(P("q/f.txt"));
        if (!s.Exists("q/f.txt")) std::abort();  // nothing goes before exit
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(Has("q"));
}

// At exit too: the run that holds the folder (here the test, whose hold the
// exiting child shares) keeps it; the empty folders of ended runs go.
TEST_F(ExitListTest, QueueForCleanupLeavesFoldersALiveRunHolds) {
  MakeFolder("area/held");
  MakeFolder("area/ended");
  // The hold is taken in the parent before the fork, so the exiting child sees it as held by a
  // live run.
  ASSERT_EQ(plat::HoldFolder(s.Join("area/held")), 0);
  EXPECT_EXIT(
      {
        QueueForCleanup(P("area"));
        QueueForCleanup(P("area/held"));
        QueueForCleanup(P("area/ended"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  plat::ReleaseFolderHolds();
  EXPECT_TRUE(Has("area/held"));
  EXPECT_FALSE(Has("area/ended"));
}

TEST_F(ExitListTest, PurgeOldDumpsQueuesWritableFilesOfAge) {
  const int64_t now = 2000000000;  // past 2038: 64-bit times
  const int64_t day = 86400;
  plat::FakeClock clock(now);
  plat::ScopedClock scoped(&clock);
  const char* files[] = {"dump/old_ro.txt", "dump/nine.txt", "dump/ten.txt", "dump/eleven.txt",
                         "dump/current.txt", "dump/other.log", "dump/sub/deep.txt"};
  for (const char* f : files) s.Write(f, "x");
  SetMTime("dump/old_ro.txt", now - 40 * day);
  ReadOnly("dump/old_ro.txt");
  SetMTime("dump/nine.txt", now - 9 * day);
  SetMTime("dump/ten.txt", now - 10 * day);
  SetMTime("dump/eleven.txt", now - 11 * day);
  SetMTime("dump/current.txt", now - 365 * day);
  SetMTime("dump/other.log", now - 40 * day);
  SetMTime("dump/sub/deep.txt", now - 40 * day);
  EXPECT_EXIT(
      {
        bool none = PurgeOldDumps(P("dump/.txt"), 10, P("dump/current.txt"));
        if (none) std::abort();
        if (!s.Exists("dump/ten.txt")) std::abort();  // queued, not yet deleted
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Has("dump/old_ro.txt")) << "read-only";
  EXPECT_TRUE(Has("dump/nine.txt"));
  EXPECT_FALSE(Has("dump/ten.txt")) << "exactly ten days old";
  EXPECT_FALSE(Has("dump/eleven.txt"));
  EXPECT_TRUE(Has("dump/current.txt")) << "the file being written is left out";
  EXPECT_TRUE(Has("dump/other.log"));
  EXPECT_TRUE(Has("dump/sub/deep.txt")) << "subfolders are not searched";
}

TEST_F(ExitListTest, PurgeOldDumpsWithNothingOldSaysSo) {
  plat::FakeClock clock(2000000000);
  plat::ScopedClock scoped(&clock);
  s.Write("dump/new.txt", "x");
  SetMTime("dump/new.txt", 2000000000 - 3600);
  // It answers true both when no file is old enough and when the folder does not exist.
  EXPECT_TRUE(PurgeOldDumps(P("dump/.txt"), 10));
  EXPECT_TRUE(PurgeOldDumps(P("missing/.txt"), 10));
}

#if !TW_NARROW
TEST(RemoveDuplicates, KeepsFirstOfEachExactly) {
  TextList list = {u"a", u"b", u"a", u"B"};
  // The comparison is case-sensitive, so "B" stays. The result is the number of entries removed.
  EXPECT_EQ(RemoveDuplicates(list), 1);
  EXPECT_EQ(list, (TextList{u"a", u"b", u"B"}));
}

TEST(RemoveDuplicates, LongListsShowTheirCountInTheStatus) {
  // pagelift's status progress: a Message in the window.
  const StatusProgressFactory previous = SetStatusProgressFactory(nullptr);
  InstallWindowStatusProgress();
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock(2000000000, 1000);
  plat::ScopedClock scopedClock(&clock);
  ResetMessageState();
  TextList list;
  // 1200 entries made of 600 distinct characters, each appearing twice.
  for (int i = 0; i < 1200; ++i) list.push_back(Text(1, static_cast<char16_t>(u'a' + i % 600)));
  RemoveDuplicates(list);
  EXPECT_EQ(list.size(), 600u);
  bool shown = false;
  // The title text must carry the count of entries checked, which is 1200, not the 600 that
  // remain.
  for (const std::string& call : host.Only("title")) shown |= call.find("1200 個をチェック中...") != std::string::npos;
  EXPECT_TRUE(shown);
  SetStatusProgressFactory(previous);
}

// Without a window's kind installed the check is silent and gives the same list.
TEST(RemoveDuplicates, SilentWithoutTheWindowsProgress) {
  const StatusProgressFactory previous = SetStatusProgressFactory(nullptr);
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  // There are 1501 entries here. With no factory installed, no title call is made.
  TextList list(1500, u"x");
  list.push_back(u"y");
  RemoveDuplicates(list);
  EXPECT_EQ(list, (TextList{u"x", u"y"}));
  EXPECT_TRUE(host.Only("title").empty());
  SetStatusProgressFactory(previous);
}

TEST_F(DelListTest, DelFileERemovesFoldersInEitherNestingOrder) {
  s.Write("a/b/f.txt", "x");
  s.Write("z/y/x/g.txt", "x");
  DelFileE list;
  // The folders are listed before their contents here, and contents first in the next call. Both
  // orders remove everything.
  list.AddList({P("a"), P("a/b"), P("a/b/f.txt")});               // folders before contents
  list.AddList({P("z/y/x/g.txt"), P("z/y/x/"), P("z/y"), P("z")});  // contents first
  list.Add(P("z/"));                                                // trailing separator dropped: a duplicate
  // The duplicate is still appended to Paths, stored without its separator.
  EXPECT_EQ(list.Paths().back(), P("z"));
  list.DeleteAll();
  EXPECT_FALSE(Has("a"));
  EXPECT_FALSE(Has("z"));
  EXPECT_TRUE(list.Paths().empty());
}

TEST_F(DelListTest, DelFileEKeepsReadOnlyAndCopiesWithoutMakingFolders) {
  s.Write("ro.txt", "x");
  ReadOnly("ro.txt");
  s.Write("moved.txt", "m");
  s.Write("kept.txt", "k");
  MakeFolder("out");
  {
    DelFileE list;
    list.Add(P("ro.txt"));
    list.AddWithCopy(P("moved.txt"), P("out/moved.txt"));
    // DelFileE does not make the target's folder, unlike DelFF_E.
    list.AddWithCopy(P("kept.txt"), P("nofolder/kept.txt"));
  }
  EXPECT_TRUE(Has("ro.txt"));
  EXPECT_EQ(s.Read("out/moved.txt"), "m");
  EXPECT_FALSE(Has("moved.txt"));
  EXPECT_TRUE(Has("kept.txt")) << "the target folder is not made, so the copy fails";
  EXPECT_FALSE(Has("nofolder"));
}

TEST_F(ExitListTest, FolderTreeOfThumbsOnlyGoesAtExit) {
  s.Write("t/a/Thumbs.db", "x");
  s.Write("t/a/b/Thumbs.db", "x");
  s.Write("t/c/Thumbs.db", "x");
  s.Write("u/a/Thumbs.db", "x");
  s.Write("u/a/keep.jpg", "x");
  s.Write("u/c/Thumbs.db", "x");
  s.Write("v/Thumbs.db", "x");  // only the subfolders' files are queued
  EXPECT_EXIT(
      {
        QueueFolderTreeForCleanup(P("t"));
        QueueFolderTreeForCleanup(P("u"));
        QueueFolderTreeForCleanup(P("v"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Every subfolder of t held only a Thumbs.db file, so t itself goes too.
  EXPECT_FALSE(Has("t")) << "the whole tree is removed";
  EXPECT_TRUE(Has("u/a/keep.jpg"));
  EXPECT_FALSE(Has("u/a/Thumbs.db"));
  EXPECT_FALSE(Has("u/c"));
  // keep.jpg keeps u/a and therefore u. The emptied u/c is removed.
  EXPECT_TRUE(Has("u"));
  EXPECT_TRUE(Has("v/Thumbs.db"));
}
#endif

}  // namespace
