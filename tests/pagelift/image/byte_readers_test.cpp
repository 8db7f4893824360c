#include "pagelift/image/byte_readers.h"

#include <gtest/gtest.h>

#include "tests/pagelift/image/image_test_util.h"

namespace {

using imagetest::T;

TEST(ByteReaders, Bits) {
  const Bytes b = {0xA5, 0x3C};  // 1010 0101 0011 1100
  struct Case {
    uint64_t pos, limit;
    int n;
    uint32_t want;
  };
  const Case cases[] = {
      {0, 2, 4, 0xA},    {4, 2, 8, 0x53},   {1, 2, 3, 0x2},  {0, 2, 16, 0xA53C},
      {12, 2, 8, 0xCF},  // past the data: 1s
      {8, 1, 4, 0xF},    // past the limit
      {0, 2, 17, 0},     {0, 2, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetBits(b, c.pos, c.limit, c.n), c.want) << c.pos << "+" << c.n;
}

TEST(ByteReaders, Numbers) {
  const Bytes b = {1, 2, 3, 4, 5};
  EXPECT_EQ(GetUInt32BE(b, 0, 5), 0x01020304u);
  EXPECT_EQ(GetUInt32LE(b, 1, 5), 0x05040302u);
  EXPECT_EQ(GetUInt16BE(b, 3, 5), 0x0405);
  EXPECT_EQ(GetUInt16LE(b, 3, 5), 0x0504);
  EXPECT_EQ(GetUInt32BE(b, 2, 5), 0u);   // last byte past the data
  EXPECT_EQ(GetUInt32LE(b, 0, 3), 0u);   // past the limit
  EXPECT_EQ(GetUInt16LE(b, 4, 99), 0u);  // past the array
  EXPECT_EQ(GetUInt16BE(b, UINT64_MAX, UINT64_MAX), 0);
}

TEST(ByteReaders, Texts) {
  const Bytes b = {'a', 'b', 0, 'c', ';', 'd'};
  Text out;
  GetZText(out, b, 0, 6, 10);
  EXPECT_EQ(out, T("ab"));
  GetZText(out, b, 3, 6, 10);  // past the data: 0xFF taken up to count
  EXPECT_EQ(out, T("c;d") + Text(7, Char{0xFF}));
  GetZText(out, b, 0, 1, 3);  // past the limit
  EXPECT_EQ(out, T("a") + Text(2, Char{0xFF}));
  GetTextUntil(out, b, 3, 6, ';');
  EXPECT_EQ(out, T("c"));
  GetTextUntil(out, b, 5, 6, ';');  // positions from 6 read as 0xFF
  EXPECT_EQ(out, T("d") + Text(5, Char{0xFF}));
  GetTextUntil(out, b, 4, 4, 'x');  // the position is at count
  EXPECT_EQ(out, Text(4, Char{0xFF}));
}

TEST(ByteReaders, EntropyCopy) {
  struct Case {
    Bytes in;
    uint64_t start, end;
    uint64_t result;
    Bytes out;
  };
  const Case cases[] = {
      {{1, 0xFF, 0x00, 2, 0xFF, 0xD9, 3}, 0, 7, 4, {1, 0xFF, 2, 0xFF}},
      {{1, 2, 3}, 0, 3, 0, {1, 2, 3}},                // no marker
      {{1, 0xFF}, 0, 2, 1, {1, 0xFF}},                // FF at the end
      {{1, 2, 0xFF, 0xD0, 5}, 1, 99, 1, {2, 0xFF}},   // end past the array
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(CopyByteRange(c.in, c.start, c.end, out), c.result);
    EXPECT_EQ(out, c.out);
  }
}

TEST(ByteReaders, CopyBytesStopsAtTheEnd) {
  Bytes source(100);
  for (size_t i = 0; i < 100; ++i) source[i] = static_cast<uint8_t>(i);
  Bytes out = {9, 9};
  EXPECT_FALSE(CopyBytes(out, source, 95, 10));
  EXPECT_EQ(out, (Bytes{95, 96, 97, 98, 99}));
  EXPECT_TRUE(CopyBytes(out, source, 10, 3));
  EXPECT_EQ(out, (Bytes{10, 11, 12}));
  EXPECT_FALSE(CopyBytes(out, source, 200, UINT64_MAX));  // a huge count allocates nothing
  EXPECT_TRUE(out.empty());
}

}  // namespace
