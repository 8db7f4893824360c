#include "lib/files/file_lists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "lib/files/paths.h"
#include "platform/fs.h"
#include "tests/lib/files/files_test_util.h"

namespace {

using FileLists = FilesFixture;

// The names of a listing, relative to the scratch folder.
std::vector<std::string> Names(const TextList& list, const std::string& base) {
  std::vector<std::string> out;
  for (const Text& t : list) out.push_back(U(t).substr(base.size() + 1));
  return out;
}

TEST_F(FileLists, ListsSortedWithFoldersMarked) {
  scratch.Write("b.txt", "");
  scratch.Write("A.txt", "");
  scratch.Write("c/x", "");
  scratch.Write("_u", "");
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(ListFiles(Dir(), true), scratch.path()), (V{"_u", "A.txt", "b.txt", "c/", "docs/", "tmp/"}));
  EXPECT_EQ(Names(ListFiles(Dir() + TX("/"), false), scratch.path()),
            (V{"./", "../", "_u", "A.txt", "b.txt", "c/", "docs/", "tmp/"}));
  // A file: its folder is listed.
  EXPECT_EQ(ListFiles(Path("b.txt"), true).size(), 6u);
  EXPECT_TRUE(ListFiles(Path("none/x"), true).empty());
  EXPECT_EQ(Names(ListSubfolders(Dir()), scratch.path()), (V{"c/", "docs/", "tmp/"}));
  EXPECT_EQ(Names(FindFiles(Dir(), TX("*.TXT")), scratch.path()), (V{"A.txt", "b.txt"}));
}

TEST_F(FileLists, LinksAreNotEntered) {
  scratch.Write("real/inner/f", "");
  ASSERT_EQ(symlink(scratch.Join("real").c_str(), scratch.Join("real/inner/loop").c_str()), 0);
  TextList subs = ListSubfolders(Path("real/inner"));
  EXPECT_TRUE(subs.empty());
  EXPECT_EQ(ListFiles(Path("real/inner"), true).size(), 2u);  // f and the link, as files
#if !TW_NARROW
  using V = std::vector<std::string>;
  scratch.Write("a/b/c/f", "");
  EXPECT_EQ(Names(ListSubfoldersAll(Path("a")), scratch.path()), (V{"a/b/", "a/b/c/"}));
  EXPECT_EQ(ListSubfoldersAll(Path("real")).size(), 1u);
#endif
}

TEST_F(FileLists, NamesTheTextCannotHoldAreLoggedAndSkipped) {
  // "\xff" is not UTF-8; "Ω€" is not in code page 932. A backslash is an
  // ordinary character of a name here: the UTF-16 text holds it as U+F05C
  // (which gives it back to the OS), code page 932 text cannot; U+F05C
  // itself in a name cannot be held by either.
  scratch.Write("ok.txt", "");
  scratch.Write("bad\xff", "");
  scratch.Write(S8(u8"Ωx€"), "");
  scratch.Write("back\\slash", "");
  scratch.Write(S8(u8"held\uF05C"), "");
  TextList files = ListFiles(Dir(), true);
  std::vector<std::string> names = Names(files, scratch.path());
#if TW_NARROW
  EXPECT_EQ(names, (std::vector<std::string>{"docs/", "ok.txt", "tmp/"}));
  EXPECT_EQ(log.lines.size(), 4u);
#else
  EXPECT_EQ(names, (std::vector<std::string>{S8(u8"back\uF05Cslash"), "docs/", "ok.txt", "tmp/", S8(u8"Ωx€")}));
  EXPECT_EQ(plat::OsPath(files[0]), scratch.Join("back\\slash"));
  EXPECT_EQ(log.lines.size(), 2u);
#endif
  for (const Text& l : log.lines) EXPECT_EQ(l.substr(0, 19), TX("Can't convert name "));
  // The line shows what the name looks like: bytes that are not UTF-8 and
  // characters the text cannot hold become a stand-in.
  TextList shown = log.lines;
  std::sort(shown.begin(), shown.end());
#if TW_NARROW
  EXPECT_EQ(shown, (TextList{TX("Can't convert name back\\slash"), TX("Can't convert name bad_"),
                             TX("Can't convert name held_"), TX("Can't convert name Ωx_")}));
#else
  EXPECT_EQ(shown, (TextList{u"Can't convert name bad\uFFFD", u"Can't convert name held\uF05C"}));
#endif
}

TEST(MatchPattern, Table) {
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a.txt", "*.txt", true},      {"d/A.TXT", "*.txt", true},     {"a.txt", "", true},
      {"README", "*", true},         {"README", "*.*", false},       {"a.b", "*.*", true},
      {"dbgdump.txt", "dbg*", true}, {"xdbg.txt", "dbg*", false},    {"axxbyyc", "a*b*c", true},
      {"acb", "a*b*c", false},       {"abc", "abc", true},           {"abcabc", "abc", true},
      {"a?c", "a?c", true},          {"abc", "a?c", false},          {"x/y.htm", "*.htm*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.pattern);
    EXPECT_EQ(MatchPattern(T(c.name), T(c.pattern)), c.match);
  }
  EXPECT_EQ(SelectFiles({TX("a/b.txt"), TX("a/c/"), TX(""), TX("a/d.htm")}, TX("*")),
            (TextList{TX("a/b.txt"), TX(""), TX("a/d.htm")}));
  EXPECT_EQ(CollectSubfolders({TX("a/b.txt"), TX("a/c/"), TX("a\\d\\")}), (TextList{TX("a/c/"), TX("a\\d\\")}));
}

// A trail byte must not match a piece: ソ is 0x83 0x5C, so "\\" must not be found in it.
TEST(MatchPattern, DoubleByteCharactersStayWhole) {
  EXPECT_TRUE(MatchPattern(TX("d/ソ.txt"), TX("*.txt")));
  EXPECT_TRUE(MatchPattern(TX("d/表ソ"), TX("表*")));
  EXPECT_FALSE(MatchPattern(TX("d/ソ"), TX("*\\")));
  EXPECT_EQ(CollectSubfolders({TX("d/ソ"), TX("d/表/")}), (TextList{TX("d/表/")}));
}

#if !TW_NARROW
TEST(Affixes, SplitAndFilter) {
  TextList list = {TX("d/img"), TX("d/IMG_1.JPG"), TX("d/img2.png"), TX("d/x.jpg"), TX("d/imgx.txt")};
  TextListPair pair = SplitByAffixes(list, TX("img"), TX(".jpg"));
  EXPECT_EQ(pair[0], (TextList{TX("d/IMG_1.JPG")}));
  EXPECT_EQ(pair[1].size(), 4u);
  // A name no longer than the prefix never matches.
  EXPECT_EQ(FilterByAffixes(list, TX("img"), TX("")),
            (TextList{TX("d/IMG_1.JPG"), TX("d/img2.png"), TX("d/imgx.txt")}));
  EXPECT_EQ(FilterOutByAffixes(list, TX("img"), TX("")), (TextList{TX("d/img"), TX("d/x.jpg")}));
  EXPECT_EQ(FilterByAffixes(list, TX(""), TX("")), list);
  TextListPair images = SplitImageFiles(list, TX("img"));
  EXPECT_EQ(images[0], (TextList{TX("d/img2.png")}));
  EXPECT_EQ(FirstOfPair({list}), TextList());
  EXPECT_EQ(SecondOfPair(images).size(), 4u);
}
#endif

}  // namespace
