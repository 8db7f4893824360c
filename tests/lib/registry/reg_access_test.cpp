/*
 * Tests RegAccess and the value-text helpers against a registry kept in a scratch file. Reads that
 * fail return the caller's default and leave a message naming the key and value, while writes
 * return 1 or 0. Typed writes are checked through their companion values, key enumeration and
 * deletion are checked, and the registry base is shown to be cached once a run. The fixture clears
 * that cached base before and after each test, so no test sees a base left by another.
 */
#include "lib/registry/reg_access.h"

#include <gtest/gtest.h>

#include <limits>

#include "lib/registry/product_key.h"
#include "lib/registry/value_text.h"
#include "lib/text/encoding.h"
#include "tests/support/locale.h"
#include "tests/support/scratch.h"

namespace {

const Text kKey = u"Software\\Tarnwell\\Test";

class RegAccessTest : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  RegAccess reg;
  void SetUp() override { ResetRegKeyBaseForTest(); }
  void TearDown() override { ResetRegKeyBaseForTest(); }
  // Reads the stored value straight through the platform layer, so tests can inspect companion
  // values; for a missing value the test below expects the type kRegNone.
  plat::RegValue Raw(const char* name) {
    plat::RegValue v;
    plat::RegQueryValue(TextToUtf8(kKey), name, v);
    return v;
  }
};

TEST_F(RegAccessTest, TextsAndNumbers) {
  EXPECT_EQ(reg.GetString(kHkeyCurrentUser, kKey, u"s", u"dflt"), u"dflt");
  EXPECT_EQ(reg.GetMessage(), Text(kRegMsgOpenFailed) + kKey);
  ASSERT_EQ(reg.WriteString(kHkeyCurrentUser, kKey, u"s", u"値"), 1);
  EXPECT_EQ(reg.GetMessage(), u"");
  // Key path and value name differ from the written ones only in case, so lookups must ignore
  // case.
  EXPECT_EQ(reg.GetString(kHkeyCurrentUser, u"software\\tarnwell\\TEST", u"S", u"dflt"), u"値");
  // LastSize is in bytes: 2 for the unit plus 2 for the terminator.
  EXPECT_EQ(reg.LastSize(), 4u);  // one unit and the terminator
  ASSERT_EQ(reg.WriteDword(kHkeyCurrentUser, kKey, u"n", 0xFFFFFFFEu), 1);
  EXPECT_EQ(reg.GetDword(kHkeyCurrentUser, kKey, u"n", 1), 0xFFFFFFFEu);
  EXPECT_EQ(reg.GetDword(kHkeyCurrentUser, kKey, u"missing", 7), 7u);
  // A missing value's message appends the value name in brackets after the key.
  EXPECT_EQ(reg.GetMessage(), Text(kRegMsgNoValue) + kKey + u"\\[missing]");
  // Only the current user's hive exists.
  EXPECT_EQ(reg.GetDword(0x80000002u, kKey, u"n", 3), 3u);
  // A write under a root that does not exist fails and creates nothing.
  EXPECT_EQ(reg.WriteDword(0x80000002u, kKey, u"n", 3), 0);
}

TEST_F(RegAccessTest, WrongTypeGivesTheDefaultAndSaysSo) {
  ASSERT_EQ(reg.WriteString(kHkeyCurrentUser, kKey, u"v", u"text"), 1);
  EXPECT_EQ(reg.GetDword(kHkeyCurrentUser, kKey, u"v", 42), 42u);
  // Both wrong-type prefixes are 13 characters long, with the SZ one padded by full-width spaces.
  EXPECT_EQ(reg.GetMessage(), u"ＲＥＧ＿ＤＷＯＲＤでない　" + kKey + u"\\[v]");
  ASSERT_EQ(reg.WriteDword(kHkeyCurrentUser, kKey, u"d", 1), 1);
  EXPECT_EQ(reg.GetString(kHkeyCurrentUser, kKey, u"d", u"x"), u"x");
  EXPECT_EQ(reg.GetMessage(), u"ＲＥＧ＿ＳＺでない　　　　" + kKey + u"\\[d]");
  // LastType keeps the type that was found even though the read fell back to its default.
  EXPECT_EQ(reg.LastType(), kRegDword);
}

TEST_F(RegAccessTest, WriteStringWithoutTextDeletesTheValue) {
  ASSERT_EQ(reg.WriteString(kHkeyCurrentUser, kKey, u"v", u"text"), 1);
  // A null text deletes the value, so deleting it a second time fails and sets the delete message.
  ASSERT_EQ(reg.WriteString(kHkeyCurrentUser, kKey, u"v", nullptr), 1);
  EXPECT_EQ(Raw("v").type, plat::kRegNone);
  EXPECT_EQ(reg.WriteString(kHkeyCurrentUser, kKey, u"v", nullptr), 0);
  EXPECT_EQ(reg.GetMessage(), Text(kRegMsgDeleteValueFailed) + kKey + u"\\[v]");
}

TEST_F(RegAccessTest, CompanionForms) {
  // The rectangle is stored under r_LTRB as quoted, space-separated text, and GetRect reads it by
  // the base name.
  ASSERT_EQ(reg.WriteRect(kHkeyCurrentUser, kKey, u"r", plat::WinRect{1, 2, 3, 4}), 1);
  EXPECT_EQ(Raw("r_LTRB").text, "\"1 2 3 4\"");
  EXPECT_EQ(reg.GetRect(kHkeyCurrentUser, kKey, u"r", {}), (plat::WinRect{1, 2, 3, 4}));
  EXPECT_EQ(reg.GetRect(kHkeyCurrentUser, kKey, u"none", {5, 6, 7, 8}), (plat::WinRect{5, 6, 7, 8}));

  ASSERT_EQ(reg.WritePoint(kHkeyCurrentUser, kKey, u"p", plat::WinPoint{-3, 9}), 1);
  EXPECT_EQ(Raw("p_L_XY").text, "\"-3 9\"");
  EXPECT_EQ(reg.GetPoint(kHkeyCurrentUser, kKey, u"p", {}), (plat::WinPoint{-3, 9}));

  // 2^32 + 5 = 4294967301 is stored three ways: high dword 1, low dword 5, and decimal text under
  // q_I64_.
  const int64_t big = (int64_t{1} << 32) + 5;
  ASSERT_EQ(reg.WriteI64(kHkeyCurrentUser, kKey, u"q", big), 1);
  EXPECT_EQ(Raw("q_H"), plat::RegValue::Dword(1));
  EXPECT_EQ(Raw("q_L"), plat::RegValue::Dword(5));
  EXPECT_EQ(Raw("q_I64_").text, "4294967301");
  EXPECT_EQ(reg.GetI64(kHkeyCurrentUser, kKey, u"q", 0), big);
  ASSERT_EQ(reg.WriteHL(kHkeyCurrentUser, kKey, u"neg", -2), 1);
  EXPECT_EQ(reg.GetHL(kHkeyCurrentUser, kKey, u"neg", 0), -2);
  EXPECT_EQ(reg.GetHL(kHkeyCurrentUser, kKey, u"nothing", -7), -7);

  ASSERT_EQ(reg.WriteFlt(kHkeyCurrentUser, kKey, u"f", 0.1), 1);
  // Exact equality means the stored text must bring back the very same double.
  EXPECT_EQ(reg.GetFlt(kHkeyCurrentUser, kKey, u"f", 0), 0.1);
  EXPECT_EQ(reg.GetFlt(kHkeyCurrentUser, kKey, u"g", 2.5), 2.5);
}

TEST_F(RegAccessTest, KeysEnumerateAndDelete) {
  TextList names{u"stale"};
  // The stale entry is cleared even though the key cannot be opened.
  EXPECT_EQ(reg.EnumKeys(kHkeyCurrentUser, u"Software\\Nowhere", names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(reg.EnumKeys(kHkeyCurrentUser, u"", names), 0);
  ASSERT_EQ(reg.WriteDword(kHkeyCurrentUser, kKey + u"\\A", u"x", 1), 1);
  ASSERT_EQ(reg.WriteDword(kHkeyCurrentUser, kKey + u"\\B", u"y", 1), 1);
  ASSERT_EQ(reg.WriteDword(kHkeyCurrentUser, kKey, u"z", 1), 1);
  // Only subkeys come back here; the value z is listed only by EnumValues.
  ASSERT_EQ(reg.EnumKeys(kHkeyCurrentUser, kKey, names), 1);
  EXPECT_EQ(names, (TextList{u"A", u"B"}));
  ASSERT_EQ(reg.EnumValues(kHkeyCurrentUser, kKey, names), 1);
  EXPECT_EQ(names, (TextList{u"z"}));
  // Deleting "a" removes the subkey A because names ignore case, so the repeat fails.
  EXPECT_EQ(reg.DeleteKey(kHkeyCurrentUser, kKey, u"a"), 1);
  EXPECT_EQ(reg.DeleteKey(kHkeyCurrentUser, kKey, u"a"), 0);
  EXPECT_EQ(reg.GetMessage(), Text(kRegMsgDeleteKeyFailed) + kKey + u"\\[a]");
  // Test still holds subkey B, so deleting Test fails.
  EXPECT_EQ(reg.DeleteKey(kHkeyCurrentUser, u"Software\\Tarnwell", u"Test"), 0);  // has a subkey
  EXPECT_EQ(reg.DeleteValue(kHkeyCurrentUser, kKey, u""), 0);
}

TEST_F(RegAccessTest, BrokenRegistryFileGivesDefaults) {
  // One unparsable dword makes the whole store fail to open, so reads give defaults and writes
  // fail without touching the file's bytes.
  scratch.Write("registry.reg", "[Software\\Tarnwell\\Test]\n\"v\"=dword:zz\n");
  EXPECT_EQ(reg.GetDword(kHkeyCurrentUser, kKey, u"v", 5), 5u);
  EXPECT_EQ(reg.GetMessage(), Text(kRegMsgOpenFailed) + kKey);
  EXPECT_EQ(reg.WriteDword(kHkeyCurrentUser, kKey, u"v", 1), 0);
  EXPECT_EQ(scratch.Read("registry.reg"), "[Software\\Tarnwell\\Test]\n\"v\"=dword:zz\n");
}

TEST_F(RegAccessTest, RegistryBaseIsReadOnceAndWrittenBack) {
  // The first call writes the base back under "RegKey_Base は", which the query below finds.
  EXPECT_EQ(GetRegKeyBase(), u"Tarnwell");
  plat::RegValue v;
  ASSERT_EQ(plat::RegQueryValue("Software\\Tarnwell", "RegKey_Base は", v), plat::RegStatus::kOk);
  EXPECT_EQ(v.text, "Tarnwell");
  EXPECT_EQ(GetProductRegKey(), u"Software\\Tarnwell\\Tarnwell\\");
  // A default value names another base; it is read once a run.
  ASSERT_EQ(reg.WriteString(kHkeyCurrentUser, u"Software\\Tarnwell", u"", u"Other"), 1);
  EXPECT_EQ(GetRegKeyBase(), u"Tarnwell");
  // Once the cache is cleared, the default value "Other" becomes the base and is written back.
  ResetRegKeyBaseForTest();
  EXPECT_EQ(GetProductRegKey(), u"Software\\Other\\Tarnwell\\");
  ASSERT_EQ(plat::RegQueryValue("Software\\Tarnwell", "RegKey_Base は", v), plat::RegStatus::kOk);
  EXPECT_EQ(v.text, "Other");
}

TEST_F(RegAccessTest, FileWaitSeconds) {
  // With no stored value the wait is 10; a stored 0 is used as it is, not replaced by the default.
  EXPECT_EQ(GetFileWaitSeconds(), 10u);
  ASSERT_EQ(reg.WriteDword(kHkeyCurrentUser, u"Software\\Tarnwell\\Tarnwell\\FileWait", u"Wait_MaxCount_sec", 0), 1);
  EXPECT_EQ(GetFileWaitSeconds(), 0u);
}

TEST_F(RegAccessTest, RegKeyPathOfTheSettingsStore) {
  // With no profile app the section comes back unchanged; SetProfileApp(nullptr) at the end
  // restores that state for later tests.
  EXPECT_EQ(GetRegKeyPath(u"prof", u"Sec"), u"Sec");
  ProfileApp app{u"pagelift", u"Maker", true};
  SetProfileApp(&app);
  EXPECT_EQ(GetRegKeyPath(u"pagelift", u"Sec"), u"Software\\Maker\\pagelift\\Sec");
  SetProfileApp(nullptr);
}

TEST(ValueText, NumberForms) {
  // The sign counts toward the nine characters, so -5 becomes "-00000005".
  EXPECT_EQ(IntToText09(10), u"000000010");
  EXPECT_EQ(IntToText09(-5), u"-00000005");
  EXPECT_EQ(DoubleToTextShort(0.1234567), u"0.123457");
  // Leading blanks are skipped and parsing stops at the first non-digit; overflow clamps to
  // 2147483647, and text without digits gives 0.
  EXPECT_EQ(TextToInt(u"  -12x"), -12);
  EXPECT_EQ(TextToInt(u"99999999999"), 2147483647);
  EXPECT_EQ(TextToInt(u"x"), 0);
  EXPECT_EQ(TextToDoubleValue(u" 1.5e3z"), 1500.0);
  EXPECT_EQ(TextToDoubleValue(u"abc"), 0.0);
  // Quotes are stripped and missing coordinates become 0.
  EXPECT_EQ(TextToRect(u"'1 2'"), (plat::WinRect{1, 2, 0, 0}));
  EXPECT_EQ(RectToText({10, 20, 300, 400}, true, false), u"000000010 000000020 000000300 000000400");
}

// Settings numbers keep the point under a locale with a decimal comma.
TEST(ValueText, TheLocaleChangesNothing) {
  testsupport::ScopedLocale german;
  ASSERT_TRUE(german.ok()) << german.missing();
  EXPECT_EQ(TextToDoubleValue(u"1.5e3"), 1500.0);
  // The comma ends the number, so "2,5" reads as 2 even under this locale.
  EXPECT_EQ(TextToDoubleValue(u"2,5"), 2.0);
  EXPECT_EQ(DoubleToTextShort(0.1234567), u"0.123457");
}

// Numbers in settings read as the C runtime reads them: an overflow is an
// infinity, an underflow zero, and a sign only in front of digits.
TEST(ValueText, TextToDoubleValueAsTheCRuntime) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char16_t* text;
    double value;
  } cases[] = {
      {u"1e400", inf},   {u"-1e400", -inf}, {u"1.8e308", inf}, {u" +1.8e308x", inf}, {u"1e-400", 0.0},
      {u"--1.289", 0.0}, {u"+-1", 0.0},     {u"-+1", 0.0},     {u"- 1", 0.0},        {u"-.5", -0.5},
      {u"+.5e1", 5.0},   {u"1.7976931348623157e308", 1.7976931348623157e308},          {u"4.9e-324", 4.9e-324},
      {u"12e", 12.0},    {u"-", 0.0},       {u"", 0.0},
  };
  // Each case shows one rule: "1.8e308" is beyond the largest double and becomes infinity, "12e"
  // stops before its bare exponent, and "4.9e-324" keeps the smallest subnormal.
  for (const auto& c : cases) EXPECT_EQ(TextToDoubleValue(c.text), c.value) << testing::PrintToString(std::u16string(c.text));
}

}  // namespace
