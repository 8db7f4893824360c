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

// An image the page cannot show is named by its format: an SGI image by its
// magic 01 DA and a header of sane fields (storage, bytes a channel,
// dimension, sizes), whatever its name; anything else is no such image.
TEST(TextureImagesTest, FormatsThePageCannotShow) {
  // Magic, storage, bytes a channel, dimension, x, y and z size.
  const auto sgi = [](int storage, int bpc, int dimension, int x, int y, int z) {
    std::string head = {'\x01', '\xDA', static_cast<char>(storage), static_cast<char>(bpc)};
    for (int v : {dimension, x, y, z}) head += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    return head + std::string(500, '\0');
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* format;
  } cases[] = {
      {"an RGB image, run-length", sgi(1, 1, 3, 256, 128, 3), "SGI image"},
      {"a grey image, verbatim, two bytes a channel", sgi(0, 2, 2, 64, 64, 1), "SGI image"},
      {"a row, no height given", sgi(0, 1, 1, 64, 0, 0), "SGI image"},
      {"the header alone", sgi(0, 1, 3, 8, 8, 4).substr(0, 12), "SGI image"},
      {"the magic alone", "\x01\xDA", ""},
      {"a storage of 2", sgi(2, 1, 3, 8, 8, 3), ""},
      {"three bytes a channel", sgi(0, 3, 3, 8, 8, 3), ""},
      {"no dimension", sgi(0, 1, 0, 8, 8, 3), ""},
      {"four dimensions", sgi(0, 1, 4, 8, 8, 3), ""},
      {"no width", sgi(0, 1, 3, 0, 8, 3), ""},
      {"no height", sgi(0, 1, 2, 8, 0, 3), ""},
      {"no channel", sgi(0, 1, 3, 8, 8, 0), ""},
      {"a PNG", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(20, '\0'), ""},
      {"text", "not a picture at all", ""},
      {"nothing", "", ""},
  };
  testsupport::Scratch scratch;
  for (const auto& c : cases) {
    scratch.Write("t.rgb", c.bytes);
    EXPECT_EQ(UnshownImageFormat(scratch.Join("t.rgb")), c.format) << c.what;
    // Never taken as an image the page shows.
    EXPECT_FALSE(IsTextureImage(scratch.Join("t.rgb")) && *c.format) << c.what;
  }
  scratch.Write("palm.png", sgi(1, 1, 3, 256, 128, 3));
  EXPECT_EQ(UnshownImageFormat(scratch.Join("palm.png")), "SGI image");
  EXPECT_EQ(UnshownImageFormat(scratch.Join("missing.rgb")), "");
  EXPECT_EQ(UnshownImageFormat(scratch.path()), "");
}

}  // namespace
