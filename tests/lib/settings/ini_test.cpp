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
  // The profile call reads the first [Preference], the own reader the last.
  const std::string twice = "[Preference]\r\nk=first\r\n[Preference]\r\nk=second\r\nis_GPPS=1\r\n";
  scratch.Write(iniRel, twice);
  EXPECT_EQ(GetPreference(T("k"), T("")), T("first"));
  scratch.Write(iniRel, "[Preference]\r\nk=first\r\n[Preference]\r\nk=second\r\nis_GPPS=0\r\n");
  EXPECT_EQ(GetPreference(T("k"), T("")), T("first"));  // still the choice of the first read
  ResetPreferenceChoiceForTest();
  EXPECT_EQ(GetPreference(T("k"), T("")), T("second"));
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
