#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* utf8;
  const char* cp932;
};

TEST(TextCodec, RoundTripsKanaKanjiAndBackslash) {
  const Case cases[] = {
      {"abc", "abc"},
      {"\xE3\x81\x82", "\x82\xA0"},          // あ
      {"\xE8\xA1\xA8", "\x95\x5C"},          // 表: trail byte 0x5C
      {"a\\b", "a\\b"},                      // backslash stays a backslash
      {"\xEF\xBD\xB1", "\xB1"},              // half-width katakana ｱ
  };
  for (const Case& c : cases) {
    std::u16string w = plat::Utf8ToUtf16(c.utf8);
    EXPECT_EQ(plat::Utf16ToCp932(w), c.cp932) << c.utf8;
    EXPECT_EQ(plat::Cp932ToUtf16(c.cp932), w) << c.utf8;
    EXPECT_EQ(plat::Utf16ToUtf8(w), c.utf8);
  }
}

TEST(TextCodec, Utf8MalformedBecomesReplacement) {
  EXPECT_EQ(plat::Utf8ToUtf16("\xC3" "A"), std::u16string(u"\uFFFDA"));
  EXPECT_EQ(plat::Utf8ToUtf16("\xFF"), std::u16string(u"\uFFFD"));
  EXPECT_EQ(plat::Utf8ToUtf16("\xC0\x80"), std::u16string(u"\uFFFD\uFFFD"));  // overlong
  EXPECT_EQ(plat::Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
  EXPECT_EQ(plat::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(TextCodec, WellFormedUtf8) {
  const struct {
    std::string_view bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xE3\x81\x82\xF0\x9F\x98\x80", true},  // あ and an emoji
      {std::string_view("a\0b", 3), true},          // NUL is a character
      {"\xC3", false},                             // cut short
      {"\xC0\x80", false},                         // overlong
      {"\xE0\x80\xAF", false},                     // overlong
      {"\xED\xA0\x80", false},                     // surrogate
      {"\xF4\x90\x80\x80", false},                 // above U+10FFFF
      {"\x80", false},                             // stray continuation
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextCodec, UnmappableBecomesDefaultCharacter) {
  EXPECT_EQ(plat::Utf16ToCp932(u"a\u00E9b"), "a_b");
  EXPECT_EQ(plat::Utf16ToCp932(u"\U0001F600"), "_");
  std::string out;
  EXPECT_FALSE(plat::Utf8ToCp932Exact("caf\xC3\xA9", out));
  EXPECT_TRUE(plat::Utf8ToCp932Exact("\xE8\xA1\xA8.obj", out));
  EXPECT_EQ(out, "\x95\x5C.obj");
}

// A character whose code page 932 form reads back as another one is a
// character the code page cannot hold: the yen sign would become a backslash,
// a path separator.
TEST(TextCodec, OneWayMappingsBecomeTheDefaultCharacter) {
  const char16_t* oneWay[] = {u"\u00A5", u"\u203E", u"\u00A2", u"\u00A3", u"\u00AC",
                              u"\u2014", u"\u2016", u"\u2212", u"\u301C"};
  for (const char16_t* c : oneWay) {
    const std::u16string text = std::u16string(u"..") + c + u"x";
    EXPECT_EQ(plat::Utf16ToCp932(text), ".._x") << plat::Utf16ToUtf8(text);
  }
  // Their code page 932 forms stand for other characters, which stay.
  EXPECT_EQ(plat::Utf16ToCp932(u"\\~\uFFE0\u2015\u2225\uFF0D\uFF5E"), "\\~\x81\x91\x81\x5C\x81\x61\x81\x7C\x81\x60");
}

}  // namespace
