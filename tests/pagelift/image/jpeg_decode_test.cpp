// The pieces of scan decoding: the scan copy's unstuffing, and against plain
// references the integer inverse DCT against the transform in double
// precision, the table-driven colour conversion against the formula, the
// table-driven Huffman decoder against trying a table's codes one by one.
#include "pagelift/image/jpeg_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(JpegScanCopy, UnstuffsUpToTheNextMarker) {
  struct Case {
    Bytes in;
    uint64_t start, end;
    uint64_t result;
    Bytes out;
  };
  const Case cases[] = {
      {{1, 0xFF, 0x00, 2, 0xFF, 0xD9, 3}, 0, 7, 4, {1, 0xFF, 2, 0xFF}},
      {{1, 2, 3}, 0, 3, 0, {1, 2, 3}},               // no marker
      {{1, 0xFF}, 0, 2, 1, {1, 0xFF}},               // FF at the end
      {{1, 2, 0xFF, 0xD0, 5}, 1, 99, 1, {2, 0xFF}},  // end past the array
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(CopyByteRange(c.in, c.start, c.end, out), c.result);
    EXPECT_EQ(out, c.out);
  }
}

// cos((2x + 1) u pi / 16), scaled by C(u) (1 / sqrt 2 for u = 0).
struct Cosines {
  double c[8][8];  // [u][x]
  Cosines() {
    const double pi = 3.14159265358979323846;
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x) c[u][x] = (u == 0 ? std::sqrt(0.5) : 1) * std::cos((2 * x + 1) * u * pi / 16);
  }
};
const Cosines kCos;

// The inverse DCT of natural-order coefficients in double precision, level-shifted.
void ExactIdct(const int32_t coef[64], double out[64]) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) sum += coef[v * 8 + u] * kCos.c[u][x] * kCos.c[v][y];
      out[y * 8 + x] = sum / 4 + 128;
    }
}

uint8_t RoundClamp(double v) {
  const double s = std::floor(v + 0.5);
  return static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
}

// The coefficients of 8 x 8 samples (0..255), quantised with q and back.
void ForwardQuantised(const int samples[64], int q, int32_t coef[64]) {
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += (samples[y * 8 + x] - 128) * kCos.c[u][x] * kCos.c[v][y];
      coef[v * 8 + u] = static_cast<int32_t>(std::lround(sum / 4 / q)) * q;
    }
}

TEST(JpegIdct, WithinOneLevelOfTheExactTransform) {
  // Blocks as 8-bit pictures give them; the measures of the usual accuracy
  // test for inverse DCTs: no sample more than one level off, mean square
  // error at most 0.02 and mean error at most 0.0015 (on samples not clamped
  // and not halfway between two levels).
  std::mt19937 rng(7);
  struct Kind {
    const char* name;
    int low, high;  // samples drawn from
    int q;
  };
  const Kind kinds[] = {{"full range, fine", 0, 255, 1},
                        {"full range, coarse", 0, 255, 24},
                        {"flat", 120, 136, 2},
                        {"dark edges", 0, 40, 4}};
  for (const Kind& k : kinds) {
    std::uniform_int_distribution<int> pick(k.low, k.high);
    int worst = 0;
    long count = 0, sum = 0, squares = 0;
    for (int block = 0; block < 2000; ++block) {
      int samples[64];
      // Half the blocks have an edge: one half of the block bright.
      for (int i = 0; i < 64; ++i) samples[i] = block % 2 && (i % 8) > 3 ? k.high : pick(rng);
      int32_t coef[64];
      ForwardQuantised(samples, k.q, coef);
      double exact[64];
      uint8_t got[64];
      ExactIdct(coef, exact);
      JpegIdct(coef, got, 8, 128);
      for (int i = 0; i < 64; ++i) {
        // Halfway between two levels either is right.
        const double frac = exact[i] - std::floor(exact[i]);
        if (std::abs(frac - 0.5) < 1e-6) {
          EXPECT_LE(std::abs(got[i] - exact[i]), 0.5 + 1e-6) << k.name;
          continue;
        }
        const int d = got[i] - RoundClamp(exact[i]);
        worst = std::max(worst, std::abs(d));
        if (exact[i] < 0.5 || exact[i] > 254.5) continue;
        ++count;
        sum += d;
        squares += d * d;
      }
    }
    EXPECT_LE(worst, 1) << k.name;
    EXPECT_LE(static_cast<double>(squares) / count, 0.02) << k.name;
    EXPECT_LE(std::abs(static_cast<double>(sum) / count), 0.0015) << k.name;
  }
}

TEST(JpegIdct, DcOnlyBlocksAsTheFullTransform) {
  for (int32_t dc = -kJpegCoefLimit; dc <= kJpegCoefLimit; ++dc) {
    int32_t coef[64] = {dc};
    uint8_t full[64], quick[8 * 16];
    JpegIdct(coef, full, 8, 128);
    JpegIdctDc(dc, quick, 16, 128);  // rows 16 apart
    for (int i = 0; i < 64; ++i) ASSERT_EQ(full[i], quick[(i / 8) * 16 + i % 8]) << dc;
  }
}

TEST(JpegIdct, ExtremeBlocksStayInRange) {
  // Every coefficient at the limit, with the signs that drive each output
  // sample as far as it goes, and a few plain patterns; the sanitizer build
  // would stop at an overflow.
  const double pi = 3.14159265358979323846;
  std::vector<std::array<int32_t, 64>> blocks;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int sign : {1, -1}) {
        std::array<int32_t, 64> b{};
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) {
            const double w = std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
            b[static_cast<size_t>(v * 8 + u)] = (w >= 0 ? sign : -sign) * kJpegCoefLimit;
          }
        blocks.push_back(b);
      }
  std::array<int32_t, 64> all{};
  all.fill(kJpegCoefLimit);
  blocks.push_back(all);
  all.fill(-kJpegCoefLimit);
  blocks.push_back(all);
  for (const auto& b : blocks) {
    uint8_t got[64];
    double exact[64];
    JpegIdct(b.data(), got, 8, 128);
    ExactIdct(b.data(), exact);
    for (int i = 0; i < 64; ++i) EXPECT_LE(std::abs(got[i] - RoundClamp(exact[i])), 1);
  }
}

TEST(JpegColour, KnownColours) {
  struct Case {
    int y, cb, cr;
    uint32_t rgb;  // red in the low byte
  };
  const Case cases[] = {
      {128, 128, 128, 0x808080},  // grey stays grey
      {0, 128, 128, 0x000000},
      {255, 128, 128, 0xFFFFFF},
      // R = 76 + 1.402 * 127 = 254.05, G = 76 + 0.3441 * 43 - 0.7139 * 127 = -0.87 -> 0, B = 76 - 1.7718 * 43 = -0.19 -> 0
      {76, 85, 255, 0x0000FE},
      // Truncated, not rounded: R = 100 + 1.402 * 10 = 114.02, G = 100 - 3.441 - 7.139 = 89.42, B = 100 + 17.718 = 117.718
      {100, 138, 138, 0x755972},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YCbCrToRGB(c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
    const uint32_t p = YCbCrToPixel(c.y, c.cb, c.cr);
    EXPECT_EQ((p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF), c.rgb);
    EXPECT_EQ(p >> 24, 0xFFu);
  }
}

TEST(JpegColour, TablesAgreeWithTheFormulaEverywhere) {
  size_t wrong = 0;
  for (int32_t cb = 0; cb < 256; ++cb)
    for (int32_t cr = 0; cr < 256; ++cr)
      for (int32_t y = 0; y < 256; ++y) {
        const uint32_t rgb = YCbCrToRGB(y, cb, cr), p = YCbCrToPixel(y, cb, cr);
        const uint32_t asRgb = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
        if (asRgb != rgb && wrong++ < 5) ADD_FAILURE() << y << " " << cb << " " << cr;
      }
  EXPECT_EQ(wrong, 0u);
}

// The reference: a table's codes tried in order, one more bit at a time.
struct LinearTable {
  JpgArrays3b t;
  // The value and the bits used; -1 when nothing matches.
  int Decode(const std::vector<int>& bits, size_t& at) const {
    uint32_t code = 0;
    int e = 0;
    for (int length = 1; length <= 16; ++length) {
      code = code * 2 + static_cast<uint32_t>(at < bits.size() ? bits[at] : 1);
      ++at;
      while (e < t.m_Count && t.m_Sizes[static_cast<size_t>(e)] == length) {
        if (t.m_Codes[static_cast<size_t>(e)] == code) return t.m_Values[static_cast<size_t>(e)];
        ++e;
      }
      if (e >= t.m_Count) break;
    }
    return -1;
  }
};

TEST(JpegHuffman, DecodesAsTryingEachCode) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    // Counts of every kind: complete, sparse, too many for a length, long codes.
    uint8_t counts[16] = {};
    const int kind = round % 4;
    for (int j = 0; j < 16; ++j) {
      const int most = kind == 0 ? 3 : kind == 1 ? 1 : kind == 2 ? 6 : (j > 8 ? 40 : 0);
      counts[j] = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, most)(rng));
    }
    if (round % 17 == 0) counts[15] = 0, counts[0] = 2;  // the first bit decides everything
    std::vector<uint8_t> values(256);
    for (auto& v : values) v = static_cast<uint8_t>(rng());
    LinearTable ref;
    MakeHuffmanTable(counts, values, ref.t);
    if (ref.t.m_Count == 0) continue;
    JpegHuffmanDecoder dec;
    dec.Build(ref.t);
    std::vector<int> bits(4000);
    for (int& b : bits) b = static_cast<int>(rng() % 4 != 0);  // more ones: longer codes
    std::vector<uint8_t> bytes(bits.size() / 8 + kJpegCopyPadding, 0xFF);
    for (size_t i = 0; i < bits.size(); ++i)
      bytes[i / 8] = static_cast<uint8_t>((bytes[i / 8] & ~(0x80 >> (i % 8))) | (bits[i] << (7 - i % 8)));
    JpegBitReader reader;
    reader.Reset(bytes.data(), bits.size() / 8);
    size_t at = 0;
    while (at < bits.size()) {
      const int want = ref.Decode(bits, at);
      reader.Fill();
      const int got = dec.Decode(reader);
      ASSERT_EQ(got, want) << "round " << round << " bit " << at;
      ASSERT_EQ(reader.Position(), at) << "round " << round;
    }
  }
}

TEST(JpegBits, PastTheDataEveryBitIsOne) {
  const std::vector<uint8_t> bytes = {0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // two bytes, padding
  JpegBitReader r;
  r.Reset(bytes.data(), 2);
  r.Fill();
  EXPECT_EQ(r.Take(12), 0x123u);
  r.Fill();
  EXPECT_EQ(r.Take(4), 0x4u);
  for (int i = 0; i < 5; ++i) {
    r.Fill();
    EXPECT_EQ(r.Take(16), 0xFFFFu) << i;
  }
  EXPECT_EQ(r.Position(), 16u + 80u);
}

}  // namespace
