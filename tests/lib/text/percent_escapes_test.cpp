// Percent escapes: decoded to bytes, anything that is not an escape as written.
#include "lib/text/percent_escapes.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEscapesTest, DecodeTable) {
  const struct {
    std::string_view text;
    std::string_view bytes;
  } cases[] = {
      {"my%20texture.png", "my texture.png"},
      {"%E3%81%82%e3%81%84", "\xE3\x81\x82\xE3\x81\x84"},  // either case of hex digit
      {"a%2Fb%5c", "a/b\\"},
      {"%00", std::string_view("\0", 1)},
      {"100%", "100%"},
      {"%2", "%2"},
      {"%zz%2g", "%zz%2g"},
      {"%%41", "%A"},
      {"%2520", "%20"},  // once only
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodePercent(c.text), c.bytes) << c.text;
}

}  // namespace
