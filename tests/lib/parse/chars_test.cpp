#include "lib/parse/chars.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

namespace {

// Every ASCII character is classed as the C runtime classes it in the "C"
// locale; nothing beyond ASCII is in a class, whatever its low byte.
TEST(ParseChars, ClassesAreTheCLocalesOnAsciiAndEmptyBeyond) {
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  for (int c = 0; c < 0x80; ++c) {
    const bool space = std::isspace(c) != 0;
    const int hex = std::isxdigit(c) ? (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10) : -1;
    EXPECT_EQ(IsCSpace(static_cast<char>(c)), space) << c;
    EXPECT_EQ(IsCSpace(static_cast<char16_t>(c)), space) << c;
    EXPECT_EQ(IsDecimalDigit(static_cast<char>(c)), std::isdigit(c) != 0) << c;
    EXPECT_EQ(HexDigitValue(static_cast<char>(c)), hex) << c;
    EXPECT_EQ(HexDigitValue(static_cast<char16_t>(c)), hex) << c;
  }
  for (const int c : {0x80, 0x85, 0xA0, 0xB9, 0xFF}) {
    EXPECT_FALSE(IsCSpace(static_cast<char>(c))) << c;  // a code page 932 byte
    EXPECT_EQ(HexDigitValue(static_cast<char>(c)), -1) << c;
  }
  // UTF-16 units whose low byte is a digit, a letter or a blank.
  for (const char16_t c : {u'\u0130', u'\u0141', u'\u0109', u'\u0120', u'\uFF10', u'\uFF41', u'\u3000', u'\u00A0'}) {
    EXPECT_FALSE(IsCSpace(c)) << static_cast<int>(c);
    EXPECT_FALSE(IsDecimalDigit(c)) << static_cast<int>(c);
    EXPECT_EQ(HexDigitValue(c), -1) << static_cast<int>(c);
  }
}

TEST(ParseChars, TrimmedViews) {
  const struct {
    std::string_view text, left, both;
  } cases[] = {
      {"", "", ""},
      {" \t\r\n\v\f", "", ""},
      {"  a b  ", "a b  ", "a b"},
      {"\va\f", "a\f", "a"},
      {"x", "x", "x"},
      {"\x81\x40 ", "\x81\x40 ", "\x81\x40"},  // a code page 932 blank is no C blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimCSpaceLeft(c.text), c.left) << c.text;
    EXPECT_EQ(TrimCSpace(c.text), c.both) << c.text;
    const std::u16string wide(c.text.begin(), c.text.end());
    const std::u16string wideBoth(c.both.begin(), c.both.end());
    EXPECT_EQ(TrimCSpace(std::u16string_view(wide)), wideBoth) << c.text;
  }
  EXPECT_EQ(TrimCSpace(u"\u3000a\u3000"), u"\u3000a\u3000");
  // A view into the same characters, not a copy.
  const std::string_view text = "  ab ";
  EXPECT_EQ(TrimCSpace(text).data(), text.data() + 2);
}

}  // namespace
