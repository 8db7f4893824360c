// Marker names, the zig-zag order and the canonical Huffman codes.
#include "pagelift/image/jpeg_markers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pagelift/image/image_test_util.h"

namespace {

using imagetest::T;

TEST(JpegMarkers, NamesAreFiveCharacters) {
  struct Case {
    uint8_t marker;
    const char* name;
  };
  const Case cases[] = {
      {0x00, "Skip "}, {0xC0, "SOF0 "}, {0xC2, "SOF2 "}, {0xC3, "SOF3 "}, {0xC4, "DHT  "}, {0xC5, "SOF5 "},
      {0xC8, "JPG  "}, {0xCA, "SOF10"}, {0xCC, "DAC  "}, {0xCF, "SOF15"}, {0xD0, "RST0 "}, {0xD7, "RST7 "},
      {0xD8, "SOI  "}, {0xD9, "EOI  "}, {0xDA, "SOS  "}, {0xDB, "DQT  "}, {0xDC, "DNL  "}, {0xDD, "DRI  "},
      {0xDE, "DHP  "}, {0xDF, "EXP  "}, {0xE0, "APP0 "}, {0xE1, "APP1 "}, {0xEF, "APP15"}, {0xF0, "JPG0 "},
      {0xFD, "JPG13"}, {0xFE, "COM  "}, {0xFF, "Mark1"}, {0x01, "?????"}, {0xBF, "?????"},
  };
  for (const Case& c : cases) EXPECT_EQ(JpegMarkerName(c.marker), T(c.name)) << int(c.marker);
  // All 256 byte values are checked, so no name can be shorter or longer.
  for (int m = 0; m < 256; ++m) EXPECT_EQ(JpegMarkerName(static_cast<uint8_t>(m)).size(), 5u) << m;
}

TEST(JpegMarkers, NaturalOrderWalksTheDiagonals) {
  // The zig-zag walk: along each anti-diagonal, alternately up and down.
  int expected[64];
  int k = 0;
  // The 15 anti-diagonals of an 8 x 8 block are indexed by row plus column. Cells outside the
  // block are skipped, so sum 1 gives 1 and then 8, and sum 2 gives 16, 9 and 2.
  for (int sum = 0; sum < 15; ++sum)
    for (int i = 0; i <= sum; ++i) {
      const int row = sum % 2 == 0 ? sum - i : i;
      const int col = sum - row;
      if (row < 8 && col < 8) expected[k++] = row * 8 + col;
    }
  ASSERT_EQ(k, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(kJpegNaturalOrder[i], expected[i]) << i;
}

// Renders the low length bits of code, most significant first: Bits(5, 4) is "0101".
std::string Bits(uint32_t code, int length) {
  std::string s;
  for (int i = length - 1; i >= 0; --i) s.push_back((code >> i & 1) ? '1' : '0');
  return s;
}

// Within one length, canonical codes count up by one. Moving to a longer length shifts the next
// code left once per extra bit.
TEST(JpegMarkers, CanonicalCodes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> counts;  // by length 1..
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      // The usual DC luminance table.
      {"luminance DC",
       {0, 1, 5, 1, 1, 1, 1, 1, 1},
       {"00", "010", "011", "100", "101", "110", "1110", "11110", "111110", "1111110", "11111110", "111111110"}},
      {"gaps between lengths", {1, 0, 2}, {"0", "100", "101"}},
      {"one code of 16 bits", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {"0000000000000000"}},
      // More codes than one bit holds: the third is 2, which no bit reads as.
      {"too many codes", {3, 1}, {"0", "1", "10", "110"}},
  };
  for (const Case& c : cases) {
    uint8_t counts[16] = {};
    for (size_t j = 0; j < c.counts.size(); ++j) counts[j] = c.counts[j];
    std::vector<uint8_t> values(c.codes.size());
    // Multiples of seven are all distinct, so the check shows each value stays paired with its own
    // code.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i * 7);
    JpgArrays3b t;
    MakeHuffmanTable(counts, values, t);
    // The table holds one entry for each code the counts describe, twelve for the luminance DC
    // counts.
    ASSERT_EQ(t.m_Count, static_cast<int32_t>(c.codes.size())) << c.name;
    for (size_t i = 0; i < c.codes.size(); ++i) {
      const std::string& want = c.codes[i];
      if (c.counts == std::vector<uint8_t>{3, 1} && i >= 2) {
        // The third length-1 code counts on to 2, and shifting that gives 6 at length 2. Neither
        // fits its length, so only the numbers are compared.
        EXPECT_EQ(t.m_Codes[i], i == 2 ? 2u : 6u) << c.name;  // beyond their lengths
        continue;
      }
      EXPECT_EQ(Bits(t.m_Codes[i], t.m_Sizes[i]), want) << c.name << " " << i;
      EXPECT_EQ(t.m_Values[i], values[i]) << c.name;
    }
  }
  // A table of no codes is not defined.
  uint8_t none[16] = {};
  JpgArrays3b empty;
  MakeHuffmanTable(none, {}, empty);
  // All-zero counts and no values must leave the table with zero entries.
  EXPECT_EQ(empty.m_Count, 0);
}

}  // namespace
