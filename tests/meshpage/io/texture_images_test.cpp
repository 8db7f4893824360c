// Which files a texture can be taken from: by their first bytes alone.
#include "meshpage/io/texture_images.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"

namespace {

TEST(TextureImagesTest, TheFirstBytesTell) {
  // A TGA header: no colour map, true colour, 2 x 2 pixels of 24 bits.
  const std::string tga = std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x02\x00\x18\x00", 18);
  const struct {
    const char* name;
    std::string bytes;
    bool image;
  } cases[] = {
      {"a.png", std::string("\x89PNG\r\n\x1A\n", 8), true},
      {"a.jpg", "\xFF\xD8\xFF\xE0", true},
      {"a.gif", "GIF89a", true},
      {"a.bmp", "BM" + std::string(16, '\0'), true},
      {"cut.bmp", "BM", true},  // only the signature is looked at
      {"a.webp", std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), true},
      {"a.tga", tga, true},
      {"tga.png", tga, false},  // a TGA header counts only with its extension
      {"bad.tga", tga.substr(0, 16) + std::string("\x07\x00", 2), false},  // 7 bits a pixel
      {"palmtop.rgb", std::string("\x01\xDA\x01\x01\x00\x02", 6), false},
      {"text.png", "not a picture", false},
      {"empty.png", "", false},
      {"cut.png", std::string("\x89PNG\r\n", 6), false},  // the signature itself cut short
  };
  testsupport::Scratch scratch;
  for (const auto& c : cases) {
    scratch.Write(c.name, c.bytes);
    EXPECT_EQ(IsTextureImage(scratch.Join(c.name)), c.image) << c.name;
  }
  EXPECT_FALSE(IsTextureImage(scratch.Join("missing.png")));
  EXPECT_FALSE(IsTextureImage(scratch.path()));
}

}  // namespace
