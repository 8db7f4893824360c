// Base64 decoding: the RFC's test vectors, text over several lines, the
// padding, characters outside the alphabet, and every byte value.
#include "lib/bytes/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Base64, Rfc4648Vectors) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
  };
  for (const auto& c : cases) {
    const Base64Result r = Base64Decode(c.text);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.bytes) << c.text;
    EXPECT_EQ(r.skipped, 0u) << c.text;
  }
}

TEST(Base64, WhiteSpacePaddingAndStrayCharacters) {
  const struct {
    const char* text;
    std::string bytes;
    size_t skipped;
  } cases[] = {
      // Line breaks and blanks anywhere, inside a group too, change nothing.
      {"Zm9v\r\nYmFy", "foobar", 0},
      {"Zm\n9vY\tmFy \r\n", "foobar", 0},
      {"  Z m 9 v Y g = =  ", "foob", 0},
      // The first "=" ends the data: nothing after it counts, and padding adds no byte.
      {"Zg==Zm9v", "f", 0},
      {"Zm8=\nZm9v", "fo", 0},
      {"=Zm9v", "", 0},
      // Without padding the whole bytes there are still come out; a lone
      // last character (6 bits) makes none.
      {"Zm9vYg", "foob", 0},
      {"Zm9vY", "foo", 0},
      // Characters outside the alphabet are passed over and counted.
      {"Zm9v*YmFy", "foobar", 1},
      {"Z-m_9.v", "foo", 3},
      {"\xE3\x81\x82Zm9v", "foo", 3},
      {"!!!!", "", 4},
      // URL-safe letters are not the standard alphabet.
      {"-_-_", "", 4},
  };
  for (const auto& c : cases) {
    const Base64Result r = Base64Decode(c.text);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.bytes) << c.text;
    EXPECT_EQ(r.skipped, c.skipped) << c.text;
  }
  // A NUL inside a view is a stray character like any other.
  const Base64Result nul = Base64Decode(std::string_view("Zm\0" "9v", 5));
  EXPECT_EQ(std::string(nul.bytes.begin(), nul.bytes.end()), "foo");
  EXPECT_EQ(nul.skipped, 1u);
}

// Every byte value, in every position of a group, through an encoder written
// here from the RFC's table, wrapped at 76 characters with CR LF.
TEST(Base64, EveryByteValueAcrossLines) {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t extra = 0; extra < 3; ++extra) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256 * 3; ++i) bytes.push_back(static_cast<uint8_t>((i * 7 + i / 256) & 0xFF));
    bytes.resize(bytes.size() - extra);
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      const uint32_t b0 = bytes[i], b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0,
                     b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
      const uint32_t group = b0 << 16 | b1 << 8 | b2;
      text += alphabet[group >> 18];
      text += alphabet[(group >> 12) & 63];
      text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
      text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
      if ((i / 3 + 1) % 19 == 0) text += "\r\n";
    }
    const Base64Result r = Base64Decode(text);
    EXPECT_EQ(r.bytes, bytes) << extra;
    EXPECT_EQ(r.skipped, 0u);
    EXPECT_LE(r.bytes.size(), text.size() * 3 / 4);
  }
}

}  // namespace
