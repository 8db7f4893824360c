/*
 * Checks the q_DIB bitmap and the functions built around it. Create clamps the requested size and
 * builds a header whose fields are read back as little-endian words. Pixels are read and written
 * by x and y. DibFromBits, DibFromMemoryDC and DibFromBitmap turn other pixel layouts into 32-bit
 * pixels. SaveBMP writes a file whose bytes are checked field by field. Le32 and HeaderField
 * decode four bytes at a time for these checks, and the save tests run in a scratch folder with a
 * fake clock installed.
 */
#include "lib/bitmap/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/scratch.h"

namespace {

// Copies each char into one Text element without decoding, so it only suits plain ASCII paths.
Text Ascii(const std::string& s) { return Text(s.begin(), s.end()); }

// Builds the word from byte at+3 down to byte at, so the first byte ends up least significant:
// bytes 01 00 20 00 give 0x00200001. The caller must keep at + 4 within s.
uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// Copies the header into a string so Le32 can be reused. The offset counts bytes from the start of
// the header.
uint32_t HeaderField(const q_DIB& d, size_t at) {
  return Le32(std::string(d.Header().begin(), d.Header().end()), at);
}

// A failed Create still leaves one pixel and a full-size header. Width 25000 is cut to 20000, and
// a negative side becomes 0.
TEST(QDib, CreateClampsAndMarksEmptySizes) {
  struct Case {
    int32_t w, h, gotW, gotH;
    bool ok;
    size_t pixels;
  };
  const Case cases[] = {
      {25000, -5, 20000, 0, false, 1},
      {0, 0, 0, 0, false, 1},
      {2, 3, 2, 3, true, 6},
      {-1, 7, 0, 7, false, 1},
  };
  for (const Case& c : cases) {
    q_DIB d;
    // Create succeeds only when both sides end up positive.
    EXPECT_EQ(d.Create(c.w, c.h), c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(d.GetWidth(), c.gotW);
    EXPECT_EQ(d.GetHeight(), c.gotH);
    EXPECT_EQ(d.Pixels().size(), c.pixels);
    EXPECT_EQ(d.IsEmpty(), !c.ok);
    EXPECT_EQ(d.Header().size(), 1064u);
  }
}

TEST(QDib, HeaderValues) {
  q_DIB d;
  ASSERT_TRUE(d.Create(2, 3));
  // Offset 12 packs two 16-bit fields, and offset 20 is 2 * 3 pixels * 4 bytes = 24.
  EXPECT_EQ(HeaderField(d, 0), 40u);
  EXPECT_EQ(HeaderField(d, 12), 0x00200001u);  // planes 1, 32 bits
  EXPECT_EQ(HeaderField(d, 16), 0u);           // BI_RGB
  EXPECT_EQ(HeaderField(d, 20), 24u);          // image size
  for (uint32_t p : d.Pixels()) EXPECT_EQ(p, 0u);
  // Growing keeps the pixels that were there.
  d.SetPixel(1, 0, 0x11);
  ASSERT_TRUE(d.Create(2, 4));
  EXPECT_EQ(d.GetPixel(1, 0), 0x11u);
  // Unlike a failed Create, Clear empties the header and resets the width.
  EXPECT_TRUE(d.Clear());
  EXPECT_TRUE(d.Header().empty());
  EXPECT_EQ(d.GetWidth(), 0);
  EXPECT_TRUE(d.IsEmpty());
}

TEST(QDib, PixelAccess) {
  q_DIB d;
  ASSERT_TRUE(d.Create(2, 3));
  // The pixels are filled in index order, so index = y * 2 + x.
  for (int i = 0; i < 6; ++i) d.Pixels()[i] = 100 + i;
  struct Case {
    int32_t x, y;
    uint32_t value;
  };
  // Tracing through index = y * 2 + x: (1,2) is index 5, giving 105. (5,2) is index 9, past the 6
  // pixels, so it reads 0. Any y outside 0..2 reads 0.
  const Case cases[] = {
      {0, 0, 100}, {1, 2, 105}, {2, 0, 102},  // x beyond the width reads the next row
      {0, 3, 0},   {-1, 0, 0},  {0, -1, 0},   {5, 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(d.GetPixel(c.x, c.y), c.value) << c.x << "," << c.y;
  EXPECT_TRUE(d.SetPixel(1, 1, 7));
  EXPECT_EQ(d.GetPixel(1, 1), 7u);
  EXPECT_FALSE(d.SetPixel(0, 3, 7));
  EXPECT_FALSE(d.SetPixel(-1, 0, 7));
  // 2 * 2 + 1 = 5.
  EXPECT_EQ(d.GetIndex(1, 2), 5);
}

TEST(QDib, HasAlpha) {
  struct Case {
    std::vector<uint32_t> px;
    bool alpha;
  };
  // Only a mix of alpha values counts. Pixels that are all 0xFF or all 0x00 in the top byte answer
  // false.
  const Case cases[] = {
      {{0xFF000000, 0xFFFFFFFF}, false},  // all opaque
      {{0x00FFFFFF, 0x00000000}, false},  // all without alpha
      {{0xFF000000, 0x00FFFFFF}, true},
      {{0x80000000}, true},
  };
  for (const Case& c : cases) {
    q_DIB d;
    // The result of Create is not checked, and the width is taken from the pixel vector.
    d.Create(static_cast<int32_t>(c.px.size()), 1);
    d.Pixels() = c.px;
    EXPECT_EQ(d.HasAlpha(), c.alpha);
  }
}

TEST(DibFrom, Bits32) {
  const uint32_t src[6] = {1, 2, 3, 4, 5, 6};
  q_DIB d = DibFromBits(src, 32, 3, 2);
  ASSERT_EQ(d.GetWidth(), 3);
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(DibFrom, Bits24WithRowPadding) {
  // Width 1: three bytes and one padding byte per row; every row converts.
  const uint8_t src[] = {0x01, 0x02, 0x03, 0xEE, 0x11, 0x12, 0x13, 0xEE, 0x21, 0x22, 0x23, 0xEE};
  // Each 24-bit pixel takes bytes b0 b1 b2 as 0xFF << 24 | b2 << 16 | b1 << 8 | b0, so 01 02 03
  // becomes 0xFF030201. Rows are rounded up to 4 bytes, so the 0xEE bytes never appear.
  q_DIB d = DibFromBits(src, 24, 1, 3);
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0xFF030201, 0xFF131211, 0xFF232221}));
  // Width 2: six bytes and two padding bytes.
  const uint8_t two[] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  d = DibFromBits(two, 24, 2, 2);
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}));
}

TEST(DibFrom, EmptyCases) {
  const uint32_t src[4] = {};
  // A null source, a non-positive side or an unsupported bit count all give an empty bitmap.
  EXPECT_TRUE(DibFromBits(nullptr, 32, 2, 2).Header().empty());
  EXPECT_TRUE(DibFromBits(src, 32, 0, 2).Header().empty());
  EXPECT_TRUE(DibFromBits(src, 16, 2, 2).Header().empty());
  EXPECT_TRUE(DibFromBits(src, 32, -2, -2).Header().empty());
  EXPECT_TRUE(DibFromBits(src, 8, 2, 2).Pixels().empty());
}

TEST(DibFrom, OversizedSourceCopiesOnlyTheClampedPart) {
  // 20001 x 1 source: the bitmap is clamped to 20000 and reads no further.
  std::vector<uint32_t> src(20001);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i);
  // Width 20001 is cut to 20000. The last pixel holds 19999, so source element 20000 is never
  // copied.
  q_DIB d = DibFromBits(src.data(), 32, 20001, 1);
  ASSERT_EQ(d.GetWidth(), 20000);
  ASSERT_EQ(d.Pixels().size(), 20000u);
  EXPECT_EQ(d.Pixels().back(), 19999u);
  // 2 x 20001 in 24 bits: rows keep the source stride.
  std::vector<uint8_t> rows(8 * 20001, 0x40);
  d = DibFromBits(rows.data(), 24, 2, 20001);
  EXPECT_EQ(d.GetHeight(), 20000);
  EXPECT_EQ(d.GetPixel(1, 19999), 0xFF404040u);
}

TEST(DibFrom, MemoryDC) {
  // A fresh MemoryDC holds nothing, so Release answers 0.
  MemoryDC dc;
  EXPECT_TRUE(DibFromMemoryDC(dc).Header().empty());  // no picture
  EXPECT_EQ(dc.Release(), 0);
  // A zero size still gives a 1 x 1 picture.
  ASSERT_EQ(dc.Create(0, 0, 32), 1);
  ASSERT_NE(dc.Header(), nullptr);
  EXPECT_EQ(dc.Header()->biWidth, 1);
  EXPECT_EQ(dc.Header()->biHeight, 1);
  ASSERT_EQ(dc.Create(3, 2, 32), 1);
  EXPECT_EQ(dc.Header()->biSizeImage, 24u);
  uint32_t px;
  // A freshly created 32-bit picture starts as opaque black.
  std::memcpy(&px, dc.Bits(), 4);
  EXPECT_EQ(px, 0xFF000000u);  // opaque black
  uint32_t white = 0xFFFFFFFF;
  // With a row of 3 * 4 = 12 bytes, byte offset 16 is pixel index 4, which is x 1 in row 1.
  std::memcpy(dc.Bits() + 4 * 4, &white, 4);  // second row, second pixel
  q_DIB d = DibFromMemoryDC(dc);
  EXPECT_EQ(d.GetWidth(), 3);
  EXPECT_EQ(d.GetPixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF000000u);
  // 24 bits: rows padded to 4 bytes, zeroed.
  ASSERT_EQ(dc.Create(1, 2, 24), 1);
  // A 1-pixel row is 3 bytes rounded up to 4, so two rows make 8.
  EXPECT_EQ(dc.Header()->biSizeImage, 8u);
  d = DibFromMemoryDC(dc);
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
  // Release answers 1 once a picture was held, and after that the header is gone.
  EXPECT_EQ(dc.Release(), 1);
  EXPECT_EQ(dc.Header(), nullptr);
}

TEST(DibFrom, BitmapAlwaysAsThirtyTwoBits) {
  // A 24-bit bitmap, rows top-down: the result is 32-bit and bottom-up.
  BitmapData b;
  b.width = 1;
  b.height = 2;
  b.bitCount = 24;
  b.bits = {1, 2, 3, 0, 4, 5, 6, 0};
  q_DIB d = DibFromBitmap(&b);
  // Unlike DibFromBits, this path leaves the alpha byte at 0 for 24-bit input.
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0x00060504, 0x00030201}));
  b.bitCount = 32;
  b.bits = {1, 2, 3, 4, 5, 6, 7, 8};
  d = DibFromBitmap(&b);
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0x08070605, 0x04030201}));
  // Two pixels a row: six bytes and two of padding, rows turned.
  b.width = 2;
  b.bitCount = 24;
  b.bits = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  d = DibFromBitmap(&b);
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0x00090807, 0x000C0B0A, 0x00030201, 0x00060504}));
  b.width = 1;
  b.bitCount = 32;
  // Broken records give empty bitmaps.
  EXPECT_TRUE(DibFromBitmap(nullptr).Header().empty());
  // Five bytes are fewer than the 8 that 1 x 2 pixels at 32 bits need.
  b.bits.resize(5);
  EXPECT_TRUE(DibFromBitmap(&b).Header().empty());
  b.bitCount = 8;
  EXPECT_TRUE(DibFromBitmap(&b).Header().empty());
}

// scoped_ is declared after clock_, so the fake clock is installed after it exists and removed
// before it goes.
class SaveBmpTest : public ::testing::Test {
 protected:
  testsupport::Scratch scratch_;
  plat::FakeClock clock_;
  plat::ScopedClock scoped_{&clock_};
};

TEST_F(SaveBmpTest, WritesThe32BitLayout) {
  q_DIB d;
  ASSERT_TRUE(d.Create(2, 3));
  d.SetPixel(0, 0, 0x80112233);
  d.SetPixel(1, 2, 0xFFAABBCC);
  ASSERT_TRUE(SaveBMP(d, Ascii(scratch_.Join("a.bmp"))));
  std::string f = scratch_.Read("a.bmp");
  // The file is 14 + 40 header bytes plus 24 pixel bytes, which is why the pixel offset at 10
  // reads 54.
  ASSERT_EQ(f.size(), 78u);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(Le32(f, 2), 78u);
  EXPECT_EQ(Le32(f, 6), 0u);
  EXPECT_EQ(Le32(f, 10), 54u);
  EXPECT_EQ(Le32(f, 14), 40u);
  EXPECT_EQ(Le32(f, 18), 2u);
  EXPECT_EQ(Le32(f, 22), 3u);
  EXPECT_EQ(Le32(f, 26), 0x00200001u);
  EXPECT_EQ(Le32(f, 30), 0u);
  EXPECT_EQ(Le32(f, 34), 24u);
  // The four remaining header words, bytes 38 to 53, are all zero.
  for (size_t at : {38, 42, 46, 50}) EXPECT_EQ(Le32(f, at), 0u);
  EXPECT_EQ(Le32(f, 54), 0x80112233u);       // bottom row first
  // Pixel (1,2) is index 5, so it sits 5 * 4 = 20 bytes after the start of the pixels.
  EXPECT_EQ(Le32(f, 54 + 20), 0xFFAABBCCu);  // last pixel
}

TEST_F(SaveBmpTest, EmptyBitmapLeavesAnEmptyFile) {
  scratch_.Write("e.bmp", "old content");
  q_DIB d;
  d.Create(0, 5);
  // Create(0, 5) fails. SaveBMP then answers false, but it has already truncated the old file to
  // nothing.
  EXPECT_FALSE(SaveBMP(d, Ascii(scratch_.Join("e.bmp"))));
  EXPECT_TRUE(scratch_.Exists("e.bmp"));
  EXPECT_EQ(scratch_.Read("e.bmp"), "");
}

TEST_F(SaveBmpTest, FailedWritesAnswerFalse) {
  q_DIB d;
  ASSERT_TRUE(d.Create(64, 64));
  // A device that is always full: the write or the close fails.
  EXPECT_FALSE(SaveBMP(d, Ascii("/dev/full")));
  // A folder that does not exist: the open fails after its wait.
  EXPECT_FALSE(SaveBMP(d, Ascii(scratch_.Join("no/such/x.bmp"))));
}

}  // namespace
