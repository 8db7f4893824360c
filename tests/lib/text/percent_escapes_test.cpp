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

// File addresses of this machine give their paths, escapes decoded; other
// schemes and other machines give none.
TEST(PercentEscapesTest, FileUriTable) {
  const struct {
    std::string_view uri;
    FileUri kind;
    std::string_view path;
  } cases[] = {
      {"file:///home/kim/My%20models/a.obj", FileUri::kLocal, "/home/kim/My models/a.obj"},
      {"file://localhost/home/kim/a.obj", FileUri::kLocal, "/home/kim/a.obj"},
      {"FILE://LocalHost/a%E5%86%99.obj", FileUri::kLocal, "/a\xE5\x86\x99.obj"},
      {"file:/tmp/a%2Fb", FileUri::kLocal, "/tmp/a/b"},
      {"file:///a%00b", FileUri::kLocal, std::string_view("/a\0b", 4)},  // the caller refuses the NUL
      {"file://elsewhere/home/kim/a.obj", FileUri::kOtherMachine, ""},
      {"file://localhost.evil/a.obj", FileUri::kOtherMachine, ""},
      {"file://", FileUri::kOtherMachine, ""},
      {"file:relative/a.obj", FileUri::kNotAFileUri, ""},
      {"file:", FileUri::kNotAFileUri, ""},
      {"http://host/a.obj", FileUri::kNotAFileUri, ""},
      {"/home/kim/a%20b.obj", FileUri::kNotAFileUri, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(ReadFileUri(c.uri, path), c.kind) << c.uri;
    EXPECT_EQ(path, c.path) << c.uri;
  }
}

}  // namespace
