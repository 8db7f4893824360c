/*
 * Drives ExtractZipByShell against archives built on the fly in a scratch folder, then checks the
 * tree it leaves behind. WriteZip and MakeZip from the fixtures assemble each archive from ZipItem
 * values, and ListTree reads back what landed. CapturedErrors and DebugLines catch what extraction
 * reports. The cases cover ordinary unpacking, renaming names code page 932 cannot hold, entries
 * that must be skipped, size and count limits, damaged and repeated entries, and archives or
 * targets that are refused.
 */
#include "meshpage/archive/zip_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/meshpage/archive/archive_fixtures.h"
#include "tests/support/whole_file.h"

namespace {

using namespace archive_test;
namespace fs = std::filesystem;

// Lists the target relative to its root; as the expected values show, folders appear with a
// trailing slash.
std::vector<std::string> Tree(const std::string& root) { return ListTree(root, true); }

TEST(ExtractZipByShell, UnpacksFilesAndFolders) {
  testsupport::Scratch s;
  ZipItem marked = ZipFile("tex/\xE3\x83\xA2.png", "png");  // tex/モ.png
  marked.utf8Mark = true;
  const std::string archive = WriteZip(
      s, "a.zip", {ZipFolder("empty/"), ZipFile("m/a.obj", "v 1 2 3\n", true), marked, ZipFile("./b//c.stl", "solid")});
  // The parent "out" does not exist beforehand, so extraction has to create the whole path.
  const std::string target = s.Join("out/a.zip");
  ASSERT_TRUE(ExtractZipByShell(archive, target));
  const std::vector<std::string> expected = {"b/", "b/c.stl", "empty/", "m/", "m/a.obj", "tex/", "tex/\xE3\x83\xA2.png"};
  EXPECT_EQ(Tree(target), expected);
  EXPECT_EQ(s.Read("out/a.zip/m/a.obj"), "v 1 2 3\n");
  EXPECT_EQ(s.Read("out/a.zip/tex/\xE3\x83\xA2.png"), "png");
}

// Entries under names code page 932 can hold, each change said on the error
// stream with the name as stored; what is left out is said there too.
TEST(ExtractZipByShell, RenamedAndLeftOutEntriesAreSaid) {
  testsupport::Scratch s;
  const std::string modeles = "mod\xC3\xA8les", cafe = "caf\xC3\xA9", tex = "t\xC3\xA9x";  // modèles, café, téx
  std::vector<ZipItem> items = {ZipFolder(modeles + "/"), ZipFile(modeles + "/" + cafe + ".obj", "mtllib " + cafe + ".mtl\n"),
                                ZipFile(modeles + "/" + tex + ".png", "png"), ZipLink("l.obj", "/etc/passwd")};
  for (ZipItem& i : items) i.utf8Mark = true;
  const std::string archive = WriteZip(s, "a.zip", items);
  CapturedErrors errors(s);
  ASSERT_TRUE(ExtractZipByShell(archive, s.Join("out")));
  const std::string printed = errors.Text();
  // Each character the code page cannot hold becomes one underscore whatever its UTF-8 length:
  // modèles, eight bytes, becomes mod_les, seven. The link gets no file at all.
  const std::vector<std::string> expected = {"mod_les/", "mod_les/caf_.obj", "mod_les/t_x.png"};
  EXPECT_EQ(Tree(s.Join("out")), expected);
  EXPECT_EQ(s.Read("out/mod_les/caf_.obj"), "mtllib " + cafe + ".mtl\n");  // the content is as stored
  const std::string lines[] = {
      "meshpage: " + archive + ": \"" + modeles + "/\" unpacked as \"mod_les/\" (code page 932 cannot hold the name)\n",
      "meshpage: " + archive + ": \"" + modeles + "/" + cafe + ".obj\" unpacked as \"mod_les/caf_.obj\" (code page 932 cannot hold the name)\n",
      "meshpage: " + archive + ": \"" + modeles + "/" + tex + ".png\" unpacked as \"mod_les/t_x.png\" (code page 932 cannot hold the name)\n",
      "meshpage: " + archive + ": \"l.obj\" left out (link)\n",
  };
  // There is one line per renamed or skipped entry, in archive order, each giving the archive path
  // and the name as stored.
  EXPECT_EQ(printed, lines[0] + lines[1] + lines[2] + lines[3]);
}

TEST(ExtractZipByShell, HostileEntriesNeverLandOutsideAndAreNeverFollowed) {
  testsupport::Scratch s;
  s.Write("outside/victim.txt", "untouched");
  ZipItem locked = ZipFile("locked.obj", "x");
  locked.encrypted = true;
  // The classic: a link to the outside, then a file through it.
  const std::string archive = WriteZip(s, "evil.zip",
                                       {ZipLink("door", s.Join("outside")), ZipFile("door/victim.txt", "overwritten"),
                                        ZipFile("../../outside/victim.txt", "overwritten"),
                                        ZipFile(s.Join("outside/victim.txt"), "overwritten"),
                                        ZipFile("..\\..\\escaped.txt", "x"), ZipSpecial("fifo", 0010000),
                                        ZipSpecial("disk", 0060000), locked, ZipFile("good.obj", "v 0 0 0\n")});
  // Skipped entries are reported in the debug log rather than as failures, so the reason checks at
  // the end read from here.
  DebugLines log;
  const std::string target = s.Join("work/evil.zip");
  // Skipping entries does not make the extraction fail; good.obj still unpacks.
  ASSERT_TRUE(ExtractZipByShell(archive, target));
  // "door/victim.txt" is an ordinary file in an ordinary folder of the target.
  const std::vector<std::string> expected = {"door/", "door/victim.txt", "good.obj"};
  EXPECT_EQ(Tree(target), expected);
  EXPECT_EQ(s.Read("outside/victim.txt"), "untouched");
  // The backslash entry is neither in the tree nor beside or above the scratch folder, so
  // backslashes cannot carry ".." past the check.
  EXPECT_FALSE(fs::exists(s.Join("escaped.txt")));
  EXPECT_FALSE(fs::exists(s.path() + "/../escaped.txt"));
  // Each kind of skip must leave its own reason in the debug log.
  for (const char* reason : {"(link)", "(\"..\" in the path)", "(absolute path)", "(device, FIFO or socket)",
                             "(encrypted)"})
    EXPECT_TRUE(log.Has(std::string("entry left out ") + reason)) << reason;
}

TEST(ExtractZipByShell, BombsStopAndLeaveNothing) {
  testsupport::Scratch s;
  // The expected lines show these lowered limits as 1048576 unpacked bytes and 20 entries; they
  // hold until the scope ends.
  ScopedZipLimits limits(SmallLimits());
  // 2 << 20 is 2097152 bytes, twice the lowered byte limit.
  const std::string zeros(2 << 20, '\0');
  ZipItem liar = ZipFile("small.bin", zeros, true);
  liar.declaredSize = 10;  // says 10 bytes, holds 2 MiB
  ZipItem honest = ZipFile("big.bin", zeros, true);
  std::vector<ZipItem> many;
  // These 21 one-byte files are one over the entry limit while staying far under the byte limit.
  for (int i = 0; i < 21; ++i) many.push_back(ZipFile("f" + std::to_string(i), "x"));
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    const char* line;
  } const cases[] = {
      {"declares too much", {honest}, "declares 2097152 unpacked bytes, more than 1048576"},
      {"lies about its size", {ZipFile("first.txt", "x"), liar}, "unpacks to more than 1048576 bytes"},
      {"too many entries", many, "more than 20 entries (21)"},
  };
  for (const Case& c : cases) {
    DebugLines log;
    // Each case rewrites bomb.zip and reuses the same target, which works only because each
    // refused case leaves nothing there.
    const std::string archive = WriteZip(s, "bomb.zip", c.items);
    const std::string target = s.Join("out/bomb");
    EXPECT_FALSE(ExtractZipByShell(archive, target)) << c.what;
    // The liar follows an ordinary file, so this check also proves that partly written output is
    // removed.
    EXPECT_FALSE(fs::exists(target)) << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what;
  }
  // Within the limits the same zeros unpack.
  ScopedZipLimits roomy(ZipLimits{});
  // With the default limits, the 2 MiB entry refused above for declaring too much unpacks in full.
  EXPECT_TRUE(ExtractZipByShell(WriteZip(s, "ok.zip", {honest}), s.Join("out/ok")));
  EXPECT_EQ(fs::file_size(s.Join("out/ok/big.bin")), zeros.size());
}

TEST(ExtractZipByShell, DamagedAndRepeatedEntries) {
  testsupport::Scratch s;
  std::string bytes = MakeZip({ZipFile("a.obj", "first"), ZipFile("a.obj", "second"), ZipFile("bad.obj", "crc!"),
                               ZipFile("z.obj", "last")});
  // Changing the first byte of the stored content makes it disagree with its recorded checksum, so
  // the entry must read as damaged.
  bytes[bytes.find("crc!")] = 'C';
  s.Write("d.zip", bytes);
  DebugLines log;
  ASSERT_TRUE(ExtractZipByShell(s.Join("d.zip"), s.Join("out")));
  const std::vector<std::string> expected = {"a.obj", "z.obj"};
  // The second a.obj is dropped, and the damaged entry is skipped without stopping z.obj after it.
  EXPECT_EQ(Tree(s.Join("out")), expected);
  EXPECT_EQ(s.Read("out/a.obj"), "first");  // never written over
  EXPECT_TRUE(log.Has("damaged entry left out"));
}

TEST(ExtractZipByShell, RefusesWhatItCannotOwn) {
  testsupport::Scratch s;
  const std::string archive = WriteZip(s, "a.zip", {ZipFile("a.obj", "v")});
  s.Write("exists/old.txt", "old");
  EXPECT_FALSE(ExtractZipByShell(archive, s.Join("exists")));  // a folder someone else made
  // The refused target keeps exactly its old content.
  EXPECT_EQ(Tree(s.Join("exists")), std::vector<std::string>{"old.txt"});
  EXPECT_FALSE(ExtractZipByShell(s.Join("missing.zip"), s.Join("o1")));
  // A folder given as the archive is refused.
  EXPECT_FALSE(ExtractZipByShell(s.path(), s.Join("o2")));
  // A file holding only the local header signature is refused even though it starts like a zip.
  s.Write("not.zip", "PK\x03\x04 but nothing else");
  EXPECT_FALSE(ExtractZipByShell(s.Join("not.zip"), s.Join("o3")));
  // No refusal may leave its target folder behind.
  EXPECT_FALSE(fs::exists(s.Join("o1")) || fs::exists(s.Join("o2")) || fs::exists(s.Join("o3")));
}

}  // namespace
