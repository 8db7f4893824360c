// AMF textures: the "texture" element, the id text of a part, the channel
// choice, and the bitmap files checked pixel by pixel, with the bounds that
// keep a few bytes from naming a huge bitmap.
#include "meshpage/readers_xml/amf_textures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/scratch.h"

namespace {

// The model the bitmaps are made from.
const Text kModel = "m.amf";

AmfTexture Channel(const char* id, int32_t width, int32_t height, std::vector<uint8_t> bytes) {
  AmfTexture t;
  t.id = id;
  t.width = width;
  t.height = height;
  t.bytes = std::move(bytes);
  return t;
}

// A 32-bit BMP file read back: size and pixels (0xAARRGGBB) top row first.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rows;  // top row first
};

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

Picture ReadBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
  const uint32_t offset = Le32(b, 10);
  p.width = static_cast<int32_t>(Le32(b, 18));
  p.height = static_cast<int32_t>(Le32(b, 22));
  EXPECT_EQ(uint8_t(b[28]), 32);
  if (b.size() < offset + size_t(p.width) * p.height * 4) return Picture();
  for (int32_t y = p.height - 1; y >= 0; --y)
    for (int32_t x = 0; x < p.width; ++x) p.rows.push_back(Le32(b, offset + (size_t(y) * p.width + x) * 4));
  return p;
}

uint32_t Grey(uint8_t v) { return 0xFF000000u | uint32_t{v} << 16 | uint32_t{v} << 8 | v; }
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

class AmfTextures : public ::testing::Test {
 protected:
  testsupport::Scratch scratch_;
  std::vector<std::string> dump_;
  ScopedLogSink sink_{[this](const Text& t) {
    dump_.push_back(t);
    return true;
  }};
};

TEST_F(AmfTextures, ReadsTheElement) {
  const struct {
    const char* xml;
    const char* id;
    int32_t width, height;
    std::vector<uint8_t> bytes;
    size_t dumped;
  } cases[] = {
      {"<texture id='7' width='2' height='3' depth='4' type='grayscale'>AQID</texture>", "7", 2, 3, {1, 2, 3}, 0},
      // Base64 over several lines, as exporters write it, with its padding.
      {"<texture id='a' width='2x' height=' 1'>\n  AQIDBAUG\r\n  Bw==\n</texture>", "a", 2, 1, {1, 2, 3, 4, 5, 6, 7}, 0},
      // A stray character is passed over and said once.
      {"<texture id='s' width='1' height='1'>AQ*ID!</texture>", "s", 1, 1, {1, 2, 3}, 1},
      {"<texture>AQID</texture>", "", 0, 0, {1, 2, 3}, 0},
      {"<texture width='-5' height='abc'/>", "", -5, 0, {}, 0},
      {"<image id='7' width='2' height='3'>AQID</image>", "", 0, 0, {}, 0},
  };
  for (const auto& c : cases) {
    dump_.clear();
    const AmfTexture t = ReadAmfTexture(ParseXml(c.xml));
    EXPECT_EQ(t.id, c.id) << c.xml;
    EXPECT_EQ(t.width, c.width) << c.xml;
    EXPECT_EQ(t.height, c.height) << c.xml;
    EXPECT_EQ(t.depth, 1) << c.xml;
    EXPECT_EQ(t.bytes, c.bytes) << c.xml;
    EXPECT_EQ(dump_.size(), c.dumped) << c.xml;
  }
}

TEST_F(AmfTextures, IdTextAndFileName) {
  const struct {
    const char* text;
    const char *red, *green, *blue, *alpha;
    const char* file;
  } cases[] = {
      {"R=1 G=2 B=3 a= ", "1", "2", "3", "", "R_1_G_2_B_3_a__.bmp"},
      {"R= G= B= a= ", "", "", "", "", "R__G__B__a__.bmp"},
      {"R=red\tG=x y", "red", "x", "", "non", "R_red_G_x_y.bmp"},
      {"", "non", "non", "non", "non", ".bmp"},
      {"R=\xE3\x81\x82 ", "\xE3\x81\x82", "non", "non", "non", "R_____.bmp"},
  };
  for (const auto& c : cases) {
    const AmfTextureIds ids = SplitAmfTextureIds(c.text);
    EXPECT_EQ(ids.red, c.red) << c.text;
    EXPECT_EQ(ids.green, c.green) << c.text;
    EXPECT_EQ(ids.blue, c.blue) << c.text;
    EXPECT_EQ(ids.alpha, c.alpha) << c.text;
    EXPECT_EQ(AmfBitmapName(c.text), c.file) << c.text;
  }
}

TEST_F(AmfTextures, TwoByTwoBitmapPixelByPixel) {
  // The first row of the channel is the top of the picture.
  const std::vector<AmfTexture> textures = {Channel("1", 2, 2, {10, 20, 30, 40})};
  const Text path = WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "R_1_G_1_B_1_a__.bmp");
  EXPECT_NE(path.find(scratch_.path()), std::string::npos) << path;
  EXPECT_NE(path.find("/convert/amf/"), std::string::npos) << path;
  const Picture p = ReadBmp(path);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.rows, (std::vector<uint32_t>{Grey(10), Grey(20), Grey(30), Grey(40)}));
}

TEST_F(AmfTextures, ChannelChoice) {
  // Three channels of 3 x 1, and a fourth of another size.
  const std::vector<AmfTexture> textures = {
      Channel("r", 3, 1, {1, 2, 3}), Channel("g", 3, 1, {4, 5, 6}), Channel("b", 3, 1, {7, 8, 9}),
      Channel("g", 3, 1, {14, 15, 16}),  // a later texture of an id wins
      Channel("w", 2, 1, {100, 101}),
  };
  const struct {
    const char* ids;
    int32_t width;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"R=r G=g B=b a=x ", 3, {Rgb(1, 14, 7), Rgb(2, 15, 8), Rgb(3, 16, 9)}},
      // A missing red takes the green; the picture has the green's size then.
      {"R=? G=w B=b a= ", 2, {Rgb(100, 100, 7), Rgb(101, 101, 8)}},
      // A missing green takes the blue; a missing blue the red.
      {"R=r G=? B=b a= ", 3, {Rgb(1, 7, 7), Rgb(2, 8, 8), Rgb(3, 9, 9)}},
      {"R=r G=g B=? a= ", 3, {Rgb(1, 14, 1), Rgb(2, 15, 2), Rgb(3, 16, 3)}},
      // Nothing known: the first texture for all three, grey.
      {"R= G= B= a= ", 3, {Grey(1), Grey(2), Grey(3)}},
      {"", 3, {Grey(1), Grey(2), Grey(3)}},
      // A shorter green or blue reads as 255 where it ends.
      {"R=r G=w B=w a= ", 3, {Rgb(1, 100, 100), Rgb(2, 101, 101), Rgb(3, 255, 255)}},
  };
  for (const auto& c : cases) {
    const Text path = WriteAmfTextures(textures, c.ids, kModel);
    ASSERT_FALSE(path.empty()) << c.ids;
    const Picture p = ReadBmp(path);
    EXPECT_EQ(p.width, c.width) << c.ids;
    EXPECT_EQ(p.height, 1) << c.ids;
    EXPECT_EQ(p.rows, c.pixels) << c.ids;
  }
}

TEST_F(AmfTextures, EachCallWritesItsOwnFolder) {
  const std::vector<AmfTexture> textures = {Channel("1", 1, 1, {9})};
  const Text a = WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel);
  const Text b = WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_NE(a.substr(0, a.rfind('/')), b.substr(0, b.rfind('/')));
}

TEST_F(AmfTextures, SizesOutOfBoundsWriteNothing) {
  const struct {
    int32_t width, height;
    size_t bytes;
    bool written;
    int32_t writtenWidth;
  } cases[] = {
      {2, 2, 4, true, 2},
      // A few bytes naming a huge bitmap: the size bound refuses it.
      {20000, 20000, 12, false, 0},
      // Fewer bytes than the size: written, the rest filled.
      {3, 2, 5, true, 3},
      // Cut to 20000.
      {20001, 1, 20001, true, 20000},
      {-1, 5, 5, false, 0},
      {0, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    dump_.clear();
    const std::vector<AmfTexture> textures = {Channel("1", c.width, c.height, std::vector<uint8_t>(c.bytes, 7))};
    const Text path = WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel);
    EXPECT_EQ(!path.empty(), c.written) << c.width << " x " << c.height;
    EXPECT_EQ(dump_.size(), c.written ? 0u : 1u) << c.width << " x " << c.height;
    if (c.written) {
      EXPECT_EQ(ReadBmp(path).width, c.writtenWidth);
    }
  }
  EXPECT_EQ(WriteAmfTextures({}, "R=1 G=1 B=1 a= ", kModel), "");
}

// Channels shorter than the size, the red one included, read as 255 where
// their bytes end; a channel of no bytes is all 255.
TEST_F(AmfTextures, ShortChannelsAreFilled) {
  const std::vector<AmfTexture> textures = {
      Channel("r", 2, 2, {10, 20, 30}), Channel("g", 2, 2, {40}), Channel("b", 2, 2, {}),
      Channel("full", 2, 2, {1, 2, 3, 4}),
  };
  const struct {
    const char* ids;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"R=r G=g B=b a= ", {Rgb(10, 40, 255), Rgb(20, 255, 255), Rgb(30, 255, 255), Rgb(255, 255, 255)}},
      {"R=r G=full B=full a= ", {Rgb(10, 1, 1), Rgb(20, 2, 2), Rgb(30, 3, 3), Rgb(255, 4, 4)}},
      {"R=b G=b B=b a= ", {Grey(255), Grey(255), Grey(255), Grey(255)}},
  };
  for (const auto& c : cases) {
    const Text path = WriteAmfTextures(textures, c.ids, kModel);
    ASSERT_FALSE(path.empty()) << c.ids;
    const Picture p = ReadBmp(path);
    EXPECT_EQ(p.width, 2) << c.ids;
    EXPECT_EQ(p.height, 2) << c.ids;
    EXPECT_EQ(p.rows, c.pixels) << c.ids;
  }
  EXPECT_TRUE(dump_.empty());
}

TEST_F(AmfTextures, LargestBitmapAndTheFileBudget) {
  // 8192 x 8193 is one row above the largest bitmap, with the bytes there.
  dump_.clear();
  std::vector<AmfTexture> big = {Channel("1", 8192, 8193, std::vector<uint8_t>(size_t{8192} * 8193, 1))};
  EXPECT_EQ(WriteAmfTextures(big, "R=1 G=1 B=1 a= ", kModel), "");
  ASSERT_EQ(dump_.size(), 1u);
  EXPECT_NE(dump_[0].find("too large"), std::string::npos) << dump_[0];

  // The budget: a bitmap that fits is taken off it, the next that does not fit is refused.
  const std::vector<AmfTexture> textures = {Channel("1", 4, 2, std::vector<uint8_t>(8, 1))};
  AmfBitmapBudget budget;
  budget.pixels = 12;
  EXPECT_FALSE(WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel, &budget).empty());
  EXPECT_EQ(budget.pixels, 4);
  EXPECT_EQ(WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel, &budget), "");
  EXPECT_EQ(budget.pixels, 4);

  // Once no convert folder can be made, the file's other parts try no more.
  dump_.clear();
  const testsupport::Scratch other;
  other.Write("tmp/Tarnwell.tmp/convert/amf", "a file where the folder would go");
  AmfBitmapBudget fresh;
  EXPECT_EQ(WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel, &fresh), "");
  EXPECT_FALSE(fresh.folders);
  const size_t lines = dump_.size();
  EXPECT_EQ(WriteAmfTextures(textures, "R=1 G=1 B=1 a= ", kModel, &fresh), "");
  EXPECT_EQ(dump_.size(), lines);
}

}  // namespace
