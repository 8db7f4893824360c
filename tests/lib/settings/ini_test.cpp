#include "lib/settings/ini.h"

#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "tests/lib/settings/settings_fixture.h"

namespace {

Text T(const char* utf8) { return FromUtf8(utf8); }

class IniTest : public SettingsTest {};

TEST_F(IniTest, LibraryIniLiesInTheCommonSettingsFolder) {
  EXPECT_EQ(TextToUtf8(NormalizeSeparators(GetIniPath())), scratch.Join(iniRel));
}

TEST_F(IniTest, SectionRanges) {
  const TextList lines = {
      T("[Preference] ; comment after the header"),  // 0
      T("a=1"),
      T("; [Other]"),                                // a comment never ends a section
      T("   "),
      T("  [other]  "),                              // 4
      T("b=2"),
      T("[PREFERENCE]"),                             // 6: the last one wins
      T("c=3"),
  };
  const IniRange pref = FindIniSection(lines, T("preference"));
  EXPECT_EQ(pref.first, 6);
  EXPECT_EQ(pref.end, 8);
  const IniRange other = FindIniSection(lines, T("Other"));
  EXPECT_EQ(other.first, 4);
  EXPECT_EQ(other.end, 6);
  EXPECT_LT(FindIniSection(lines, T("none")).first, 0);
  EXPECT_LT(FindIniSection(lines, T("none")).end, 0);
  EXPECT_EQ(FindIniKey(lines, T("Preference"), T("C")), 7);
  EXPECT_EQ(FindIniKey(lines, T("Preference"), T("a")), -1);  // in the first header's range only
  EXPECT_EQ(FindIniKey(lines, T(""), T("a")), -1);
  EXPECT_EQ(FindIniKey(TextList(), T("Preference"), T("a")), -1);
}

// The own reader matches the whole key: "ab=1" before "a=2" no longer answers
// 1 for "a", and "server" does not read "server_2019_10".
TEST_F(IniTest, OwnReaderMatchesWholeKeys) {
  scratch.Write("x.ini",
                "[Preference]\r\n"
                "ab=1\r\n"
                "a=2\r\n"
                "server_2019_10=//host\r\n"
                "  Server_2019_10 = 'x y'  \r\n"
                "key\t= \"quoted\"\r\n"
                "inline = v ; not a comment\r\n"
                "single='\r\n"
                "mixed=\"v'\r\n");
  const Text path = FromUtf8(scratch.Join("x.ini"));
  struct Case {
    const char* key;
    const char* expect;
  } cases[] = {
      {"a", "2"},
      {"AB", "1"},
      {"server", "dflt"},
      {"SERVER_2019_10", "//host"},  // the first matching line
      {"key", "quoted"},
      {"inline", "v ; not a comment"},
      {"single", "'"},
      {"mixed", "\"v'"},
      {"missing", "dflt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadIniValue(path, T("preference"), T(c.key), T("dflt")), T(c.expect)) << c.key;
  EXPECT_EQ(ReadIniValue(path, T(""), T("a"), T("d")), T("d"));
  EXPECT_EQ(ReadIniValue(Text(), T("Preference"), T("a"), T("d")), T("d"));
  EXPECT_EQ(ReadIniValue(FromUtf8(scratch.Join("none.ini")), T("Preference"), T("a"), T("d")), T("d"));
}

TEST_F(IniTest, BlanksAroundKeyAndValueAndQuotes) {
  scratch.Write("x.ini", "[Preference]\r\n  Server_2019_10 = 'x y'  \r\n");
  EXPECT_EQ(ReadIniValue(FromUtf8(scratch.Join("x.ini")), T("Preference"), T("server_2019_10"), T("")), T("x y"));
}

TEST_F(IniTest, NoLibraryIniGivesTheDefault) {
  EXPECT_EQ(GetPreference(T("server_2019_10"), T("dflt")), T("dflt"));
  EXPECT_EQ(GetPreferenceInt(T("count"), -3), -3);
  EXPECT_EQ(GetPreferenceText(T("x"), T("d")), T("d"));
}

TEST_F(IniTest, IsGppsChoosesTheReaderOnceARun) {
  // The profile call cuts a value to 1023 units, the own reader does not.
  const std::string value(1500, 'v');
  scratch.Write(iniRel, "[Preference]\r\nk=" + value + "\r\nis_GPPS=1\r\n");
  EXPECT_EQ(GetPreference(T("k"), T("")).size(), 1023u);
  scratch.Write(iniRel, "[Preference]\r\nk=" + value + "\r\nis_GPPS=0\r\n");
  EXPECT_EQ(GetPreference(T("k"), T("")).size(), 1023u);  // still the choice of the first read
  ResetPreferenceChoiceForTest();
  EXPECT_EQ(GetPreference(T("k"), T("")), T(value.c_str()));
}

// Both readers of the library INI give one answer for one file: the last
// [Preference], the first line of a key in it, lines cut at CR LF, CR or LF.
TEST_F(IniTest, BothReadersAgreeOnEveryFile) {
  struct Case {
    const char* name;
    std::string file;  // k=1, j=2 and n=3 in the section that counts; "@" the line of is_GPPS
  } cases[] = {
      {"CR LF", "[Preference]\r\n@\r\nk=1\r\nj=2\r\nn=3\r\n"},
      {"LF", "[Preference]\n@\nk=1\nj=2\nn=3\n"},
      {"CR", "[Preference]\r@\rk=1\rj=2\rn=3\r"},
      {"mixed", "[Preference]\n@\r\nk=1\r\nj=2\rn=3\n"},
      {"no final line end", "[Preference]\n@\nk=1\nj=2\nn=3"},
      {"section twice", "[Preference]\r\nk=0\r\nx=0\r\n[Preference]\r\n@\r\nk=1\r\nj=2\r\nn=3\r\n"},
      {"key twice", "[Preference]\r\n@\r\nk=1\r\nj=2\r\nK=0\r\nn=3\r\nj=0\r\n"},
      {"a header with a note", "[Preference]\n@\nk=1\nj=2\nn=3\n[Other] ; note\nx=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* gpps : {"0", "1"}) {
      std::string file = c.file;
      file.replace(file.find('@'), 1, std::string("is_GPPS=") + gpps);
      scratch.Write(iniRel, file);
      ResetPreferenceChoiceForTest();
      for (const char* key : {"k", "j", "n", "x"}) {
        const std::string expect = key[0] == 'k' ? "1" : key[0] == 'j' ? "2" : key[0] == 'n' ? "3" : "-";
        EXPECT_EQ(GetPreference(T(key), T("-")), T(expect.c_str())) << key << " is_GPPS=" << gpps;
      }
    }
  }
}

TEST_F(IniTest, OwnReaderReadsUtf8AndUtf16) {
  const std::string text = U8(u8"[Preference]\r\nis_GPPS=0\r\nname=\"日本語\"\r\nn=42\r\n");
  for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, Utf16Le(text)}) {
    ResetPreferenceChoiceForTest();
    scratch.Write(iniRel, bytes);
    EXPECT_EQ(GetPreference(T("NAME"), T("")), TX("日本語"));
    EXPECT_EQ(GetPreferenceInt(T("n"), 0), 42);
  }
}

#if !TW_NARROW
TEST_F(IniTest, WriteIniIfAbsent) {
  const Text path = FromUtf8(scratch.Join("w.ini"));
  scratch.Write("w.ini", "[S]\r\nempty=\r\nzero=0\r\n");
  EXPECT_TRUE(WriteIniIfAbsent(path, u"S", u"empty", u"v"));
  EXPECT_TRUE(WriteIniIfAbsent(path, u"S", u"zero", u"v"));
  EXPECT_EQ(scratch.Read("w.ini"), "[S]\r\nempty=\r\nzero=0\r\n");
  EXPECT_TRUE(WriteIniIfAbsent(path, u"S", u"new", u"v"));
  EXPECT_EQ(ReadIniValue(path, u"S", u"new", u""), u"v");
  EXPECT_FALSE(WriteIniValue(path, u"", u"k", u"v"));
  EXPECT_FALSE(WriteIniValue(u"", u"S", u"k", u"v"));
}

// The writer writes where the reader reads, whatever the line ends: a key
// that is there is seen (and kept), and what is written reads back.
TEST_F(IniTest, WritesGoWhereTheOwnReaderReads) {
  const Text path = FromUtf8(scratch.Join("w.ini"));
  struct Case {
    const char* name;
    std::string before;  // k=old in the section that counts
    std::string after;   // k=v, and j=w added
  } cases[] = {
      {"LF", "[S]\nk=old\n", "[S]\nk=v\nj=w\n"},
      {"CR", "[S]\rk=old\r", "[S]\rk=v\rj=w\r"},
      {"no final line end", "[S]\r\nk=old", "[S]\r\nk=v\r\nj=w\r\n"},
      {"section twice", "[S]\r\nk=first\r\nj=early\r\n[S]\r\nk=old\r\n",
       "[S]\r\nk=first\r\nj=early\r\n[S]\r\nk=v\r\nj=w\r\n"},
      {"key twice", "[S]\nk=old\nK=again\n", "[S]\nk=v\nK=again\nj=w\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Write("w.ini", c.before);
    EXPECT_EQ(ReadIniValue(path, u"S", u"k", u"-"), u"old");
    EXPECT_TRUE(WriteIniIfAbsent(path, u"S", u"k", u"placeholder"));
    EXPECT_EQ(scratch.Read("w.ini"), c.before);
    EXPECT_TRUE(WriteIniValue(path, u"S", u"k", u"v"));
    EXPECT_TRUE(WriteIniIfAbsent(path, u"S", u"j", u"w"));
    EXPECT_EQ(scratch.Read("w.ini"), c.after);
    EXPECT_EQ(ReadIniValue(path, u"S", u"k", u"-"), u"v");
    EXPECT_EQ(ReadIniValue(path, u"S", u"j", u"-"), u"w");
  }
}

// The upload settings file gets its defaults at every start: a value another
// program wrote in a code page of its own keeps its bytes.
TEST_F(IniTest, WriteIniIfAbsentKeepsOtherProgramsBytes) {
  const Text path = FromUtf8(scratch.Join("Sendrel.ini"));
  const std::string before = "[Other]\r\nname=caf\xE9\r\n";
  scratch.Write("Sendrel.ini", before);
  EXPECT_TRUE(WriteIniIfAbsent(path, u"Upload", u"server", u"host"));
  EXPECT_EQ(scratch.Read("Sendrel.ini"), before + "\r\n[Upload]\r\nserver=host\r\n");
  // A value the file cannot hold is refused and said so; the file stays.
  const std::string now = scratch.Read("Sendrel.ini");
  EXPECT_FALSE(WriteIniIfAbsent(path, u"Upload", u"php_fn", u"/\U0001F600.php"));
  EXPECT_EQ(scratch.Read("Sendrel.ini"), now);
}

TEST_F(IniTest, ProductWideSettingsWin) {
  scratch.Write(iniRel, "[Preference]\r\nis_GPPS=0\r\nserver_2019_10=//library\r\nn=1\r\n");
  // The product-wide settings file lives in the settings base the registry names.
  scratch.Write("base/Tarnwell.ini", "[Preference]\r\nserver_2019_10=//product\r\nn=7\r\n");
  const Text base = FromUtf8(scratch.Join("base"));
  ASSERT_TRUE(plat::RegSetValue("Software\\Tarnwell\\Tarnwell", "IniFullBase",
                                plat::RegValue::String(scratch.Join("base"))) == plat::RegStatus::kOk);
  EXPECT_EQ(GetPreference(u"server_2019_10", u""), u"//library");
  EXPECT_EQ(GetPreferenceText(u"server_2019_10", u""), u"//product");
  EXPECT_EQ(GetPreferenceInt(u"n", 0), 7);
  EXPECT_EQ(GetPreferenceText(u"only_default", u"d"), u"d");
}
#endif

}  // namespace
