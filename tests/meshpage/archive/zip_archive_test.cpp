#include "meshpage/archive/zip_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/meshpage/archive/archive_fixtures.h"

namespace {

using namespace archive_test;

TEST(SafeEntryPath, Table) {
  struct Case {
    const char* name;
    const char* path;     // "" when refused
    const char* refusal;  // part of the reason
  } const cases[] = {
      {"a/b.obj", "a/b.obj", ""},
      {"./a//b.obj", "a/b.obj", ""},
      {"dir\\file.obj", "dir/file.obj", ""},
      {"folder/", "folder", ""},
      {"...", "...", ""},  // a name, not a step up
      {"a..b/c", "a..b/c", ""},
      {"/etc/passwd", "", "absolute"},
      {"\\evil", "", "absolute"},
      {"C:/x.obj", "", "drive"},
      {"c:x.obj", "", "drive"},
      {"../x.obj", "", ".."},
      {"a/../../x.obj", "", ".."},
      {"a/..", "", ".."},
      {"..\\x.obj", "", ".."},
      {"", "", "empty"},
      {"./", "", "empty"},
  };
  for (const Case& c : cases) {
    std::string path;
    const char* refusal = nullptr;
    const bool ok = SafeEntryPath(c.name, path, refusal);
    EXPECT_EQ(ok, *c.path != '\0') << c.name;
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_NE(std::string(refusal ? refusal : "").find(c.refusal), std::string::npos) << c.name;
  }
}

TEST(EntryNameUtf8, Table) {
  struct Case {
    std::string raw, strict, expected;
  } const cases[] = {
      {"a.obj", "a.obj", "a.obj"},
      // Marked UTF-8 (libzip's strict reading agrees).
      {"\xE3\x83\xA2.obj", "\xE3\x83\xA2.obj", "\xE3\x83\xA2.obj"},
      // Unmarked UTF-8 stays UTF-8.
      {"\xE3\x83\xA2.obj", "\xC3\x95\xC6\x92\xC2\xA2.obj", "\xE3\x83\xA2.obj"},
      // Unmarked code page 932: "モ" is 83 82.
      {"\x83\x82.obj", "\xC3\xA2\xC3\xA9.obj", "\xE3\x83\xA2.obj"},
      // Neither: the code page 437 reading. 0x80 cannot start a code page 932 character.
      {"\x80.obj", "\xC3\x87.obj", "\xC3\x87.obj"},
  };
  for (const Case& c : cases) EXPECT_EQ(EntryNameUtf8(c.raw, c.strict), c.expected) << c.raw;
}

TEST(UnpackedSizeLimit, LargerOfTheTwo) {
  ZipLimits l;
  EXPECT_EQ(UnpackedSizeLimit(0, l), uint64_t{4} << 30);
  EXPECT_EQ(UnpackedSizeLimit(1000, l), uint64_t{4} << 30);
  EXPECT_EQ(UnpackedSizeLimit(uint64_t{100} << 20, l), uint64_t{10000} << 20);
  EXPECT_EQ(UnpackedSizeLimit(UINT64_MAX / 10, l), UINT64_MAX);  // no wrap-around
}

TEST(ZipArchive, EntriesKindsAndNames) {
  testsupport::Scratch s;
  ZipItem marked = ZipFile("\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.obj", "v");  // モデル.obj
  marked.utf8Mark = true;
  ZipItem windows = ZipFile("\x83\x82\x83\x66\x83\x8B.obj", "v");  // モデル.obj in code page 932
  windows.system = 0;
  windows.unixMode = 0;
  ZipItem dosFolder = ZipFolder("dos");
  dosFolder.system = 0;
  dosFolder.unixMode = 0;
  ZipItem locked = ZipFile("secret.obj", "v");
  locked.encrypted = true;
  ZipItem unholdable = ZipFile("\xC3\xA9t\xC3\xA9.obj", "v");  // "été": code page 932 has no "é"
  unholdable.utf8Mark = true;
  const std::string path = WriteZip(s, "a.zip",
                                    {ZipFile("plain/a.obj", "v 1 2 3\n"), marked, windows, ZipFolder("dir/"),
                                     dosFolder, ZipLink("link.obj", "/etc/passwd"), ZipSpecial("fifo", 0010000),
                                     ZipSpecial("dev", 0020000), ZipFile("../evil.obj", "x"),
                                     ZipFile("/abs.obj", "x"), locked, unholdable});
  ZipArchive zip(path);
  ASSERT_TRUE(zip.IsOpen());
  EXPECT_EQ(zip.Refusal(), "");
  struct Expected {
    const char* path;
    ZipEntryKind kind;
    const char* refusal;
    bool plainName;
  } const expected[] = {
      {"plain/a.obj", ZipEntryKind::kFile, nullptr, true},
      {"モデル.obj", ZipEntryKind::kFile, nullptr, true},
      {"モデル.obj", ZipEntryKind::kFile, nullptr, false},
      {"dir", ZipEntryKind::kFolder, nullptr, true},
      {"dos", ZipEntryKind::kFolder, nullptr, true},
      {"", ZipEntryKind::kLink, "link", true},
      {"", ZipEntryKind::kSpecial, "device, FIFO or socket", true},
      {"", ZipEntryKind::kSpecial, "device, FIFO or socket", true},
      {"", ZipEntryKind::kFile, "\"..\" in the path", true},
      {"", ZipEntryKind::kFile, "absolute path", true},
      {"", ZipEntryKind::kFile, "encrypted", true},
      {"", ZipEntryKind::kFile, "name cannot be held in code page 932", true},
  };
  ASSERT_EQ(zip.Entries().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ZipEntry& e = zip.Entries()[i];
    EXPECT_EQ(e.path, expected[i].path) << i;
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    EXPECT_STREQ(e.refusal ? e.refusal : "", expected[i].refusal ? expected[i].refusal : "") << i;
    EXPECT_EQ(e.plainName, expected[i].plainName) << i;
  }
  EXPECT_EQ(zip.Entries()[0].size, 8u);
  EXPECT_FALSE(zip.SafeForTools());
}

TEST(ZipArchive, WhatToolsMayBeGiven) {
  testsupport::Scratch s;
  ZipItem marked = ZipFile("\xE3\x83\xA2.obj", "v");
  marked.utf8Mark = true;
  ZipItem windows = ZipFile("\x83\x82.obj", "v");
  ZipItem locked = ZipFile("a.obj", "v");
  locked.encrypted = true;
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    bool safe;
  } const cases[] = {
      {"plain", {ZipFile("a.obj", "v"), ZipFolder("d/"), ZipFile("d/b.stl", "s", true)}, true},
      {"marked UTF-8", {marked}, true},
      {"empty archive", {}, true},
      {"unmarked code page 932", {windows}, false},
      {"a backslash", {ZipFile("d\\a.obj", "v")}, false},
      {"link", {ZipFile("a.obj", "v"), ZipLink("l", "a.obj")}, false},
      {"escaping", {ZipFile("../a.obj", "v")}, false},
      {"encrypted", {locked}, false},
  };
  for (const Case& c : cases) {
    ZipArchive zip(WriteZip(s, "t.zip", c.items));
    ASSERT_TRUE(zip.IsOpen()) << c.what;
    EXPECT_EQ(zip.SafeForTools(), c.safe) << c.what;
  }
}

TEST(ZipArchive, RefusedAsAWhole) {
  testsupport::Scratch s;
  // Two entries that declare almost 4 GiB each, in a file of a few hundred bytes.
  ZipItem huge = ZipFile("a.bin", "x");
  huge.declaredSize = 0xFFFFFFF0;
  ZipItem huge2 = huge;
  huge2.name = "b.bin";
  ZipArchive big(WriteZip(s, "big.zip", {huge, huge2}));
  ASSERT_TRUE(big.IsOpen());
  EXPECT_NE(big.Refusal().find("declares 8589934560 unpacked bytes"), std::string::npos) << big.Refusal();
  EXPECT_FALSE(big.SafeForTools());

  std::vector<ZipItem> many;
  for (int i = 0; i < 21; ++i) many.push_back(ZipFile("f" + std::to_string(i), ""));
  ZipArchive crowded(WriteZip(s, "many.zip", many), SmallLimits());
  EXPECT_EQ(crowded.Refusal(), "more than 20 entries (21)");
  EXPECT_TRUE(crowded.Entries().empty());
  many.pop_back();
  EXPECT_EQ(ZipArchive(WriteZip(s, "many.zip", many), SmallLimits()).Refusal(), "");
}

TEST(ZipArchive, UnreadableFiles) {
  testsupport::Scratch s;
  const std::string good = MakeZip({ZipFile("a.obj", "v 0 0 0\n")});
  struct Case {
    const char* what;
    std::string bytes;
  } const cases[] = {
      {"signature only", "PK\x03\x04"},
      {"no directory", good.substr(0, good.size() - 30)},
      {"garbage", std::string("PK\x03\x04") + std::string(200, '\xFF')},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    s.Write("bad.zip", c.bytes);
    EXPECT_FALSE(ZipArchive(s.Join("bad.zip")).IsOpen()) << c.what;
  }
  EXPECT_FALSE(ZipArchive(s.Join("missing.zip")).IsOpen());
  EXPECT_FALSE(ZipArchive(s.path()).IsOpen());  // a folder
}

TEST(ZipArchive, UnpacksStoredAndDeflatedAndNoticesDamage) {
  testsupport::Scratch s;
  const std::string text(100000, 'x');
  std::string archive = MakeZip({ZipFile("s.txt", "stored"), ZipFile("d.txt", text, true), ZipFile("c.txt", "crc!")});
  // Break the last entry's data: its check fails.
  archive[archive.find("crc!")] = 'C';
  s.Write("a.zip", archive);
  ZipArchive zip(s.Join("a.zip"));
  ASSERT_TRUE(zip.IsOpen());
  auto unpack = [&](size_t i, std::string& out) {
    return zip.Unpack(i, [&](const char* d, size_t n) {
      out.append(d, n);
      return true;
    });
  };
  std::string a, b, c;
  EXPECT_EQ(unpack(0, a), ZipArchive::UnpackResult::kDone);
  EXPECT_EQ(a, "stored");
  EXPECT_EQ(unpack(1, b), ZipArchive::UnpackResult::kDone);
  EXPECT_EQ(b, text);
  EXPECT_EQ(unpack(2, c), ZipArchive::UnpackResult::kBroken);
  std::string none;
  EXPECT_EQ(unpack(3, none), ZipArchive::UnpackResult::kBroken);
  // A sink that says stop stops.
  EXPECT_EQ(zip.Unpack(1, [](const char*, size_t) { return false; }), ZipArchive::UnpackResult::kStopped);
}

}  // namespace
