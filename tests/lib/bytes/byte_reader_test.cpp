#include "lib/bytes/byte_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t> kCount = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

TEST(ByteReader, WidthsAndOrders) {
  const struct {
    const char* name;
    std::function<uint64_t(ByteReader&)> read;
    size_t width;
    uint64_t value;
  } cases[] = {
      {"U8", [](ByteReader& r) { return r.U8(); }, 1, 0x01},
      {"U16LE", [](ByteReader& r) { return r.U16LE(); }, 2, 0x0201},
      {"U16BE", [](ByteReader& r) { return r.U16BE(); }, 2, 0x0102},
      {"U32LE", [](ByteReader& r) { return r.U32LE(); }, 4, 0x04030201},
      {"U32BE", [](ByteReader& r) { return r.U32BE(); }, 4, 0x01020304},
  };
  for (const auto& c : cases) {
    ByteReader r(kCount);
    EXPECT_EQ(c.read(r), c.value) << c.name;
    EXPECT_EQ(r.Position(), c.width) << c.name;
    EXPECT_FALSE(r.Overrun()) << c.name;
    // The same read one byte short: zero, position at the end, flag set.
    ByteReader shortReader(kCount.data(), c.width - 1);
    EXPECT_EQ(c.read(shortReader), 0u) << c.name;
    EXPECT_TRUE(shortReader.Overrun()) << c.name;
    EXPECT_TRUE(shortReader.AtEnd()) << c.name;
  }
}

TEST(ByteReader, SignedValuesKeepTheirSign) {
  const std::vector<uint8_t> b = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
  ByteReader r(b);
  EXPECT_EQ(r.I32LE(), -2);
  EXPECT_EQ(r.I32LE(), INT32_MIN);
  EXPECT_FALSE(r.Overrun());
}

TEST(ByteReader, FloatsBitForBit) {
  // 1.5f = 3FC00000, -0.0f = 80000000, a NaN with a payload stays that NaN.
  const std::vector<uint8_t> b = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0xC0, 0x7F};
  ByteReader r(b);
  EXPECT_EQ(r.F32LE(), 1.5f);
  const float negZero = r.F32LE();
  EXPECT_EQ(negZero, 0.0f);
  EXPECT_TRUE(std::signbit(negZero));
  const float nan = r.F32LE();
  EXPECT_TRUE(std::isnan(nan));
  uint32_t bits;
  std::memcpy(&bits, &nan, 4);
  EXPECT_EQ(bits, 0x7FC00001u);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.Overrun());
  EXPECT_EQ(ByteReader::LoadF32LE(b.data()), 1.5f);
}

TEST(ByteReader, OverrunIsStickyAndLaterReadsGiveZero) {
  ByteReader r(kCount);
  r.Skip(7);
  EXPECT_EQ(r.U32LE(), 0u);  // 2 bytes left: nothing taken
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(r.U8(), 0u);  // the bytes before the failed read are not given any more
  r.Seek(0);
  EXPECT_EQ(r.U8(), 1u);  // moving back works, the flag stays
  EXPECT_TRUE(r.Overrun());
}

TEST(ByteReader, SkipSeekAndTake) {
  ByteReader r(kCount);
  r.Skip(9);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.Overrun());  // up to the end is not past it
  r.Seek(3);
  const auto view = r.Take(2);
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view[0], 4);
  EXPECT_EQ(r.Position(), 5u);
  EXPECT_TRUE(r.Take(5).empty());
  EXPECT_TRUE(r.Overrun());
  EXPECT_TRUE(r.AtEnd());

  ByteReader far(kCount);
  far.Seek(10);
  EXPECT_TRUE(far.Overrun());
  EXPECT_EQ(far.Position(), 9u);
  ByteReader huge(kCount);
  huge.Skip(std::numeric_limits<size_t>::max());  // no wrap-around
  EXPECT_TRUE(huge.Overrun());
  EXPECT_EQ(huge.Position(), 9u);
}

TEST(ByteReader, SubRangesKeepTheirOwnFlag) {
  ByteReader r(kCount);
  r.Skip(1);
  ByteReader chunk = r.SubAt(1, 4);
  EXPECT_EQ(r.Position(), 1u);
  EXPECT_EQ(chunk.Size(), 4u);
  EXPECT_EQ(chunk.U32BE(), 0x02030405u);
  EXPECT_EQ(chunk.U8(), 0u);
  EXPECT_TRUE(chunk.Overrun());
  EXPECT_FALSE(r.Overrun());  // the parent does not see the chunk's overrun
  EXPECT_EQ(r.U8(), 2u);

  const ByteReader whole(kCount);
  ByteReader at = whole.SubAt(7, 2);
  EXPECT_EQ(at.U16LE(), 0x0908u);
  EXPECT_FALSE(at.Overrun());
  EXPECT_EQ(whole.Position(), 0u);
  EXPECT_TRUE(whole.SubAt(8, 5).Overrun());
  EXPECT_EQ(whole.SubAt(8, 5).Size(), 1u);
  EXPECT_TRUE(whole.SubAt(50, 1).Overrun());
  EXPECT_EQ(whole.SubAt(50, 1).Size(), 0u);
  EXPECT_TRUE(whole.SubAt(1, std::numeric_limits<size_t>::max()).Overrun());
}

// The positional reads of the image decoders: a number that does not lie
// wholly inside gives 0 (U8At: the fill byte, JPEG reads missing bytes as
// 0xFF), at any offset up to the largest, and the cursor is not touched.
TEST(ByteReader, PositionalReads) {
  ByteReader r(kCount.data(), 5);  // 01 02 03 04 05
  r.Skip(5);
  constexpr size_t kFar = std::numeric_limits<size_t>::max();
  const struct {
    const char* name;
    std::function<uint64_t(size_t)> read;
    uint64_t atZero, atLast;  // at 0, and at the last offset where it fits
    size_t last;
  } cases[] = {
      {"U8At", [&](size_t o) { return r.U8At(o); }, 0x01, 0x05, 4},
      {"U8At fill", [&](size_t o) { return r.U8At(o, 0xFF); }, 0x01, 0x05, 4},
      {"U16LEAt", [&](size_t o) { return r.U16LEAt(o); }, 0x0201, 0x0504, 3},
      {"U16BEAt", [&](size_t o) { return r.U16BEAt(o); }, 0x0102, 0x0405, 3},
      {"U32LEAt", [&](size_t o) { return r.U32LEAt(o); }, 0x04030201, 0x05040302, 1},
      {"U32BEAt", [&](size_t o) { return r.U32BEAt(o); }, 0x01020304, 0x02030405, 1},
  };
  for (const auto& c : cases) {
    const uint64_t past = std::string(c.name) == "U8At fill" ? 0xFF : 0;
    EXPECT_EQ(c.read(0), c.atZero) << c.name;
    EXPECT_EQ(c.read(c.last), c.atLast) << c.name;
    for (size_t o : {c.last + 1, size_t{5}, size_t{6}, kFar - 1, kFar}) EXPECT_EQ(c.read(o), past) << c.name << " " << o;
  }
  EXPECT_EQ(r.Position(), 5u);
  EXPECT_FALSE(r.Overrun());
  const ByteReader none;
  EXPECT_EQ(none.U16BEAt(0), 0u);
  EXPECT_EQ(none.U8At(0, 0xFF), 0xFFu);
  // A cut reads inside its own bytes only.
  const ByteReader cut = ByteReader(kCount).SubAt(2, 3);  // 03 04 05
  EXPECT_EQ(cut.U16BEAt(1), 0x0405u);
  EXPECT_EQ(cut.U16BEAt(2), 0u);
}

TEST(ByteReader, EmptyAndNullBuffers) {
  ByteReader none;
  EXPECT_TRUE(none.AtEnd());
  EXPECT_EQ(none.U16LE(), 0u);
  EXPECT_TRUE(none.Overrun());
  ByteReader null(nullptr, 5);  // no data means no bytes, whatever the size says
  EXPECT_EQ(null.Size(), 0u);
  EXPECT_EQ(null.U8(), 0u);
  EXPECT_TRUE(null.Overrun());
}

}  // namespace
