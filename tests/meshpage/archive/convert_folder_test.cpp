#include "meshpage/archive/convert_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "tests/support/recording_meters.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-14 12:34:56 UTC
constexpr int64_t kNow = 1797251696;

TEST(MakeUniquePath, NumberedNeighbours) {
  testsupport::Scratch s;
  const std::string d = s.path() + "/";
  struct Case {
    const char* path;
    std::vector<const char*> taken;  // made before the call
    const char* expected;            // "" for an empty result
  } const cases[] = {
      {"a.bmp", {}, "a.bmp"},
      {"a.bmp", {"a.bmp"}, "a.000.bmp"},
      {"a.bmp", {"a.bmp", "a.000.bmp"}, "a.001.bmp"},
      {"a.bmp", {"a.bmp", "a.001.bmp"}, "a.000.bmp"},  // the first free, not the next
      {"a.tar.gz", {"a.tar.gz"}, "a.tar.000.gz"},
      {"dir", {"dir/"}, "dir.000"},                    // a folder counts, no extension
      {"x.y/a", {"x.y/a"}, "x.y/a.000"},              // a dot in the folder is no extension
      {"empty.txt", {"empty.txt"}, "empty.000.txt"},  // an empty file exists too
  };
  for (const Case& c : cases) {
    fs::remove_all(s.path() + "/x.y");
    for (const auto& e : fs::directory_iterator(s.path())) fs::remove_all(e.path());
    for (const char* t : c.taken) {
      const std::string name = t;
      if (name.back() == '/')
        fs::create_directories(d + name);
      else
        s.Write(name, name == "empty.txt" ? "" : "x");
    }
    const std::string want = *c.expected ? d + c.expected : "";
    EXPECT_EQ(MakeUniquePath(d + c.path), want) << c.path;
  }
}

TEST(MakeUniquePath, AllNamesTakenGivesNothing) {
  testsupport::Scratch s;
  s.Write("a.bmp", "x");
  char name[32];
  for (int n = 0; n < 1000; ++n) {
    std::snprintf(name, sizeof name, "a.%03d.bmp", n);
    s.Write(name, "x");
  }
  EXPECT_EQ(MakeUniquePath(s.Join("a.bmp")), "");
  fs::remove(s.Join("a.999.bmp"));
  EXPECT_EQ(MakeUniquePath(s.Join("a.bmp")), s.Join("a.999.bmp"));
}

TEST(GetConvertFolder, TimeStampedFoldersPerExtension) {
  testsupport::Scratch s;
  testsupport::ScopedTimeZone tz("UTC");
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
  for (const Case& c : cases) {
    const Text folder = GetConvertFolder(c.name);
    EXPECT_EQ(folder, area + c.expected) << c.name;
    EXPECT_TRUE(fs::is_directory(folder)) << c.name;
  }
  clock.Advance(1000);
  EXPECT_EQ(GetConvertFolder("b.amf"), area + "amf/261214/123457");
  // Every name of this second taken: no folder, rather than one already in use.
  char name[64];
  for (int n = 0; n < 1000; ++n) {
    std::snprintf(name, sizeof name, "tmp/Tarnwell.tmp/convert/amf/261214/123457.%03d", n);
    s.Write(name, "taken");
  }
  EXPECT_EQ(GetConvertFolder("c.amf"), "");
  // A folder that cannot be made is none either: a file holds the place of "3mf".
  s.Write("tmp/Tarnwell.tmp/convert/3mf", "a file");
  EXPECT_EQ(GetConvertFolder("d.3mf"), "");
}

TEST(EnumerateFolders, BreadthFirstEveryDepthWithoutLinks) {
  testsupport::Scratch s;
  for (const char* d : {"r/b/c/d", "r/a/x", "r/e"}) fs::create_directories(s.Join(d));
  s.Write("r/a/file.txt", "x");
  fs::create_directory_symlink(s.Join("r/b"), s.Join("r/link"));
  testsupport::RecordingMeters meters;
  const std::string r = s.Join("r") + "/";
  const TextList expected = {r + "a/", r + "b/", r + "e/", r + "a/x/", r + "b/c/", r + "b/c/d/"};
  EXPECT_EQ(EnumerateFolders(s.Join("r")), expected);
  ASSERT_FALSE(meters.entries().empty());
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
  for (const Case& c : cases) EXPECT_EQ(FindCharPos(c.text, c.c, c.start), c.expected) << c.text << " " << c.start;
}

}  // namespace
