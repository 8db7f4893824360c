#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "platform/text_codec.h"
#include "tests/support/linked_file.h"
#include "tests/support/scratch.h"
#include "tests/support/utf16le.h"

namespace {

using testsupport::Utf16LeBytes;

class ProfileCalls : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  std::string ini = scratch.Join("a.ini");
};

TEST_F(ProfileCalls, WindowsReadRules) {
  scratch.Write("a.ini",
                "; comment\r\n"
                "[prefs]\r\n"
                "early=ignored\r\n"
                "[Other]\r\n"
                "key=other\r\n"
                "[ Prefs ] trailing text\r\n"
                "  Key  =  \"  quoted value \"  \r\n"
                "single='x'\r\n"
                "lone=\"\r\n"
                "empty=\r\n"
                "KEY=second\r\n"
                "[other] ; a header with a note ends the section too\r\n"
                "after=other\r\n"
                "no value\r\n"
                "  \xE3\x80\x80wide\xE3\x80\x80=\xC2\xA0 v \xE3\x80\x80\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expect;
  } cases[] = {
      {"prefs", "key", "  quoted value "},  // last section, first key, one pair of quotes
      {"PREFS", "SINGLE", "x"},
      {"prefs", "lone", "\""},      // a lone quote stays
      {"prefs", "empty", ""},
      {"prefs", "early", "dflt"},   // the earlier [prefs] is not read
      {"prefs", "after", "dflt"},
      {"other", "key", "dflt"},     // nor the earlier [Other]
      {"other", "after", "other"},
      {"other", "no value", "dflt"},  // a line without "=" holds no key
      {"other", "wide", "v"},       // Unicode spaces are blanks too
      {"missing", "key", "dflt"},
      {"prefs", "ke", "dflt"},      // whole key only
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::GetPrivateProfileString(c.section, c.key, "dflt  ", ini), c.expect) << c.section << "/" << c.key;
}

TEST_F(ProfileCalls, ReadsUtf16Utf8AndCp932) {
  const std::string text = "[Sec]\r\nname=日本語\r\n";
  std::string cp932;
  ASSERT_TRUE(plat::Utf8ToCp932Exact(text, cp932));
  const std::pair<const char*, std::string> files[] = {
      {"u16.ini", Utf16LeBytes(text)},
      {"u8.ini", text},
      {"u8bom.ini", "\xEF\xBB\xBF" + text},
      {"sjis.ini", cp932},
  };
  for (const auto& f : files) {
    scratch.Write(f.first, f.second);
    EXPECT_EQ(plat::GetPrivateProfileString("sec", "NAME", "", scratch.Join(f.first)), "日本語") << f.first;
  }
}

// A sign, then "0x" and hex digits or decimal digits, kept modulo 2^32; the
// default only for a value that is missing or empty.
TEST_F(ProfileCalls, IntegerRules) {
  const struct {
    const char* key;
    const char* value;
    int32_t read;
  } cases[] = {
      {"neg", "-42", -42},
      {"plus", "+5", 5},
      {"hex", "0x1F", 31},
      {"hexUpper", "0X1f", 31},
      {"hexNeg", "-0x10", -16},
      {"hexBare", "0x", 0},
      {"hexNoDigit", "0xg", 0},
      {"hexWraps", "0x100000001", 1},
      {"hexTop", "0xFFFFFFFF", -1},
      {"lead", " 12abc", 12},
      {"text", "abc", 0},
      {"sign", "-", 0},
      {"big", "4294967297", 1},  // wraps at 32 bits
      {"bigNeg", "-4294967295", 1},
      {"empty", "", 7},
  };
  std::string file = "[s]\n";
  for (const auto& c : cases) file += std::string(c.key) + "=" + c.value + "\n";
  scratch.Write("a.ini", file);
  for (const auto& c : cases) EXPECT_EQ(plat::GetPrivateProfileInt("s", c.key, 7, ini), c.read) << c.key;
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "missing", 7, ini), 7);
}

TEST_F(ProfileCalls, ResultIsCutToTheBuffer) {
  scratch.Write("a.ini", "[s]\nk=" + std::string(2000, 'x') + "\n");
  EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "", ini, 1024).size(), 1023u);
  EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "", ini, 10000).size(), 2000u);
}

TEST_F(ProfileCalls, WriteCreatesReplacesAndDeletes) {
  ASSERT_TRUE(plat::WritePrivateProfileString("One", "a", "1", ini));
  ASSERT_TRUE(plat::WritePrivateProfileString("one", "B", "2", ini));
  ASSERT_TRUE(plat::WritePrivateProfileString("Two", "c", "3", ini));
  ASSERT_TRUE(plat::WritePrivateProfileString("ONE", "A", "10", ini));
  EXPECT_EQ(scratch.Read("a.ini"), "[One]\r\na=10\r\nB=2\r\n\r\n[Two]\r\nc=3\r\n");

  std::string b = "b";
  ASSERT_TRUE(plat::WritePrivateProfileString("one", &b, nullptr, ini));
  EXPECT_EQ(plat::GetPrivateProfileString("one", "b", "gone", ini), "gone");
  ASSERT_TRUE(plat::WritePrivateProfileString("two", nullptr, nullptr, ini));
  EXPECT_EQ(scratch.Read("a.ini"), "[One]\r\na=10\r\n\r\n");
  // Deleting what is not there changes nothing and creates no file.
  ASSERT_TRUE(plat::WritePrivateProfileString("none", nullptr, nullptr, scratch.Join("new.ini")));
  EXPECT_FALSE(scratch.Exists("new.ini"));
}

TEST_F(ProfileCalls, NamesCompareWithoutSurroundingBlanks) {
  // A name written with blanks around it is the same name: it reads back, and
  // writing it again replaces the value instead of adding a section or a key.
  scratch.Write("a.ini", "[a]\r\nk=1\r\n");
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  } writes[] = {{" a", "k", "2"}, {"a", "k ", "3"}, {"\tb ", " n", "4"}, {"b", "n", "5"}};
  for (const Write& w : writes) {
    ASSERT_TRUE(plat::WritePrivateProfileString(w.section, w.key, w.value, ini)) << w.section << "/" << w.key;
    EXPECT_EQ(plat::GetPrivateProfileString(w.section, w.key, "d", ini), w.value) << w.section << "/" << w.key;
  }
  EXPECT_EQ(scratch.Read("a.ini"), "[a]\r\nk=3\r\n\r\n[b]\r\nn=5\r\n");
  EXPECT_EQ(plat::GetPrivateProfileInt(" A ", "\tK", 0, ini), 3);
  std::string spaced = " n ";
  ASSERT_TRUE(plat::WritePrivateProfileString("b ", &spaced, nullptr, ini));
  EXPECT_EQ(scratch.Read("a.ini"), "[a]\r\nk=3\r\n\r\n[b]\r\n");
  EXPECT_FALSE(plat::WritePrivateProfileString("  ", "k", "1", ini));
}

// CR LF, a lone CR and a lone LF each end a line (Windows, old Mac and Linux
// editors, or a mix of them); a line a write adds ends as the file's first
// line does, and a changed line keeps its own line end.
TEST_F(ProfileCalls, EveryLineEndEndsALine) {
  struct Case {
    const char* name;
    std::string before;  // [s] a=1 b=2 c=3
    std::string after;   // with b=5 and a new j=4
  } cases[] = {
      {"CR LF", "[s]\r\na=1\r\nb=2\r\nc=3\r\n", "[s]\r\na=1\r\nb=5\r\nc=3\r\nj=4\r\n"},
      {"LF", "[s]\na=1\nb=2\nc=3\n", "[s]\na=1\nb=5\nc=3\nj=4\n"},
      {"CR", "[s]\ra=1\rb=2\rc=3\r", "[s]\ra=1\rb=5\rc=3\rj=4\r"},
      {"mixed", "[s]\na=1\r\nb=2\rc=3\n", "[s]\na=1\r\nb=5\rc=3\nj=4\n"},
      {"no final line end", "[s]\na=1\nb=2\nc=3", "[s]\na=1\nb=5\nc=3\nj=4\n"},
      {"blank lines of each kind", "[s]\r\r\n\na=1\n\r\rb=2\r\n\rc=3\r\n\n[t]\r",
       "[s]\r\r\n\na=1\n\r\rb=5\r\n\rc=3\r\nj=4\r\n\n[t]\r"},
  };
  for (const Case& c : cases) {
    for (const bool utf16 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (utf16 ? ", UTF-16LE" : ""));
      scratch.Write("a.ini", utf16 ? Utf16LeBytes(c.before) : c.before);
      for (const auto& [k, v] : {std::pair{"a", "1"}, std::pair{"b", "2"}, std::pair{"c", "3"}})
        EXPECT_EQ(plat::GetPrivateProfileString("s", k, "-", ini), v) << k;
      ASSERT_TRUE(plat::WritePrivateProfileString("s", "b", "5", ini));
      ASSERT_TRUE(plat::WritePrivateProfileString("s", "j", "4", ini));
      EXPECT_EQ(scratch.Read("a.ini"), utf16 ? Utf16LeBytes(c.after) : c.after);
      EXPECT_EQ(plat::GetPrivateProfileString("s", "b", "-", ini), "5");
      EXPECT_EQ(plat::GetPrivateProfileString("s", "j", "-", ini), "4");
    }
  }
}

// A section written twice counts at its last header and a key written twice
// at its first line there, for writes as for reads: what is written reads
// back, and what is deleted reads as missing.
TEST_F(ProfileCalls, WritesGoWhereReadsLook) {
  const std::string first = "[s]\r\nk=first\r\nj=early\r\n[t]\r\nx=1\r\n";
  const std::string twice = first + "[S]\r\nk=second\r\nK=again\r\n";
  struct Case {
    const char* name;
    const char* key;    // nullptr deletes the section
    const char* value;  // nullptr deletes the key
    std::string after;
    const char* read;   // k, or the key written
  } cases[] = {
      {"changed key", "k", "new", first + "[S]\r\nk=new\r\nK=again\r\n", "new"},
      {"key only in the earlier section", "j", "new", twice + "j=new\r\n", "new"},
      {"deleted key, both of its lines", "k", nullptr, first + "[S]\r\n", "-"},
      {"deleted section, every one of the name", nullptr, nullptr, "[t]\r\nx=1\r\n", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Write("a.ini", twice);
    EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "-", ini), "second");
    EXPECT_EQ(plat::GetPrivateProfileString("s", "j", "-", ini), "-");
    const std::string key = c.key ? c.key : "", value = c.value ? c.value : "";
    ASSERT_TRUE(plat::WritePrivateProfileString("s", c.key ? &key : nullptr, c.value ? &value : nullptr, ini));
    EXPECT_EQ(scratch.Read("a.ini"), c.after);
    EXPECT_EQ(plat::GetPrivateProfileString("s", c.key ? c.key : "k", "-", ini), c.read);
    EXPECT_EQ(plat::GetPrivateProfileString("t", "x", "-", ini), "1");
  }
}

// A settings file kept as a link stays a link: the file at the end of the
// links gets the value and keeps its mode; a dangling link's file is made.
TEST_F(ProfileCalls, WritesThroughLinks) {
  for (const testsupport::LinkShape& shape : testsupport::kLinkShapes) {
    SCOPED_TRACE(shape.name);
    const testsupport::LinkedFile f = testsupport::MakeLinkedFile(scratch, shape, "a.ini", "[s]\nk=1\n");
    ASSERT_TRUE(plat::WritePrivateProfileString("s", "k", "2", f.link));
    EXPECT_TRUE(f.LinkKept());
    EXPECT_EQ(testsupport::ReadFileAt(f.target), f.existed ? "[s]\nk=2\n" : "[s]\r\nk=2\r\n");
    EXPECT_EQ(f.TargetMode(), f.existed ? 0640u : 0644u);
    EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "-", f.link), "2");
    EXPECT_EQ(testsupport::NamesIn(f.repo), (std::vector<std::string>{".keep", "a.ini"}));  // nothing left behind
  }
  // A circle of links names no file: refused, the links stay.
  ASSERT_EQ(symlink("b.ini", scratch.Join("a.ini").c_str()), 0);
  ASSERT_EQ(symlink("a.ini", scratch.Join("b.ini").c_str()), 0);
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "k", "2", ini));
  EXPECT_EQ(testsupport::LinkText(ini), "b.ini");
}

TEST_F(ProfileCalls, NewKeyGoesBeforeTheBlankLinesOfItsSection) {
  scratch.Write("a.ini", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
  ASSERT_TRUE(plat::WritePrivateProfileString("a", "z", "3", ini));
  EXPECT_EQ(scratch.Read("a.ini"), "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
}

TEST_F(ProfileCalls, WriteKeepsTheFileEncoding) {
  scratch.Write("a.ini", Utf16LeBytes("[s]\r\nk=1\r\n"));
  ASSERT_TRUE(plat::WritePrivateProfileString("s", "k", "値", ini));
  EXPECT_EQ(scratch.Read("a.ini"), Utf16LeBytes("[s]\r\nk=値\r\n"));

  std::string cp932;
  ASSERT_TRUE(plat::Utf8ToCp932Exact("[s]\r\nk=日本\r\n", cp932));
  scratch.Write("b.ini", cp932);
  ASSERT_TRUE(plat::WritePrivateProfileString("s", "k", "本日", scratch.Join("b.ini")));
  std::string expect;
  ASSERT_TRUE(plat::Utf8ToCp932Exact("[s]\r\nk=本日\r\n", expect));
  EXPECT_EQ(scratch.Read("b.ini"), expect);
  // A character code page 932 cannot hold is refused; the file stays as it is.
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "k", "€😀", scratch.Join("b.ini")));
  EXPECT_EQ(scratch.Read("b.ini"), expect);
}

// Code page 932 bytes of a UTF-8 text.
std::string Cp932(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(plat::Utf8ToCp932Exact(utf8, out)) << utf8;
  return out;
}

// Every write leaves the bytes of the lines it does not write as they were,
// in whatever encoding the file has; what it cannot write so is refused with
// the file unchanged.
TEST_F(ProfileCalls, WriteKeepsTheBytesOfTheLinesItLeaves) {
  // Latin-1 from another program: neither UTF-8 nor code page 932.
  const std::string latin = "[Other]\r\nname=caf\xE9\r\n";
  const std::string odd = Utf16LeBytes("[s]\r\nk=1\r\n") + "X";  // one byte past the last unit
  const std::string lone = Utf16LeBytes("[s]\r\n") + std::string("a\0=\0\x00\xD8\r\0\n\0", 10);  // a lone surrogate
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;  // nullptr deletes the key
    bool written;
    std::string after;  // the file when written; unchanged otherwise
  } cases[] = {
      {"undecodable, new section", latin, "Upload", "server", "host", true,
       latin + "\r\n[Upload]\r\nserver=host\r\n"},
      {"undecodable, new key", latin + "[Upload]\r\nserver=host\r\n\r\n", "Upload", "php_fn", "/a.php", true,
       latin + "[Upload]\r\nserver=host\r\nphp_fn=/a.php\r\n\r\n"},
      {"undecodable, changed key", "[Upload]\r\nserver=old\r\n" + latin, "upload", "SERVER", "new", true,
       "[Upload]\r\nserver=new\r\n" + latin},
      {"undecodable, its own value replaced", latin, "Other", "name", "cafe", true, "[Other]\r\nname=cafe\r\n"},
      {"undecodable, deleted key", "[s]\r\nk=1\r\n" + latin, "s", "k", nullptr, true, "[s]\r\n" + latin},
      {"undecodable, code page 932 value", latin, "Other", "ja", "日本", true,
       "[Other]\r\nname=caf\xE9\r\nja=" + Cp932("日本") + "\r\n"},
      {"undecodable, value beyond code page 932", latin, "Other", "ja", "😀", false, latin},
      {"undecodable key", "[s]\r\nk\xFDy=1\r\n", "s", "k\xEF\xBF\xBDy", "2", false, "[s]\r\nk\xFDy=1\r\n"},
      {"code page 932, changed key", Cp932("[表]\r\n名=日本\r\n[他]\r\nx=1\r\n"), "表", "名", "本日", true,
       Cp932("[表]\r\n名=本日\r\n[他]\r\nx=1\r\n")},
      {"code page 932, new key", Cp932("[表]\r\n名=日本\r\n"), "表", "鍵", "値", true, Cp932("[表]\r\n名=日本\r\n鍵=値\r\n")},
      {"code page 932, new section", Cp932("[表]\r\n名=日本"), "新", "k", "1", true,
       Cp932("[表]\r\n名=日本\r\n\r\n[新]\r\nk=1\r\n")},
      {"code page 932, beyond it", Cp932("[表]\r\n名=日本\r\n"), "表", "名", "€😀", false, Cp932("[表]\r\n名=日本\r\n")},
      {"UTF-8 with LF line ends", "[s]\nk=1\n\n[t]\nx=\xC3\xA9\n", "s", "j", "2", true,
       "[s]\nk=1\nj=2\n\n[t]\nx=\xC3\xA9\n"},
      {"UTF-8, changed key keeps its line end", "[s]\r\n  K =1\n", "s", "k", "値", true, "[s]\r\nK=値\n"},
      {"a lone CR ends the file, new key", "[s]\r\nk=1\r", "s", "j", "2", true, "[s]\r\nk=1\rj=2\r\n"},
      {"UTF-8 with a mark, new section", "\xEF\xBB\xBF[s]\r\nk=é", "t", "k", "2", true,
       "\xEF\xBB\xBF[s]\r\nk=é\r\n\r\n[t]\r\nk=2\r\n"},
      {"UTF-16LE, changed key", Utf16LeBytes("[s]\r\nk=1\r\nj=2\r\n"), "s", "k", "値", true,
       Utf16LeBytes("[s]\r\nk=値\r\nj=2\r\n")},
      {"UTF-16LE, new key beside a lone surrogate", lone, "s", "b", "2", true, lone + Utf16LeBytes("b=2\r\n", false)},
      {"UTF-16LE, odd last byte, new section", odd, "t", "k", "2", true,
       Utf16LeBytes("[s]\r\nk=1\r\n\r\n[t]\r\nk=2\r\n") + "X"},
      {"UTF-16LE, odd last byte, changed key", odd, "s", "k", "3", true, Utf16LeBytes("[s]\r\nk=3\r\n") + "X"},
      {"UTF-16LE, odd last byte, deleted key", odd, "s", "k", nullptr, true, Utf16LeBytes("[s]\r\n") + "X"},
  };
  for (const Case& c : cases) {
    scratch.Write("a.ini", c.before);
    const std::string key = c.key;
    const std::string value = c.value ? c.value : "";
    EXPECT_EQ(plat::WritePrivateProfileString(c.section, &key, c.value ? &value : nullptr, ini), c.written) << c.name;
    EXPECT_EQ(scratch.Read("a.ini"), c.written ? c.after : c.before) << c.name;
  }
}

TEST_F(ProfileCalls, UnchangedWriteLeavesTheFileAlone) {
  scratch.Write("a.ini", "[s]\nk=1\n");
  chmod(ini.c_str(), 0640);
  struct stat before, after;
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  ASSERT_TRUE(plat::WritePrivateProfileString("s", "k", "1", ini));
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(scratch.Read("a.ini"), "[s]\nk=1\n");
  ASSERT_TRUE(plat::WritePrivateProfileString("s", "k", "2", ini));
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // replaced by rename
  EXPECT_EQ(after.st_mode & 0777, 0640u);  // mode kept
  EXPECT_EQ(scratch.Read("a.ini"), "[s]\nk=2\n");
}

TEST_F(ProfileCalls, RefusesTextThatWouldBreakTheFile) {
  scratch.Write("a.ini", "[s]\r\nk=1\r\n");
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "k", "1\r\n[evil]\r\nx=1", ini));
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "a=b", "1", ini));
  EXPECT_FALSE(plat::WritePrivateProfileString("s]", "k", "1", ini));
  EXPECT_FALSE(plat::WritePrivateProfileString("", "k", "1", ini));
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "", "1", ini));
  EXPECT_EQ(scratch.Read("a.ini"), "[s]\r\nk=1\r\n");
  // A missing folder is not created.
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "k", "1", scratch.Join("no/such/a.ini")));
}

TEST_F(ProfileCalls, BackslashPathsAndBrokenFiles) {
  scratch.Write("sub/b.ini", "[s]\nk=v\n");
  std::string winPath = scratch.path() + "\\sub\\b.ini";
  EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "", winPath), "v");
  ASSERT_TRUE(plat::WritePrivateProfileString("s", "k2", "w", winPath));
  EXPECT_EQ(scratch.Read("sub/b.ini"), "[s]\nk=v\nk2=w\n");  // the file's own line ends
  // A profile write makes no missing folder.
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "k", "v", scratch.path() + "\\none\\c.ini"));
  EXPECT_FALSE(scratch.Exists("none"));
  // Binary junk and odd-length UTF-16 read without a crash.
  scratch.Write("junk.ini", std::string("\xFF\xFE[\0s\0]", 7) + std::string(1, '\0'));
  EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "d", scratch.Join("junk.ini")), "d");
  std::string bin;
  for (int i = 0; i < 4096; ++i) bin += static_cast<char>((i * 7919) & 0xFF);
  scratch.Write("bin.ini", bin);
  EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "d", scratch.Join("bin.ini")), "d");
  // A folder in place of the file is an error, not a crash.
  EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "d", scratch.path()), "d");
  EXPECT_FALSE(plat::WritePrivateProfileString("s", "k", "v", scratch.path() + "/"));
  // So is a FIFO or a device, never waited on or read without end.
  ASSERT_EQ(mkfifo(scratch.Join("fifo.ini").c_str(), 0600), 0);
  for (const std::string& path : {scratch.Join("fifo.ini"), std::string("/dev/zero")}) {
    EXPECT_EQ(plat::GetPrivateProfileString("s", "k", "d", path), "d");
    std::string bytes = "old";
    EXPECT_FALSE(plat::ReadWholeFile(path, bytes, 1 << 20));
    EXPECT_EQ(bytes, "");
  }
}

TEST(ProfileFold, CaseFoldKeepsByteLength) {
  EXPECT_TRUE(plat::EqualsNoCaseUtf8("ÀbÇ ΑΩ Жё ＡＺ", "àBç αω жЁ ａｚ"));
  EXPECT_FALSE(plat::EqualsNoCaseUtf8("a", "b"));
  std::string junk = "\xC3\x41\xEF\xBC";
  EXPECT_EQ(plat::FoldCaseUtf8(junk).size(), junk.size());
}

}  // namespace
