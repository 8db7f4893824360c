/*
 * Tests the archive helpers that name folders and files, each test working in its own Scratch
 * directory. TakeFreshFolder makes the parent folder and claims the first free numbered folder
 * name. When it cannot, it returns an empty path with the errno and writes one line, built from
 * the caller's prefix, to the error stream that CapturedErrors collects. GetConvertFolder builds
 * per-extension, time-stamped folders from the faked clock and local time zone. The path-text
 * helpers are checked against tables.
 */
#include "meshpage/archive/convert_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/clock.h"
#include "tests/meshpage/archive/archive_fixtures.h"
#include "tests/support/numbered_names.h"
#include "tests/support/recording_meters.h"
#include "tests/support/scratch.h"
#include "tests/support/small_disk.h"
#include "tests/support/time_zone.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-14 12:34:56 UTC
constexpr int64_t kNow = 1797251696;

// The numbering itself is the library's (TakeNumberedPath); here: the folder
// it goes in is made, and a folder that cannot be taken is said.
TEST(TakeFreshFolder, TakesTheFirstFreeNameInAFolderItMakes) {
  testsupport::Scratch s;
  archive_test::CapturedErrors errors(s);
  const FreshName first = TakeFreshFolder(s.Join("work/zip_func/a.zip"), "not unpacked");
  EXPECT_EQ(first.path, s.Join("work/zip_func/a.zip"));
  // The bare name is taken by the first call, so the second gets the first numbered name,
  // a.000.zip, as a real directory.
  const FreshName second = TakeFreshFolder(s.Join("work/zip_func/a.zip"), "not unpacked");
  EXPECT_EQ(second.path, s.Join("work/zip_func/a.000.zip"));
  EXPECT_TRUE(fs::is_directory(second.path));
  EXPECT_EQ(errors.Text(), "");
}

TEST(TakeFreshFolder, NoNameLeftOrNoFolderIsSaidNamingTheFolder) {
  testsupport::Scratch s;
  s.Write("full/a.zip", "in use");
  testsupport::FillNumberedNeighbours(s.Join("full/a.zip"));
  // "file" is a regular file, so making a folder beneath it fails with ENOTDIR, which is reported
  // with the system's text.
  s.Write("file", "no folder");
  struct Case {
    std::string path;
    int error;
    std::string line;
  } const cases[] = {
      {s.Join("full/a.zip"), EEXIST,
       "meshpage: /m/a.zip not unpacked: every folder name from a.zip to a.999.zip is in use in " + s.Join("full") +
           "\n"},
      {s.Join("file/in/a.zip"), ENOTDIR,
       "meshpage: /m/a.zip not unpacked: no folder can be made in " + s.Join("file/in") + " (" +
           std::strerror(ENOTDIR) + ")\n"},
  };
  for (const Case& c : cases) {
    archive_test::CapturedErrors errors(s);
    // The text passed here is what the error line repeats after "meshpage: ", before the reason.
    const FreshName none = TakeFreshFolder(c.path, "/m/a.zip not unpacked");
    EXPECT_EQ(none.path, "") << c.path;
    EXPECT_EQ(none.error, c.error) << c.path;
    EXPECT_EQ(errors.Text(), c.line);
  }
}

// A name in use and then one the disk has no room for: not "in use", but
// the system's reason, and no name handed out.
TEST(TakeFreshFolder, ANameRefusedAfterOneInUseIsSaidWithItsReason) {
  testsupport::Scratch s;
  testsupport::SmallDisk disk(s.Join("disk"), 1 << 20, 16);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  fs::create_directories(s.Join("disk/a.zip"));
  // a.zip already exists, so the next try is a.000.zip, and it fails for lack of inodes: the error
  // must be ENOSPC, not EEXIST.
  disk.UseEveryInode();
  archive_test::CapturedErrors errors(s);
  const FreshName none = TakeFreshFolder(s.Join("disk/a.zip"), "/m/a.zip not unpacked");
  EXPECT_EQ(none.path, "");
  EXPECT_EQ(none.error, ENOSPC);
  EXPECT_EQ(errors.Text(), "meshpage: /m/a.zip not unpacked: no folder can be made in " + s.Join("disk") + " (" +
                               std::strerror(ENOSPC) + ")\n");
}

TEST(MakeUniqueName, NumberedNamesThatTheCallerSaysAreFree) {
  std::set<Text> taken = {"d/a.obj", "d/a.000.obj", "d/b"};
  const auto inUse = [&](const Text& p) { return taken.count(p) > 0; };
  EXPECT_EQ(MakeUniqueName("d/c.obj", inUse), "d/c.obj");
  // The number goes before the extension: with a.obj and a.000.obj taken, a.001.obj is the first
  // free name. For "d/b", which has no extension, it is appended as d/b.000.
  EXPECT_EQ(MakeUniqueName("d/a.obj", inUse), "d/a.001.obj");
  EXPECT_EQ(MakeUniqueName("d/b", inUse), "d/b.000");
  // Going on from where the last search ended.
  int next = 0;
  EXPECT_EQ(MakeUniqueName("d/a.obj", inUse, &next), "d/a.001.obj");
  taken.insert("d/a.002.obj");
  // The counter resumes past the last name returned: 001 was handed out and 002 is now taken, so
  // the search lands on 003.
  EXPECT_EQ(MakeUniqueName("d/a.obj", inUse, &next), "d/a.003.obj");
  next = 999;
  EXPECT_EQ(MakeUniqueName("d/a.obj", inUse, &next), "d/a.999.obj");
  // Starting at 999, the only number left is returned once, and after that the result is empty.
  EXPECT_EQ(MakeUniqueName("d/a.obj", inUse, &next), "");  // every name used
}

TEST(GetConvertFolder, TimeStampedFoldersPerExtension) {
  testsupport::Scratch s;
  testsupport::ScopedTimeZone tz("UTC");
  // Under UTC the faked clock yields the folders 261214/123456, so each expected path is fixed.
  plat::FakeClock clock(kNow);
  plat::ScopedClock scoped(&clock);
  const std::string area = s.Join("tmp") + "/Tarnwell.tmp/convert/";
  struct Case {
    const char* name;
    const char* expected;
  } const cases[] = {
      {"model.AMF", "amf/261214/123456"},
      {"other.amf", "amf/261214/123456.000"},  // the same second again
      {"x/y/tex.bmp", "bmp/261214/123456"},
      {"noext", "261214/123456"},              // the empty extension part drops out
  };
  // The extension is lowercased ("model.AMF" goes under amf), and a second name in the same second
  // gets .000 appended.
  for (const Case& c : cases) {
    const Text folder = GetConvertFolder(c.name, "/m/model.amf");
    EXPECT_EQ(folder, area + c.expected) << c.name;
    EXPECT_TRUE(fs::is_directory(folder)) << c.name;
  }
  // Advancing the clock by 1000 moves the folder from 123456 to 123457, one second on.
  clock.Advance(1000);
  EXPECT_EQ(GetConvertFolder("b.amf", "/m/b.amf"), area + "amf/261214/123457");
  // Every name of this second taken: no folder, rather than one already in use.
  testsupport::FillNumberedNeighbours(area + "amf/261214/123457", "taken");
  {
    archive_test::CapturedErrors errors(s);
    // The second argument names the source at the end of the error line, and nothing is returned
    // rather than a folder in use.
    EXPECT_EQ(GetConvertFolder(".amf", "/m/c.xml"), "");
    EXPECT_EQ(errors.Text(), "meshpage: files made from the model not written: every folder name from 123457 to "
                             "123457.999 is in use in " + area + "amf/261214: /m/c.xml\n");
  }
  // A folder that cannot be made is none either: a file holds the place of "3mf".
  s.Write("tmp/Tarnwell.tmp/convert/3mf", "a file");
  archive_test::CapturedErrors errors(s);
  // Only the start and end of the line are checked, since the system reason between them is not
  // fixed here.
  EXPECT_EQ(GetConvertFolder("d.3mf", "/m/d.3mf"), "");
  const std::string said = errors.Text();
  EXPECT_EQ(said.rfind("meshpage: files made from the model not written: no folder can be made in ", 0), 0u) << said;
  EXPECT_TRUE(said.ends_with("): /m/d.3mf\n")) << said;
}

TEST(EnumerateFolders, BreadthFirstEveryDepthWithoutLinks) {
  testsupport::Scratch s;
  for (const char* d : {"r/b/c/d", "r/a/x", "r/e"}) fs::create_directories(s.Join(d));
  s.Write("r/a/file.txt", "x");
  // The link points back at r/b; because links are not followed, b's folders appear only once.
  fs::create_directory_symlink(s.Join("r/b"), s.Join("r/link"));
  testsupport::RecordingMeters meters;
  const std::string r = s.Join("r") + "/";
  // Breadth first: every depth-one folder comes before deeper ones, each ends in a slash, and the
  // file is left out.
  const TextList expected = {r + "a/", r + "b/", r + "e/", r + "a/x/", r + "b/c/", r + "b/c/d/"};
  EXPECT_EQ(EnumerateFolders(s.Join("r")), expected);
  ASSERT_FALSE(meters.entries().empty());
  // The first meter caption is the root shortened to 20 characters.
  EXPECT_EQ(meters.entries()[0].caption, ShortenPath(s.Join("r"), 20) + " Enumerate folders ...");
  EXPECT_EQ(EnumerateFolders(s.Join("missing")), TextList{});
}

TEST(ShortenPath, Table) {
  struct Case {
    const char* path;
    size_t limit;
    const char* expected;
  } const cases[] = {
      {"C:\\data\\models\\abc\\x.obj", 20, "C:\\data\\...\\x.obj"},
      {"C:\\data\\models\\abc\\x.obj", 24, "C:\\data\\models\\abc\\x.obj"},  // fits as it is
      {"C:\\data\\models\\abc\\x.obj", 23, "C:\\data\\...\\abc\\x.obj"},
      {"C:\\data\\models\\abc\\a_very_long_file_name.obj", 20, "a_very_long_file_name.obj"},
      {"C:\\data\\models\\abc\\x.obj", 16, "x.obj"},  // root, first folder and name do not fit
      {"\\\\server\\share\\deep\\er\\m.obj", 26, "\\\\server\\share\\...\\m.obj"},
      {"/tmp/Tarnwell.tmp/meshpage/20261214", 20, "/tmp/.../20261214"},
      {"/tmp/Tarnwell.tmp/meshpage/20261214", 30, "/tmp/.../meshpage/20261214"},
      {"abc", 2, "abc"},  // the name alone is longer than the limit
      // "表" ends in the byte 0x5C: it is no separator.
      {"C:\\表表表表\\models\\x.obj", 21, "C:\\表表表表\\...\\x.obj"},
  };
  // The root and first folder stay, the middle becomes "...", and folders are added back from the
  // end while they fit. At limit 23 "abc" fits (21 characters), while at 20 it would make 21. When
  // even the shortest form is too long, only the name is returned.
  for (const Case& c : cases) EXPECT_EQ(ShortenPath(c.path, c.limit), c.expected) << c.path << " " << c.limit;
}

TEST(PathRoot, Table) {
  struct Case {
    const char* path;
    const char* expected;
  } const cases[] = {
      {"C:\\a\\b", "C:"}, {"c:", "c:"},        {"\\\\srv\\share\\x", "\\\\srv"}, {"//srv/share", "//srv"},
      {"\\\\srv", ""},    {"/tmp/a", ""},      {"a", ""},                         {"", ""},
      {"\\\\表\\x", "\\\\表"},  // the trail byte 0x5C of "表" ends nothing
  };
  // The root is a drive letter or a UNC server prefix; a lone server with nothing after it, and a
  // Unix path, have no root.
  for (const Case& c : cases) EXPECT_EQ(PathRoot(c.path), c.expected) << c.path;
}

TEST(FindCharPos, Table) {
  struct Case {
    const char* text;
    char c;
    size_t start;
    long expected;
  } const cases[] = {
      {"a\\b\\c", '\\', 0, 1}, {"a\\b\\c", '\\', 2, 3}, {"a\\b\\c", '\\', 4, -1}, {"abc", 'x', 0, -1},
      {"", 'a', 0, -1},        {"表\\", '\\', 0, 2},     {"a/b", '/', 9, -1},
  };
  // The result is a byte index or -1, and a start past the end gives -1. In "表\\" the match is at
  // 2, because the trail byte inside "表" is skipped.
  for (const Case& c : cases) EXPECT_EQ(FindCharPos(c.text, c.c, c.start), c.expected) << c.text << " " << c.start;
}

}  // namespace
