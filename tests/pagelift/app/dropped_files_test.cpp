#include "pagelift/app/dropped_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"

namespace {

using namespace std::string_literals;

// The paths as the OS names them.
std::vector<std::string> Utf8(const TextList& list) {
  std::vector<std::string> out;
  for (const Text& t : list) out.push_back(plat::OsPath(t));
  return out;
}

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// What file managers put into a drop, and the paths pagelift takes from it.
TEST(DroppedFiles, DropTextsGiveTheirLocalPaths) {
  struct Case {
    std::string dropped;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"file:///home/kim/a.png\r\nfile:///home/kim/b.txt\r\n", {"/home/kim/a.png", "/home/kim/b.txt"}},
      // No line end after the last, LF alone, blank lines.
      {"file:///a\n\nfile:///b", {"/a", "/b"}},
      {"file:///a\r\n\r\n", {"/a"}},
      // Escapes: blanks, UTF-8 names, a literal percent sign, lower-case hex.
      {"file:///tmp/photo%201.png", {"/tmp/photo 1.png"}},
      {"file:///tmp/%E5%86%99%E7%9C%9F.jpg", {U8(u8"/tmp/写真.jpg")}},
      {"file:///tmp/100%25%20done", {"/tmp/100% done"}},
      {"file:///tmp/%e3%81%82", {U8(u8"/tmp/あ")}},
      // A '%' without two hex digits stays.
      {"file:///tmp/50%.txt", {"/tmp/50%.txt"}},
      {"file:///tmp/a%2", {"/tmp/a%2"}},
      // Host forms of this machine; the scheme in any case.
      {"file://localhost/srv/x", {"/srv/x"}},
      {"FILE://LocalHost/srv/x", {"/srv/x"}},
      {"file:/srv/x", {"/srv/x"}},
      // Plain paths, as some programs drop them, taken as they stand.
      {"/home/kim/plain name.txt\n/home/kim/%41", {"/home/kim/plain name.txt", "/home/kim/%41"}},
      // A backslash is part of a name here, never a separator.
      {"file:///tmp/a%5Cb\n/tmp/..\\x", {"/tmp/a\\b", "/tmp/..\\x"}},
      // Left out: comments, other machines, other schemes, relative text,
      // names that are not UTF-8, names with a NUL.
      {"# a comment\r\nfile:///kept", {"/kept"}},
      {"file://otherhost/srv/x\r\nfile://localhost.evil/x\r\nfile:///kept", {"/kept"}},
      {"https://example.org/a.png\r\nsmb://server/share/a\r\nrelative/path.txt", {}},
      {"file://", {}},
      {"file:relative", {}},
      {"file:///tmp/%FF%FE.bin", {}},
      {"file:///tmp/a%00b", {}},
      {"/pla\0\0in/path\nfile:///kept"s, {"/kept"}},  // a NUL in a plain path
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(GetDroppedFiles(c.dropped)), c.paths) << c.dropped;
  // "..\\x" is one name in its folder.
  EXPECT_EQ(plat::OsPath(GetFolder(GetDroppedFiles("/tmp/..\\x")[0])), "/tmp");
}

}  // namespace
