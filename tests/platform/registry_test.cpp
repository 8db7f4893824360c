/*
 * Exercises the file-backed registry in plat: where its file lives, how typed values, keys and
 * names are stored, matched without regard to case and read back, and what each call returns for
 * missing, malformed or oversized input. Each test gets a fresh fixture, so its Scratch folder
 * starts empty and, as FileLocation checks, holds the registry file by default. Every call goes
 * through that file, so a test may write the file by hand and then query it, or check its mode,
 * inode or bytes after a call.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/env_var.h"
#include "tests/support/linked_file.h"
#include "tests/support/scratch.h"

namespace {

using plat::RegStatus;
using plat::RegValue;

class Registry : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  // Used to tell whether a call rewrote the file: the inode changes when the file is replaced, and
  // the mode shows its permissions. The struct starts zeroed.
  struct stat Stat() {
    struct stat st {};
    stat(plat::RegistryFilePath().c_str(), &st);
    return st;
  }
};

TEST_F(Registry, FileLocation) {
  EXPECT_EQ(plat::RegistryFilePath(), scratch.Join("registry.reg"));
  // With the override variable cleared, the path is built from XDG_CONFIG_HOME, else from HOME.
  testsupport::EnvVar file("TARNWELL_REGISTRY_FILE", nullptr);
  testsupport::EnvVar xdg("XDG_CONFIG_HOME", "/cfg");
  testsupport::EnvVar home("HOME", "/home/someone");
  // "/cfg" gains "/Tarnwell/registry.reg"; without XDG_CONFIG_HOME the folder becomes HOME plus
  // "/.config".
  EXPECT_EQ(plat::RegistryFilePath(), "/cfg/Tarnwell/registry.reg");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(plat::RegistryFilePath(), "/home/someone/.config/Tarnwell/registry.reg");
  // A relative config folder is not taken.
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  EXPECT_EQ(plat::RegistryFilePath(), "/home/someone/.config/Tarnwell/registry.reg");
  unsetenv("XDG_CONFIG_HOME");
  // Without HOME, the home folder of the password entry.
  setenv("HOME", "", 1);
  // An empty HOME counts as unset, so the home folder comes from the password entry of the
  // effective user.
  const passwd* own = getpwuid(geteuid());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(plat::RegistryFilePath(), std::string(own->pw_dir) + "/.config/Tarnwell/registry.reg");
}

TEST_F(Registry, TypedValuesRoundTripWithoutRegardToCase) {
  // The cases cover the empty name (the key's default value), quotes, backslashes, control
  // characters and non-ASCII text in data and names, the largest dword, a qword past 32 bits,
  // empty binary data and a multi-string holding an empty entry.
  const std::pair<const char*, RegValue> values[] = {
      {"", RegValue::String("default")},
      {"Text", RegValue::String("a \"q\" \\ b\r\n\t\x01 日本")},
      {"Count", RegValue::Dword(0xFFFFFFFFu)},
      {"Big", RegValue::Qword((uint64_t{1} << 32) + 5)},
      {"Raw", RegValue::Binary({0, 1, 0xFF})},
      {"Empty", RegValue::Binary({})},
      {"List", RegValue::MultiString({"one", "", "t\"wo"})},
      {"名前 は", RegValue::String("")},
  };
  for (const auto& v : values) ASSERT_EQ(plat::RegSetValue("Software\\Tarnwell", v.first, v.second), RegStatus::kOk);
  for (const auto& v : values) {
    RegValue got;
    // Reads back with another case and a trailing separator on the key, which must still name the
    // same key.
    ASSERT_EQ(plat::RegQueryValue("SOFTWARE\\tarnwell\\", v.first, got), RegStatus::kOk) << v.first;
    EXPECT_EQ(got, v.second) << v.first;
  }
  RegValue got;
  // Value names also match without regard to case.
  ASSERT_EQ(plat::RegQueryValue("software\\TARNWELL", "COUNT", got), RegStatus::kOk);
  EXPECT_EQ(got.number, 0xFFFFFFFFu);
  std::vector<std::string> names;
  ASSERT_EQ(plat::RegEnumValues("Software\\Tarnwell", names), RegStatus::kOk);
  // Enumeration gives one name per value, in the order they were first set, with the spelling they
  // were set with.
  EXPECT_EQ(names.size(), std::size(values));
  EXPECT_EQ(names[1], "Text");
  // Overwriting with another case keeps one value.
  ASSERT_EQ(plat::RegSetValue("software\\tarnwell", "text", RegValue::Dword(3)), RegStatus::kOk);
  ASSERT_EQ(plat::RegEnumValues("Software\\Tarnwell", names), RegStatus::kOk);
  // After the overwrite, which also changes the type, the count stays at eight.
  EXPECT_EQ(names.size(), std::size(values));
  // The file is created readable and writable by its owner only.
  EXPECT_EQ(Stat().st_mode & 0777, 0600u);
}

TEST_F(Registry, MissingKeysAndValues) {
  RegValue v;
  // With no file at all, the key is reported missing, not the file as broken.
  EXPECT_EQ(plat::RegQueryValue("Software\\X", "a", v), RegStatus::kNoKey);  // no file at all
  EXPECT_EQ(plat::RegKeyExists("Software"), RegStatus::kNoKey);
  // The empty path names the root, which exists even without a file.
  EXPECT_EQ(plat::RegKeyExists(""), RegStatus::kOk);
  // Setting a value creates every missing level, so Software\X exists below (in any case) but
  // holds no value a.
  ASSERT_EQ(plat::RegSetValue("Software\\X\\Y", "a", RegValue::Dword(1)), RegStatus::kOk);
  EXPECT_EQ(plat::RegQueryValue("Software\\X\\Y", "b", v), RegStatus::kNoValue);
  EXPECT_EQ(plat::RegQueryValue("Software\\X", "a", v), RegStatus::kNoValue);
  EXPECT_EQ(plat::RegKeyExists("software\\x"), RegStatus::kOk);
  // An empty level in the middle, a leading separator or a control character in a name is refused;
  // the empty path can be queried as the root but not written to.
  EXPECT_EQ(plat::RegQueryValue("Software\\\\X", "a", v), RegStatus::kBadName);
  EXPECT_EQ(plat::RegQueryValue("\\Software", "a", v), RegStatus::kBadName);
  EXPECT_EQ(plat::RegSetValue("Soft\nware", "a", RegValue::Dword(1)), RegStatus::kBadName);
  EXPECT_EQ(plat::RegSetValue("", "a", RegValue::Dword(1)), RegStatus::kBadName);
}

TEST_F(Registry, KeysEnumerateDeleteAndCreate) {
  ASSERT_EQ(plat::RegSetValue("Software\\A\\B", "v", RegValue::Dword(1)), RegStatus::kOk);
  // Creates an empty key; listing returns subkeys in creation order under their stored spelling.
  ASSERT_EQ(plat::RegCreateKey("Software\\A\\C"), RegStatus::kOk);
  std::vector<std::string> names;
  ASSERT_EQ(plat::RegEnumKeys("software\\a", names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C"}));
  ASSERT_EQ(plat::RegEnumKeys("", names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"Software"}));
  // A failed enumeration leaves the output vector empty, not holding the previous list.
  EXPECT_EQ(plat::RegEnumKeys("Software\\None", names), RegStatus::kNoKey);
  EXPECT_TRUE(names.empty());

  // RegDeleteKey takes the parent path and a subkey name, matched without regard to case; a key
  // with subkeys is not deleted, and a second delete finds nothing.
  EXPECT_EQ(plat::RegDeleteKey("Software", "A"), RegStatus::kHasSubkeys);
  EXPECT_EQ(plat::RegDeleteKey("Software\\A", "b"), RegStatus::kOk);
  EXPECT_EQ(plat::RegDeleteKey("Software\\A", "b"), RegStatus::kNoKey);
  // Deleting a value that does not exist reports kNoValue, though its key exists.
  EXPECT_EQ(plat::RegDeleteValue("Software\\A\\C", "v"), RegStatus::kNoValue);
  ASSERT_EQ(plat::RegEnumKeys("Software\\A", names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"C"}));
}

// Trailing separators never make a second key: a path is the same key when
// stored, written to the file and read back.
TEST_F(Registry, TrailingSeparatorsNameTheSameKey) {
  ASSERT_EQ(plat::RegSetValue("A", "v", RegValue::String("plain")), RegStatus::kOk);
  // Trailing separators, however many, name key A itself, so this set overwrites the first.
  ASSERT_EQ(plat::RegSetValue("A\\\\", "v", RegValue::String("trailing")), RegStatus::kOk);
  ASSERT_EQ(plat::RegSetValue("Software\\B\\\\\\", "w", RegValue::Dword(2)), RegStatus::kOk);
  ASSERT_EQ(plat::RegSetValue("C", "unrelated", RegValue::Dword(1)), RegStatus::kOk);
  for (const char* key : {"A", "A\\", "A\\\\"}) {
    RegValue v;
    ASSERT_EQ(plat::RegQueryValue(key, "v", v), RegStatus::kOk) << key;
    EXPECT_EQ(v.text, "trailing") << key;
  }
  std::vector<std::string> names;
  ASSERT_EQ(plat::RegEnumKeys("", names), RegStatus::kOk);
  // Root keys come in creation order, so C is last.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Software", "C"}));
  ASSERT_EQ(plat::RegEnumKeys("Software", names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"B"}));
  // No key header in the written file ends with a separator before its closing bracket.
  EXPECT_EQ(scratch.Read("registry.reg").find("\\]"), std::string::npos);
  // A subkey name given to RegDeleteKey may also carry trailing separators.
  EXPECT_EQ(plat::RegDeleteKey("", "A\\\\"), RegStatus::kOk);
  EXPECT_EQ(plat::RegKeyExists("A"), RegStatus::kNoKey);
}

TEST_F(Registry, UnchangedValueIsNotWritten) {
  ASSERT_EQ(plat::RegSetValue("K", "v", RegValue::String("x")), RegStatus::kOk);
  struct stat before = Stat();
  // The same data under another case of key and value name, and creating a key that exists, leave
  // the file as it was: same inode.
  ASSERT_EQ(plat::RegSetValue("k", "V", RegValue::String("x")), RegStatus::kOk);
  ASSERT_EQ(plat::RegCreateKey("K"), RegStatus::kOk);
  EXPECT_EQ(Stat().st_ino, before.st_ino);
  ASSERT_EQ(plat::RegSetValue("K", "v", RegValue::String("y")), RegStatus::kOk);
  // A real change gives the path a new inode, so the file is replaced rather than edited in place.
  EXPECT_NE(Stat().st_ino, before.st_ino);
}

// A registry file kept as a link stays a link: the file at the end of the
// links gets the value and keeps its mode; a dangling link's file is made.
TEST_F(Registry, WritesThroughLinks) {
  // Each shape from testsupport::kLinkShapes puts the registry file behind links, with an existing
  // or a dangling target; the override variable points at the link.
  for (const testsupport::LinkShape& shape : testsupport::kLinkShapes) {
    SCOPED_TRACE(shape.name);
    const testsupport::LinkedFile f = testsupport::MakeLinkedFile(scratch, shape, "registry.reg", "[K]\n\"v\"=dword:1\n");
    testsupport::EnvVar file("TARNWELL_REGISTRY_FILE", f.link.c_str());
    ASSERT_EQ(plat::RegSetValue("K", "w", RegValue::Dword(2)), RegStatus::kOk);
    EXPECT_TRUE(f.LinkKept());
    // An existing target keeps its mode (0640 in these files); a target made through a dangling
    // link gets 0600.
    EXPECT_EQ(f.TargetMode(), f.existed ? 0640u : 0600u);
    // Only the target and the .keep file remain in its folder, so no temporary file is left beside
    // it.
    EXPECT_EQ(testsupport::NamesIn(f.repo), (std::vector<std::string>{".keep", "registry.reg"}));
    RegValue v;
    ASSERT_EQ(plat::RegQueryValue("K", "w", v), RegStatus::kOk);
    EXPECT_EQ(v, RegValue::Dword(2));
    // The value already in the file survives only when the target existed.
    EXPECT_EQ(plat::RegQueryValue("K", "v", v), f.existed ? RegStatus::kOk : RegStatus::kNoValue);
  }
}

TEST_F(Registry, HandWrittenFileIsRead) {
  // A semicolon line is a comment, CRLF endings are accepted, @ names the default value, and dword
  // and qword digits are hex, so dword:a reads as 10.
  scratch.Write("registry.reg",
                "; written by hand\n"
                "[Software\\Tarnwell]\r\n"
                "@=\"base\"\n"
                "\"Wait_MaxCount_sec\"=dword:a\n"
                "\"top\"=qword:FFFFFFFFFFFFFFFF\n"
                "\"esc\"=\"\\x41\\n\"\n");
  RegValue v;
  ASSERT_EQ(plat::RegQueryValue("Software\\Tarnwell", "", v), RegStatus::kOk);
  EXPECT_EQ(v, RegValue::String("base"));
  // Value names read from the file also match without regard to case.
  ASSERT_EQ(plat::RegQueryValue("Software\\Tarnwell", "wait_maxcount_sec", v), RegStatus::kOk);
  EXPECT_EQ(v, RegValue::Dword(10));
  ASSERT_EQ(plat::RegQueryValue("Software\\Tarnwell", "top", v), RegStatus::kOk);
  EXPECT_EQ(v, RegValue::Qword(UINT64_MAX));
  ASSERT_EQ(plat::RegQueryValue("Software\\Tarnwell", "esc", v), RegStatus::kOk);
  // \x takes two hex digits here; a single digit is a broken file in the next test.
  EXPECT_EQ(v.text, "A\n");
}

// A key or value named twice (in any case) is one entry: the first spelling,
// the last data, the first place.
TEST_F(Registry, RepeatedNamesInAFileMerge) {
  scratch.Write("registry.reg",
                "[Software\\A]\n\"One\"=dword:1\n\"Two\"=dword:2\n"
                "[software\\b]\n\"x\"=dword:3\n"
                "[SOFTWARE\\a]\n\"ONE\"=dword:4\n\"three\"=dword:5\n");
  RegValue v;
  ASSERT_EQ(plat::RegQueryValue("Software\\A", "one", v), RegStatus::kOk);
  // Software\A is named twice; the later ONE=4 replaces One=1.
  EXPECT_EQ(v, RegValue::Dword(4));
  std::vector<std::string> names;
  ASSERT_EQ(plat::RegEnumValues("software\\a", names), RegStatus::kOk);
  // The merged key keeps One's first spelling and place, and three is appended after Two.
  EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "three"}));
  ASSERT_EQ(plat::RegEnumKeys("Software", names), RegStatus::kOk);
  // Keys also keep their first spelling, so the file's lower-case b stays.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b"}));
  // Deleting the first value and key leaves the others found by name.
  ASSERT_EQ(plat::RegDeleteValue("Software\\A", "ONE"), RegStatus::kOk);
  ASSERT_EQ(plat::RegSetValue("Software\\A", "THREE", RegValue::Dword(6)), RegStatus::kOk);
  ASSERT_EQ(plat::RegEnumValues("Software\\A", names), RegStatus::kOk);
  // Setting THREE keeps the stored spelling three.
  EXPECT_EQ(names, (std::vector<std::string>{"Two", "three"}));
  ASSERT_EQ(plat::RegQueryValue("Software\\A", "Three", v), RegStatus::kOk);
  EXPECT_EQ(v, RegValue::Dword(6));
  // Deleting the merged key by one spelling removes all of its entries and leaves B untouched.
  ASSERT_EQ(plat::RegDeleteKey("Software", "a"), RegStatus::kOk);
  ASSERT_EQ(plat::RegQueryValue("Software\\B", "X", v), RegStatus::kOk);
  EXPECT_EQ(v, RegValue::Dword(3));
  EXPECT_EQ(plat::RegKeyExists("Software\\A"), RegStatus::kNoKey);
}

TEST_F(Registry, BrokenFilesGiveErrorsAndAreNeverOverwritten) {
  const char* broken[] = {
      "\"v\"=dword:1\n",                       // value before any key
      "[K]\n\"v\"=dword:123456789\n",          // too many digits
      "[K]\n\"v\"=dword:xyz\n",
      "[K]\n\"v\"=dword:1g\n",                // a digit, then none
      "[K]\n\"v\"=dword:\n",
      "[K]\n\"v\"=dword:-1\n",
      "[K]\n\"v\"=hex:0,1\n",
      "[K]\n\"v\"=\"unterminated\n",
      "[K]\n\"v\"=\"bad \\q escape\"\n",
      "[K]\n\"v\"=\"x\" junk\n",
      "[K]\n\"v\"=multi:\"a\",\n",
      "[K]\nv=\"no quotes on the name\"\n",
      "[K\n",
      "[]\n",
      "[a\\\\b]\n",
      "[K]\n\"v\"=\"\\x4\"\n",
      "[K]\n\"v\"=float:1\n",
  };
  for (const char* text : broken) {
    scratch.Write("registry.reg", text);
    RegValue v;
    // Reads and writes both report kBadFile, and the file keeps its exact bytes, so a broken file
    // is never replaced by a rewritten one.
    EXPECT_EQ(plat::RegQueryValue("K", "v", v), RegStatus::kBadFile) << text;
    EXPECT_EQ(plat::RegSetValue("K", "w", RegValue::Dword(1)), RegStatus::kBadFile) << text;
    EXPECT_EQ(scratch.Read("registry.reg"), text);
  }
  // Binary junk.
  std::string junk;
  // Multiplying by the odd number 131 and keeping the low byte runs through every byte value, so
  // the file holds NUL and high bytes.
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 131) & 0xFF);
  scratch.Write("registry.reg", junk);
  RegValue v;
  EXPECT_EQ(plat::RegQueryValue("K", "v", v), RegStatus::kBadFile);
}

// Every level of a key is a key that the writer lists on a line of its own:
// one line naming a key 10,000 levels deep stands for 100 MB of keys, beyond
// the file size limit, and is refused as a broken file (it took 3 GB and
// seconds per call). Keys within the limit are read, deep or repeated.
TEST_F(Registry, KeysBeyondTheFileLimitAreRefused) {
  // deep(n) gives n + 1 levels named ab; deep(2) is ab\ab\ab.
  auto deep = [](int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += "ab\\";
    return path + "ab";
  };
  scratch.Write("registry.reg", "[" + deep(10000) + "]\n\"v\"=dword:1\n");
  // The whole file is refused, so even a shallow key can be neither checked nor written.
  EXPECT_EQ(plat::RegKeyExists("ab"), RegStatus::kBadFile);
  EXPECT_EQ(plat::RegSetValue("ab", "v", RegValue::Dword(2)), RegStatus::kBadFile);
  EXPECT_EQ(plat::RegSetValue(deep(10000), "v", RegValue::Dword(2)), RegStatus::kBadFile);

  std::string file;
  // Fifty copies of one 501-level key, each setting v to its index written in decimal text.
  for (int i = 0; i < 50; ++i) file += "[" + deep(500) + "]\n\"v\"=dword:" + std::to_string(i + 1) + "\n";
  scratch.Write("registry.reg", file);
  RegValue v;
  ASSERT_EQ(plat::RegQueryValue(deep(500), "V", v), RegStatus::kOk);
  // The last copy writes 50, which is read as hex and gives 0x50 = 80.
  EXPECT_EQ(v, RegValue::Dword(0x50));  // the last of the repeated key wins (hex digits)
  // Adds a sibling beside the existing ab child of deep(100), and listing shows it after ab.
  ASSERT_EQ(plat::RegSetValue(deep(100) + "\\new", "v", RegValue::Dword(7)), RegStatus::kOk);
  std::vector<std::string> names;
  ASSERT_EQ(plat::RegEnumKeys(deep(100), names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"ab", "new"}));
  // Every level of a deep key exists as a key of its own.
  EXPECT_EQ(plat::RegKeyExists(deep(499)), RegStatus::kOk);

  std::remove(scratch.Join("registry.reg").c_str());
  // With no file, a path this deep is refused as a bad name, and no file is created.
  EXPECT_EQ(plat::RegSetValue(deep(10000), "v", RegValue::Dword(2)), RegStatus::kBadName);
  EXPECT_FALSE(scratch.Exists("registry.reg"));
}

TEST_F(Registry, FolderIsCreatedPrivately) {
  // Points the override variable into folders that do not exist yet.
  setenv("TARNWELL_REGISTRY_FILE", scratch.Join("cfg/Tarnwell/registry.reg").c_str(), 1);
  ASSERT_EQ(plat::RegSetValue("K", "v", RegValue::Dword(1)), RegStatus::kOk);
  struct stat st {};
  ASSERT_EQ(stat(scratch.Join("cfg/Tarnwell").c_str(), &st), 0);
  // Missing folders are created for the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
