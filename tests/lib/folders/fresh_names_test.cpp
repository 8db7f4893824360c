#include "lib/folders/fresh_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/clock.h"
#include "platform/folder_holds.h"
#include "tests/support/scratch.h"
#include "tests/support/side_by_side.h"
#include "tests/support/small_disk.h"
#include "tests/support/time_zone.h"

namespace {

namespace fs = std::filesystem;

Text T(const std::string& utf8) { return FromUtf8(utf8); }
std::string U(const Text& text) { return TextToUtf8(text); }

// ---- Numbered names taken by making them ----

// What stands at a path: "" nothing, "file", "folder" or "link".
std::string Kind(const std::string& path) {
  const fs::file_status st = fs::symlink_status(path);
  if (fs::is_symlink(st)) return "link";
  if (fs::is_directory(st)) return "folder";
  return fs::exists(st) ? "file" : "";
}

TEST(TakeNumberedPathTest, FirstFreeNeighbourIsMadeAsAskedAndNothingInUseIsTouched) {
  struct Case {
    const char* path;
    std::vector<const char*> inUse;  // made before: "x/" a folder, "x@" a dangling link, else a file
    const char* expected;
    int number;
  } const cases[] = {
      {"a.zip", {}, "a.zip", -1},
      {"a.zip", {"a.zip/"}, "a.000.zip", 0},
      {"a.zip", {"a.zip/", "a.000.zip/"}, "a.001.zip", 1},
      {"a.zip", {"a.zip/", "a.001.zip/"}, "a.000.zip", 0},  // the first free, not the next
      {"a.zip", {"a.zip"}, "a.000.zip", 0},                 // a file in the way of a folder, and of a file
      {"a.zip", {"a.zip@"}, "a.000.zip", 0},                // a link is in use, even one to nothing
      {"a.tar.gz", {"a.tar.gz/"}, "a.tar.000.gz", 0},
      {"dir", {"dir/"}, "dir.000", 0},                       // no extension
      {"x.y/a", {"x.y/a"}, "x.y/a.000", 0},                 // a dot in the folder is no extension
      {"empty.txt", {"empty.txt"}, "empty.000.txt", 0},     // an empty file is in use too
  };
  for (const FreshKind kind : {FreshKind::kFolder, FreshKind::kFile}) {
    const std::string made = kind == FreshKind::kFolder ? "folder" : "file";
    for (const Case& c : cases) {
      testsupport::Scratch s;
      fs::create_directories(s.Join("x.y"));
      for (const std::string name : c.inUse) {
        if (name.back() == '/')
          fs::create_directories(s.Join(name));
        else if (name.back() == '@')
          fs::create_symlink(s.Join("nowhere"), s.Join(name.substr(0, name.size() - 1)));
        else
          s.Write(name, name == "empty.txt" ? "" : "old");
      }
      const FreshName taken = TakeNumberedPath(T(s.Join(c.path)), kind);
      EXPECT_EQ(U(taken.path), s.Join(c.expected)) << c.path << " " << made;
      EXPECT_EQ(taken.number, c.number) << c.path << " " << made;
      EXPECT_EQ(taken.error, 0) << c.path << " " << made;
      EXPECT_EQ(Kind(s.Join(c.expected)), made) << c.path;
      if (kind == FreshKind::kFile) {
        EXPECT_EQ(fs::file_size(s.Join(c.expected)), 0u) << c.path;
      }
      for (const std::string name : c.inUse) {
        const bool file = name.back() != '/' && name.back() != '@';
        if (file) {
          EXPECT_EQ(s.Read(name), name == "empty.txt" ? "" : "old") << name;
        }
      }
    }
  }
}

TEST(TakeNumberedPathTest, AllThousandInUseGivesNoNameAndSaysSo) {
  testsupport::Scratch s;
  fs::create_directories(s.Join("a.zip"));
  char name[32];
  for (int n = 0; n < kNumberedNames; ++n) {
    std::snprintf(name, sizeof name, "a.%03d.zip", n);
    // Files mostly: a folder takes a name as a file does, and thousands are slow to remove.
    if (n % 100 == 1)
      fs::create_directories(s.Join(name));
    else
      s.Write(name, "in use");
  }
  for (const FreshKind kind : {FreshKind::kFolder, FreshKind::kFile}) {
    const FreshName none = TakeNumberedPath(T(s.Join("a.zip")), kind);
    EXPECT_EQ(none.path, Text());
    EXPECT_EQ(none.error, EEXIST);
  }
  EXPECT_EQ(s.Read("a.998.zip"), "in use");
  fs::remove(s.Join("a.999.zip"));
  EXPECT_EQ(U(TakeNumberedPath(T(s.Join("a.zip")), FreshKind::kFolder).path), s.Join("a.999.zip"));
  EXPECT_EQ(TakeNumberedPath(T(s.Join("a.zip")), FreshKind::kFolder).error, EEXIST);  // taken by the call before
}

// A name that cannot be made for another reason than being in use ends the
// search with that reason: the next names would fail the same way.
TEST(TakeNumberedPathTest, AFolderThatCannotHoldItGivesItsError) {
  testsupport::Scratch s;
  s.Write("file", "not a folder");
  struct Case {
    const char* path;
    int error;
  } const cases[] = {{"missing/a.zip", ENOENT}, {"file/a.zip", ENOTDIR}};
  for (const Case& c : cases)
    for (const FreshKind kind : {FreshKind::kFolder, FreshKind::kFile}) {
      const FreshName none = TakeNumberedPath(T(s.Join(c.path)), kind);
      EXPECT_EQ(none.path, Text()) << c.path;
      EXPECT_EQ(none.error, c.error) << c.path;
    }
  EXPECT_FALSE(s.Exists("missing"));
}

// Takers side by side, as threads and as processes, never get the same name.
TEST(TakeNumberedPathTest, TakersSideBySideEachGetTheirOwn) {
  constexpr int kTakers = 8, kEach = 25;
  for (const FreshKind kind : {FreshKind::kFolder, FreshKind::kFile}) {
    testsupport::Scratch s;
    const Text path = T(s.Join("model.zip"));
    std::vector<std::vector<std::string>> got(kTakers);
    std::vector<std::thread> threads;
    for (int t = 0; t < kTakers; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) got[t].push_back(U(TakeNumberedPath(path, kind).path));
      });
    for (std::thread& t : threads) t.join();
    std::set<std::string> all;
    for (const auto& list : got)
      for (const std::string& p : list) {
        EXPECT_FALSE(p.empty());
        EXPECT_TRUE(all.insert(p).second) << p << " given twice";
      }
    EXPECT_EQ(all.size(), static_cast<size_t>(kTakers * kEach));
  }
  // Processes, as runs of the programs are.
  testsupport::Scratch s;
  const Text path = T(s.Join("model.zip"));
  const std::vector<std::string> lines = testsupport::LinesFromProcesses(kTakers, [&] {
    std::vector<std::string> got;
    for (int i = 0; i < kEach; ++i) got.push_back(U(TakeNumberedPath(path, FreshKind::kFile).path));
    return got;
  });
  std::set<std::string> all;
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.empty());
    EXPECT_TRUE(all.insert(line).second) << line << " given twice";
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kTakers * kEach));
}

// A folder taken is held until the run gives its holds up: while it is
// empty another run's tidying leaves it; given up, it goes like any empty
// folder.
TEST(TakeNumberedPathTest, AFolderTakenIsHeldUntilGivenUp) {
  testsupport::Scratch s;
  ASSERT_EQ(U(TakeNumberedPath(T(s.Join("a.zip")), FreshKind::kFolder).path), s.Join("a.zip"));
  const auto tidy = [&] { return plat::RemoveFolderUnlessHeld(s.Join("a.zip")); };
  EXPECT_EQ(testsupport::ResultInAnotherProcess(tidy), std::to_string(EBUSY));
  EXPECT_TRUE(fs::is_directory(s.Join("a.zip")));
  ReleaseTakenFolders();
  EXPECT_EQ(testsupport::ResultInAnotherProcess(tidy), "0");
  EXPECT_FALSE(fs::exists(s.Join("a.zip")));
}

// With no descriptor left for the hold, the folder is still taken (it is
// the run's), unheld, and the debug dump says so.
TEST(TakeNumberedPathTest, AFolderWithoutADescriptorForItsHoldIsTakenUnheld) {
  testsupport::Scratch s;
  const std::vector<std::string> lines = testsupport::LinesFromProcesses(1, [&] {
    std::vector<std::string> said;
    const ScopedLogSink dump([&](const Text& record) {
      said.push_back(U(record));
      return true;
    });
    // The lowest free descriptor is the limit: the next open fails.
    const int next = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(next);
    const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
    setrlimit(RLIMIT_NOFILE, &limit);
    const FreshName taken = TakeNumberedPath(T(s.Join("a.zip")), FreshKind::kFolder);
    said.insert(said.begin(), U(taken.path) + (plat::HoldsFolder(s.Join("a.zip")) ? " held" : " unheld"));
    return said;
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], s.Join("a.zip") + " unheld");
  EXPECT_EQ(lines[1], "folder not held (" + std::string(std::strerror(EMFILE)) + "): " + s.Join("a.zip"));
  EXPECT_TRUE(fs::is_directory(s.Join("a.zip")));
}

TEST(TakeFirstFreeTest, NamesFromTheCallerInTheirOrder) {
  testsupport::Scratch s;
  s.Write("d0001.qmo", "another run's");
  const auto name = [&](int n) { return T(s.Join("d000" + std::to_string(n) + ".qmo")); };
  const FreshName taken = TakeFirstFree(5, FreshKind::kFile, name);
  EXPECT_EQ(U(taken.path), s.Join("d0000.qmo"));
  EXPECT_EQ(taken.number, 0);
  const FreshName next = TakeFirstFree(5, FreshKind::kFile, name);
  EXPECT_EQ(U(next.path), s.Join("d0002.qmo"));
  EXPECT_EQ(next.number, 2);
  EXPECT_EQ(s.Read("d0001.qmo"), "another run's");
  for (int i = 0; i < 2; ++i) TakeFirstFree(5, FreshKind::kFile, name);
  const FreshName none = TakeFirstFree(5, FreshKind::kFile, name);
  EXPECT_EQ(none.path, Text());
  EXPECT_EQ(none.error, EEXIST);
  EXPECT_EQ(none.number, 4);  // the last one tried
}

TEST(FreshNamesTest, NumberedNameKeepsTheExtension) {
  const char* cases[][2] = {{"a.png", "a_3.png"}, {"a.tar.gz", "a.tar_3.gz"}, {"x", "x_3"}, {"d.e/f", "d.e/f_3"}};
  for (const auto& c : cases) EXPECT_EQ(NumberedName(T(c[0]), 3), T(c[1])) << c[0];
}

TEST(FreshNamesTest, DistinctNamesIgnoringCase) {
  std::set<Text> taken;
  const char* names[][2] = {{"a.png", "a.png"},     {"a.png", "a_1.png"}, {"A.PNG", "A_2.PNG"},
                            {"a_1.png", "a_1_1.png"}, {"x", "x"},         {"x", "x_1"}};
  for (const auto& n : names) EXPECT_EQ(TakeDistinctName(T(n[0]), taken), T(n[1])) << n[0];
}

// Names made at 00:00:59 UTC in a scratch folder.
class TimeFolderTest : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  testsupport::ScopedTimeZone zone{"UTC0"};
  plat::FakeClock clock{1699920000 + 59};
  plat::ScopedClock useClock{&clock};
  const Text parent = T(scratch.path());
};

TEST_F(TimeFolderTest, NumberedWhileTheNameIsTaken) {
  EXPECT_EQ(NewTimeFolder(parent + T("/")).path, parent + T("/000059"));  // no doubled separator
  scratch.Write("000059_1", "a file takes the name too");
  std::filesystem::create_directories(scratch.Join("000059_2"));
  const FreshName taken = NewTimeFolder(parent);
  EXPECT_EQ(taken.path, parent + T("/000059_3"));
  EXPECT_EQ(taken.number, 3);
}

// The name is taken as it is given: another run in the same second (another
// process, before this one has written anything into its folder) gets the
// next one, never the same folder.
TEST_F(TimeFolderTest, MadeSoNoOtherRunTakesIt) {
  EXPECT_EQ(NewTimeFolder(parent).path, parent + T("/000059"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Join("000059")));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Join("000059")));
  EXPECT_EQ(NewTimeFolder(parent).path, parent + T("/000059_1"));
  EXPECT_EQ(NewTimeFolder(parent).path, parent + T("/000059_2"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Join("000059_2")));
  // A parent that is not there is made, with its own parents.
  const Text missing = parent + T("/no/such");
  EXPECT_EQ(NewTimeFolder(missing).path, missing + T("/000059"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Join("no/such/000059")));
}

// With every name of the second in use, none of them is handed out.
TEST_F(TimeFolderTest, NoneWhenAllNamesOfTheSecondAreInUse) {
  // Files: a file takes a name as a folder does, and thousands of folders are slow to remove.
  scratch.Write("000059", "in use");
  for (int n = 1; n < 10000; ++n) std::ofstream(scratch.Join("000059_" + std::to_string(n)));
  const FreshName none = NewTimeFolder(parent);
  EXPECT_EQ(none.path, Text());
  EXPECT_EQ(none.error, EEXIST);
  fs::remove(scratch.Join("000059_9999"));
  EXPECT_EQ(NewTimeFolder(parent).path, parent + T("/000059_9999"));
}

// A name in use followed by one that cannot be made for another reason (a
// full disk, a parent that is no folder): no name is handed out, the name in
// use least of all, and the reason is the real one.
TEST_F(TimeFolderTest, ANameRefusedAfterOneInUseGivesNoneAndItsReason) {
  // The disk fills up between the two names: "000059" is another run's, and
  // no folder more fits on the disk (no inode left).
  testsupport::SmallDisk disk(scratch.Join("disk"), 1024 * 1024, 16);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::filesystem::create_directories(scratch.Join("disk/000059"));
  scratch.Write("disk/000059/tex.png", "the other run's");
  disk.UseEveryInode();
  const FreshName full = NewTimeFolder(T(scratch.Join("disk")));
  EXPECT_EQ(full.path, Text());
  EXPECT_EQ(full.error, ENOSPC);
  EXPECT_EQ(full.number, 1);
  EXPECT_EQ(U(full.refused), scratch.Join("disk/000059_1"));
  EXPECT_EQ(U(FreshNameReason(full.error)), std::strerror(ENOSPC));
  EXPECT_EQ(scratch.Read("disk/000059/tex.png"), "the other run's");
  // A parent that is no folder is said of the folder that cannot be made.
  scratch.Write("file", "not a folder");
  const FreshName noFolder = NewTimeFolder(T(scratch.Join("file/sub")));
  EXPECT_EQ(noFolder.path, Text());
  EXPECT_EQ(noFolder.error, ENOTDIR);
  EXPECT_EQ(U(noFolder.refused), scratch.Join("file/sub"));
}

}  // namespace
