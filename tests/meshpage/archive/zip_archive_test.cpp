/*
 * Builds small archives with the fixtures' WriteZip and MakeZip from ZipItem descriptions, opens
 * them with ZipArchive, and checks what comes back. The checks cover how entry names are made safe
 * or refused, how their bytes become UTF-8, and how names code page 932 cannot hold are renamed.
 * They also cover when a whole archive is refused, when tools may be given it, and how Unpack
 * reports success, damage and a sink that stops. Each table test runs every case and tags failures
 * with the case's name or index.
 */
#include "meshpage/archive/zip_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/meshpage/archive/archive_fixtures.h"

namespace {

using namespace archive_test;

// Each name either becomes a cleaned relative path with forward slashes, or is refused with a
// reason naming the rule it broke.
TEST(SafeEntryPath, Table) {
  struct Case {
    const char* name;
    // An expected path of "" means the case must be refused.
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
    // SafeEntryPath must report success exactly when the expected path is not empty.
    EXPECT_EQ(ok, *c.path != '\0') << c.name;
    EXPECT_EQ(path, c.path) << c.name;
    // An empty expected refusal is found at position 0 of any string, so accepted cases check only
    // the path; a null refusal reads as "".
    EXPECT_NE(std::string(refusal ? refusal : "").find(c.refusal), std::string::npos) << c.name;
  }
}

// The first field holds the stored bytes and the second the strict reading; the function must
// choose stored UTF-8, then a code page 932 reading, then the strict one.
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

// With default limits, an archive may unpack to 4 GiB or 100 times its own size, whichever is
// larger: 100 MiB allows 10000 MiB.
TEST(UnpackedSizeLimit, LargerOfTheTwo) {
  ZipLimits l;
  EXPECT_EQ(UnpackedSizeLimit(0, l), uint64_t{4} << 30);
  EXPECT_EQ(UnpackedSizeLimit(1000, l), uint64_t{4} << 30);
  EXPECT_EQ(UnpackedSizeLimit(uint64_t{100} << 20, l), uint64_t{10000} << 20);
  // 100 times UINT64_MAX / 10 does not fit in 64 bits, so the limit must saturate at UINT64_MAX
  // instead of wrapping to a small number.
  EXPECT_EQ(UnpackedSizeLimit(UINT64_MAX / 10, l), UINT64_MAX);  // no wrap-around
}

TEST(ZipArchive, EntriesKindsAndNames) {
  testsupport::Scratch s;
  // With the UTF-8 mark set, the name bytes are taken as UTF-8.
  ZipItem marked = ZipFile("\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.obj", "v");  // モデル.obj
  marked.utf8Mark = true;
  ZipItem windows = ZipFile("\x83\x82\x83\x66\x83\x8B.obj", "v");  // モデル.obj in code page 932
  // System 0 and no Unix mode make the entry look like one written on DOS or Windows, so no mark
  // says what its name bytes are.
  windows.system = 0;
  windows.unixMode = 0;
  ZipItem dosFolder = ZipFolder("dos");
  dosFolder.system = 0;
  dosFolder.unixMode = 0;
  ZipItem locked = ZipFile("secret.obj", "v");
  locked.encrypted = true;
  ZipItem unholdable = ZipFile("\xC3\xA9t\xC3\xA9.obj", "v");  // "été": code page 932 has no "é"
  unholdable.utf8Mark = true;
  // Entries come back in the order written here, so index i of Entries() matches item i.
  const std::string path = WriteZip(s, "a.zip",
                                    {ZipFile("plain/a.obj", "v 1 2 3\n"), marked, windows, ZipFolder("dir/"),
                                     dosFolder, ZipLink("link.obj", "/etc/passwd"), ZipSpecial("fifo", 0010000),
                                     ZipSpecial("dev", 0020000), ZipFile("../evil.obj", "x"),
                                     ZipFile("/abs.obj", "x"), locked, unholdable});
  // Opening must succeed with no refusal of the whole archive, even though most entries here are
  // refused one by one.
  ZipArchive zip(path);
  ASSERT_TRUE(zip.IsOpen());
  EXPECT_EQ(zip.Refusal(), "");
  struct Expected {
    const char* path;
    ZipEntryKind kind;
    const char* refusal;
    // False for the entry whose name was read from code page 932 rather than stored as UTF-8.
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
      {"_t_.obj", ZipEntryKind::kFile, nullptr, true},
  };
  ASSERT_EQ(zip.Entries().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ZipEntry& e = zip.Entries()[i];
    EXPECT_EQ(e.path, expected[i].path) << i;
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    // A refused entry keeps its kind but gets an empty path; a null refusal compares as "".
    EXPECT_STREQ(e.refusal ? e.refusal : "", expected[i].refusal ? expected[i].refusal : "") << i;
    EXPECT_EQ(e.plainName, expected[i].plainName) << i;
  }
  // Size is the unpacked byte count: "v 1 2 3\n" is 8 bytes.
  EXPECT_EQ(zip.Entries()[0].size, 8u);
  // The last entry, whose name lost both "é" characters to "_", is flagged as renamed.
  EXPECT_TRUE(zip.Entries().back().renamed);
  // Refused entries and an unmarked non-UTF-8 name make the archive one that must not be handed to
  // a tool.
  EXPECT_FALSE(zip.SafeForTools());
}

// Names code page 932 cannot hold are unpacked under names it can: each such
// character becomes "_", a name another entry has gets a number, and what
// lies in a renamed folder goes with it.
TEST(ZipArchive, NamesCodePage932CannotHoldGetOnesItCan) {
  testsupport::Scratch s;
  const std::string e = "\xC3\xA9", grave = "\xC3\xA8", mo = "\xE3\x83\xA2";  // é, è, モ
  const std::string modeles = "mod" + grave + "les";
  auto marked = [](const std::string& name) {
    ZipItem item = name.back() == '/' ? ZipFolder(name) : ZipFile(name, "v");
    item.utf8Mark = true;
    return item;
  };
  // The byte is neither UTF-8 nor a code page 932 lead byte, so the fallback reading applies and
  // that character is then replaced.
  ZipItem dos = ZipFile("\x82.obj", "v");  // no mark, no UTF-8, no code page 932: code page 437 "é"
  dos.system = 0;
  dos.unixMode = 0;
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    std::vector<std::string> paths;  // code page 932, one per entry
    std::vector<std::pair<std::string, std::string>> renamed;
  } const cases[] = {
      {"a file", {marked("caf" + e + ".obj")}, {"caf_.obj"}, {{"caf" + e + ".obj", "caf_.obj"}}},
      {"a folder and what is in it",
       {marked(modeles + "/"), marked(modeles + "/a.obj"), marked(modeles + "/t" + e + "x.png")},
       {"mod_les", "mod_les/a.obj", "mod_les/t_x.png"},
       {{modeles + "/", "mod_les/"}, {modeles + "/t" + e + "x.png", "mod_les/t_x.png"}}},
      {"a folder only named in paths", {marked(modeles + "/a.obj")}, {"mod_les/a.obj"}, {{modeles + "/", "mod_les/"}}},
      {"a held name later in the archive keeps it",
       {marked("caf" + e + ".obj"), ZipFile("caf_.obj", "v")},
       {"caf_.000.obj", "caf_.obj"},
       {{"caf" + e + ".obj", "caf_.000.obj"}}},
      {"two names that become one",
       {marked("caf" + e + ".obj"), marked("caf" + grave + ".obj")},
       {"caf_.obj", "caf_.000.obj"},
       {{"caf" + e + ".obj", "caf_.obj"}, {"caf" + grave + ".obj", "caf_.000.obj"}}},
      {"the same name twice", {marked("caf" + e + ".obj"), marked("caf" + e + ".obj")}, {"caf_.obj", "caf_.obj"},
       {{"caf" + e + ".obj", "caf_.obj"}}},
      {"a held folder stays", {marked(mo + "/caf" + e + ".obj")}, {"モ/caf_.obj"},
       {{mo + "/caf" + e + ".obj", "モ/caf_.obj"}}},
      {"a folder of a held name elsewhere",
       {ZipFile("mod_les/x.obj", "v"), marked(modeles + "/a.obj")},
       {"mod_les/x.obj", "mod_les.000/a.obj"},
       {{modeles + "/", "mod_les.000/"}}},
      {"a held name in a renamed folder after one that became it",
       {marked(modeles + "/" + e + ".obj"), marked(modeles + "/_.obj")},
       {"mod_les/_.obj", "mod_les/_.000.obj"},
       {{modeles + "/", "mod_les/"}, {modeles + "/" + e + ".obj", "mod_les/_.obj"}, {modeles + "/_.obj", "mod_les/_.000.obj"}}},
      {"a character beyond 16 bits is one", {marked("a\xF0\x9F\x98\x80.obj")}, {"a_.obj"},
       {{"a\xF0\x9F\x98\x80.obj", "a_.obj"}}},
      {"a name from a DOS archive", {dos}, {"_.obj"}, {{e + ".obj", "_.obj"}}},
  };
  // Every case must keep all its entries, none refused, and list each renamed name once with the
  // name it is unpacked under.
  for (const Case& c : cases) {
    ZipArchive zip(WriteZip(s, "t.zip", c.items));
    ASSERT_EQ(zip.Entries().size(), c.paths.size()) << c.what;
    for (size_t i = 0; i < c.paths.size(); ++i) {
      EXPECT_EQ(zip.Entries()[i].path, c.paths[i]) << c.what << " " << i;
      EXPECT_EQ(zip.Entries()[i].refusal, nullptr) << c.what << " " << i;
    }
    std::vector<std::pair<std::string, std::string>> renamed;
    // The rename list pairs the stored name with the new path; folders appear with a trailing
    // slash.
    for (const ZipRename& r : zip.Renamed()) renamed.emplace_back(r.shown, r.path);
    EXPECT_EQ(renamed, c.renamed) << c.what;
    EXPECT_FALSE(zip.SafeForTools()) << c.what;  // a tool would write the stored names
  }

  // 1001 names all become "_.obj": "_.obj", "_.000.obj" .. "_.999.obj"; the next has no name left.
  std::vector<ZipItem> items;
  // Code points from U+1F300 to U+1F6E9 are all below 0x40000, so the top bits are zero and 0xF0
  // alone is a valid 4-byte lead byte.
  for (char32_t c = 0x1F300; c < 0x1F300 + 1002; ++c) {
    std::string emoji = {char(0xF0), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    items.push_back(marked(emoji + ".obj"));
  }
  // Each distinct emoji maps to "_", so all 1002 names collide on "_.obj".
  ZipArchive crowded(WriteZip(s, "crowded.zip", items));
  ASSERT_EQ(crowded.Entries().size(), 1002u);
  EXPECT_EQ(crowded.Entries()[0].path, "_.obj");
  EXPECT_EQ(crowded.Entries()[1].path, "_.000.obj");
  EXPECT_EQ(crowded.Entries()[1000].path, "_.999.obj");
  // The base name plus the suffixes 000 to 999 give 1001 names, so index 1001 has none left and is
  // refused.
  EXPECT_EQ(crowded.Entries()[1001].path, "");
  EXPECT_STREQ(crowded.Entries()[1001].refusal, "no free name that code page 932 can hold");
}

// SafeForTools must be true only when every entry is a plain file or folder whose name a tool
// would write unchanged.
TEST(ZipArchive, WhatToolsMayBeGiven) {
  testsupport::Scratch s;
  ZipItem marked = ZipFile("\xE3\x83\xA2.obj", "v");
  marked.utf8Mark = true;
  // Unlike the DOS-style items elsewhere, this one keeps the fixture's default system and mode;
  // its unmarked code page 932 name alone makes it unsafe.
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

// Checks limits that refuse the archive as a whole before any entry is unpacked.
TEST(ZipArchive, RefusedAsAWhole) {
  testsupport::Scratch s;
  // Two entries that declare almost 4 GiB each, in a file of a few hundred bytes.
  ZipItem huge = ZipFile("a.bin", "x");
  // Two entries of 4294967280 declared bytes sum to 8589934560, above the 4 GiB that a small file
  // is allowed by default.
  huge.declaredSize = 0xFFFFFFF0;
  ZipItem huge2 = huge;
  huge2.name = "b.bin";
  ZipArchive big(WriteZip(s, "big.zip", {huge, huge2}));
  ASSERT_TRUE(big.IsOpen());
  EXPECT_NE(big.Refusal().find("declares 8589934560 unpacked bytes"), std::string::npos) << big.Refusal();
  EXPECT_FALSE(big.SafeForTools());

  std::vector<ZipItem> many;
  for (int i = 0; i < 21; ++i) many.push_back(ZipFile("f" + std::to_string(i), ""));
  // With SmallLimits' 20-entry cap, 21 entries refuse the archive and its entry list is left
  // empty.
  ZipArchive crowded(WriteZip(s, "many.zip", many), SmallLimits());
  EXPECT_EQ(crowded.Refusal(), "more than 20 entries (21)");
  EXPECT_TRUE(crowded.Entries().empty());
  // Exactly 20 entries stay within the cap, so the refusal is empty.
  many.pop_back();
  EXPECT_EQ(ZipArchive(WriteZip(s, "many.zip", many), SmallLimits()).Refusal(), "");
}

TEST(ZipArchive, UnreadableFiles) {
  testsupport::Scratch s;
  // A valid one-file archive whose bytes are cut short or replaced to make the damaged cases.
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
    // Truncated, empty or garbled data must leave the archive unopened rather than half-read.
    EXPECT_FALSE(ZipArchive(s.Join("bad.zip")).IsOpen()) << c.what;
  }
  EXPECT_FALSE(ZipArchive(s.Join("missing.zip")).IsOpen());
  // The scratch folder itself is passed as the path, and a folder must not open as an archive.
  EXPECT_FALSE(ZipArchive(s.path()).IsOpen());  // a folder
}

TEST(ZipArchive, UnpacksStoredAndDeflatedAndNoticesDamage) {
  testsupport::Scratch s;
  const std::string text(100000, 'x');
  // The last entry's contents are stored uncompressed, so its text appears literally in the bytes.
  std::string archive = MakeZip({ZipFile("s.txt", "stored"), ZipFile("d.txt", text, true), ZipFile("c.txt", "crc!")});
  // Break the last entry's data: its check fails.
  archive[archive.find("crc!")] = 'C';
  s.Write("a.zip", archive);
  ZipArchive zip(s.Join("a.zip"));
  ASSERT_TRUE(zip.IsOpen());
  // Collects what Unpack passes to the sink; returning true asks it to go on.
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
  // Index 3 is past the last entry and is reported as broken.
  EXPECT_EQ(unpack(3, none), ZipArchive::UnpackResult::kBroken);
  // A sink that says stop stops.
  EXPECT_EQ(zip.Unpack(1, [](const char*, size_t) { return false; }), ZipArchive::UnpackResult::kStopped);
}

}  // namespace
