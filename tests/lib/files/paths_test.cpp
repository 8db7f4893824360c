/*
 * Checks the path helpers in lib/files/paths.h, mostly through tables of cases. The helpers split
 * a path into folder, name, title and extension, swap or drop extensions, add, drop and normalize
 * separators, and find a program on PATH. Every case goes in as UTF-8 through T and comes back
 * through U, and SCOPED_TRACE names the row that failed. One test checks that a double-byte
 * character whose second byte is a backslash is never split there. The tests inside the TW_NARROW
 * guards build only in the wide build.
 */
#include "lib/files/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/lib/files/files_test_util.h"
#include "tests/support/env_var.h"
#include "tests/support/in_folder.h"

namespace {

// One row of TakesPathsApart: an input path and what GetFolder, GetFileName, GetFileTitle and
// GetExt should each return for it.
struct PathCase {
  const char* path;
  const char* folder;
  const char* name;
  const char* title;
  const char* ext;
};

TEST(Paths, TakesPathsApart) {
  // The rows pin several edge cases. A path with no folder part, even the empty one, reports "/"
  // as its folder. Only the text after the last dot is the extension, so a.tar.gz gives title
  // a.tar. A name that is a single space, or that holds a "?", keeps its name but gets an empty
  // title and extension.
  const PathCase cases[] = {
      {"a/b/c.txt", "a/b", "c.txt", "c", "txt"},
      {"a\\b\\c.txt", "a\\b", "c.txt", "c", "txt"},
      // A backslash anywhere wins over a later slash.
      {"a/b\\c/d", "a/b", "c/d", "c/d", ""},
      {"file.txt", "/", "file.txt", "file", "txt"},
      {"/a.txt", "/", "a.txt", "a", "txt"},
      {"a.tar.gz", "/", "a.tar.gz", "a.tar", "gz"},
      {"dir/", "dir", "", "", ""},
      {"dir/README", "dir", "README", "README", ""},
      {"dir/ ", "dir", " ", "", ""},
      {"dir/a?.txt", "dir", "a?.txt", "", ""},
      {"", "/", "", "", ""},
  };
  // All four getters are checked on every row, so one wrong split shows up as up to four failures
  // under the same trace.
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(U(GetFolder(T(c.path))), c.folder);
    EXPECT_EQ(U(GetFileName(T(c.path))), c.name);
    EXPECT_EQ(U(GetFileTitle(T(c.path))), c.title);
    EXPECT_EQ(U(GetExt(T(c.path))), c.ext);
  }
  // GetExtLower returns the extension lowercased, so "A.TXT" gives "txt".
  EXPECT_EQ(GetExtLower(TX("d/A.TXT")), TX("txt"));
}

TEST(Paths, ChangesExtensions) {
  // The new extension may come with or without its leading dot. An empty one drops the extension
  // together with its dot.
  const struct {
    const char* path;
    const char* ext;
    const char* want;
  } cases[] = {
      {"d/a.txt", "htm", "d/a.htm"},
      {"d/a.txt", ".htm", "d/a.htm"},
      {"d/a.txt", "", "d/a"},
      {"d\\a.txt", "htm", "d/a.htm"},  // built paths use "/"
      {"/a.txt", "htm", "/a.htm"},
      // A bare name gets no separator in front (that would name the root folder).
      {"a.txt", "htm", "a.htm"},
      {"a.txt", "", "a"},
      {"a", "obj", "a.obj"},
  };
  // A backslash-separated input comes back rebuilt with "/". A bare name is returned with no
  // folder in front of it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.ext);
    EXPECT_EQ(U(ChangeExt(T(c.path), T(c.ext))), c.want);
  }
  // RemoveExt keeps the folder part and cuts only the final extension.
  EXPECT_EQ(RemoveExt(TX("a.txt")), TX("a"));
  EXPECT_EQ(RemoveExt(TX("x/y/a.txt")), TX("x/y/a"));
}

TEST(Paths, AddsAndRemovesSeparators) {
  // AddSeparator appends "/" unless another character is passed. It leaves a path that already
  // ends in either separator alone, and it leaves empty text empty rather than turning it into the
  // root.
  EXPECT_EQ(AddSeparator(TX("a")), TX("a/"));
  EXPECT_EQ(AddSeparator(TX("a"), '\\'), TX("a\\"));
  EXPECT_EQ(AddSeparator(TX("a\\")), TX("a\\"));
  EXPECT_EQ(AddSeparator(TX("a/")), TX("a/"));
  EXPECT_EQ(AddSeparator(TX("")), TX(""));
  // RemoveSeparator drops just one trailing separator, so "a//" becomes "a/", not "a".
  EXPECT_EQ(RemoveSeparator(TX("a//")), TX("a/"));
  EXPECT_EQ(RemoveSeparator(TX("a\\")), TX("a"));
  EXPECT_EQ(RemoveSeparator(TX("a")), TX("a"));
  EXPECT_TRUE(EndsWithSeparator(TX("a\\")));
  EXPECT_FALSE(EndsWithSeparator(TX("")));
  // Only two leading backslashes count as a network prefix; two slashes do not.
  EXPECT_TRUE(HasUncPrefix(TX("\\\\server\\share")));
  EXPECT_FALSE(HasUncPrefix(TX("//server/share")));
  EXPECT_TRUE(StartsWithSeparator(TX("/a")));
  EXPECT_TRUE(StartsWithSeparator(TX("\\a")));
  EXPECT_FALSE(StartsWithSeparator(TX("")));
  EXPECT_FALSE(StartsWithSeparator(TX("a/")));
#if !TW_NARROW
  // RemoveLeadingSeparator is checked only in the wide build. It strips a leading backslash and
  // leaves a path without one unchanged.
  EXPECT_EQ(RemoveLeadingSeparator(TX("\\a")), TX("a"));
  EXPECT_EQ(RemoveLeadingSeparator(TX("a")), TX("a"));
#endif
}

TEST(Paths, NormalizesSeparators) {
  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"C:/a//b/", "C:/a/b"},
      {"a\\b/c\\", "a/b/c"},
      {"/usr/local/", "/usr/local"},
      // The root is a root part and stays.
      {"/", "/"},
      {"\\", "/"},
      // Only two backslashes make a network path; two slashes are one root.
      {"\\\\server\\share\\x\\", "//server/share/x"},
      {"//server/share", "/server/share"},
      {"a//b", "a/b"},
      {"", ""},
      // A quoted part stays whole.
      {"\"a/b\"/c", "\"a/b\"/c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(U(NormalizeSeparators(T(c.path))), c.want);
  }
  // The second argument picks the separator written out, here turning "/" into "\".
  EXPECT_EQ(NormalizeSeparators(TX("a/b"), '\\'), TX("a\\b"));
}

// In code page 932 the second byte of 表 and ソ is 0x5C, the backslash.
TEST(Paths, DoubleByteTrailIsNotASeparator) {
  // If the trail byte were read as a separator, "a/表" would split inside the character. Instead
  // its name comes back whole.
  EXPECT_EQ(GetFolder(TX("a/表")), TX("a"));
  EXPECT_EQ(GetFileName(TX("a/表")), TX("表"));
  EXPECT_EQ(GetFileName(TX("ソ表.txt")), TX("ソ表.txt"));
  // A lone double-byte name is a bare name, so its folder is "/" as for any other bare name.
  EXPECT_EQ(GetFolder(TX("表")), TX("/"));
  EXPECT_EQ(AddSeparator(TX("表")), TX("表/"));
  EXPECT_EQ(RemoveSeparator(TX("ソ")), TX("ソ"));
  EXPECT_FALSE(EndsWithSeparator(TX("a/表")));
  // Real backslashes between the characters are still normalized, while the trail bytes inside
  // them are left alone.
  EXPECT_EQ(NormalizeSeparators(TX("表\\ソ/b\\")), TX("表/ソ/b"));
  EXPECT_EQ(ChangeExt(TX("表.txt"), TX("htm")), TX("表.htm"));
  EXPECT_EQ(GetFileTitle(TX("d\\ソ表.tar.gz")), TX("ソ表.tar"));
}

#if !TW_NARROW
TEST(Paths, StringClassFormsWithoutSeparator) {
  // For a path with no separator, the Cs forms return a fixed pattern of question marks instead of
  // the name. Once the path has a folder part, they give the same results as the plain forms.
  EXPECT_EQ(GetFileNameCs(TX("file.txt")), TX("????????.???"));
  EXPECT_EQ(GetFileTitleCs(TX("file.txt")), TX("????????"));
  EXPECT_EQ(GetExtCs(TX("file.txt")), TX("????????.???"));
  EXPECT_EQ(GetFileNameCs(TX("d/file.txt")), TX("file.txt"));
  EXPECT_EQ(GetExtCs(TX("d/file.txt")), TX("txt"));
  EXPECT_EQ(GetFileTitleCs(TX("d/file.txt")), TX("file"));
  EXPECT_EQ(GetExtCs(TX("d/")), TX(""));
}
#endif

TEST(Paths, SystemPaths) {
  // GetLongPath returns a relative path unchanged. GetModulePath is absolute, so its first
  // character is "/".
  EXPECT_EQ(GetLongPath(TX("a/b")), TX("a/b"));
  EXPECT_FALSE(GetCurrentFolder().empty());
  EXPECT_EQ(GetModulePath().substr(0, 1), TX("/"));
  {
    // EnvVar sets the variable only for its scope. After the block, GetEnv reads it as empty text.
    testsupport::EnvVar var("TW_FILES_TEST_VAR", "x\\y");
    EXPECT_EQ(GetEnv(TX("TW_FILES_TEST_VAR")), TX("x\\y"));
  }
  EXPECT_EQ(GetEnv(TX("TW_FILES_TEST_VAR")), TX(""));
}

TEST(Paths, FindOnPathLooksOnlyOnPath) {
  testsupport::Scratch scratch;
  // The scripts are made executable, so they qualify as programs. Only their location then decides
  // whether FindOnPath finds them.
  scratch.Write("bin/tool", "#!/bin/sh\n");
  ASSERT_EQ(chmod(scratch.Join("bin/tool").c_str(), 0755), 0);
  scratch.Write("here/tool2", "#!/bin/sh\n");
  ASSERT_EQ(chmod(scratch.Join("here/tool2").c_str(), 0755), 0);
  // Moving into the folder that holds tool2 means any search of the current folder would find it.
  testsupport::InFolder cwd(scratch.Join("here"));
  // An empty PATH entry would be the current folder: it is not searched.
  testsupport::EnvVar path("PATH", (":.:" + scratch.Join("bin")).c_str());
  // With PATH set to ":.:<bin>", only the bin entry yields a result. Neither the empty entry nor
  // "." finds tool2, and a name with a folder part such as "./tool2" is not resolved either.
  EXPECT_EQ(U(FindOnPath(TX("tool"))), scratch.Join("bin/tool"));
  EXPECT_EQ(FindOnPath(TX("tool2")), TX(""));
  EXPECT_EQ(FindOnPath(TX("./tool2")), TX(""));
}

}  // namespace
