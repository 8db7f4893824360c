/*
 * Builds canonical Huffman tables from the counts and values of a DHT segment, gives each marker
 * byte a five-character name for the marker walk, and holds the zig-zag to natural order table
 * used when dequantising blocks.
 */
#include "pagelift/image/jpeg_markers.h"

#include "lib/text/strings.h"

const uint8_t kJpegNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Codes come in entry order: counts with two codes of length 2 and one of length 3 give sizes 2,
// 2, 3 and codes 0, 1, then 2 shifted once to 4 (binary 00, 01, 100).
void MakeHuffmanTable(const uint8_t counts[16], const std::vector<uint8_t>& values, JpgArrays3b& table) {
  int32_t total = 0;
  for (int j = 0; j < 16; ++j) total += counts[j];
  table.m_Count = total;
  table.m_Sizes.assign(static_cast<size_t>(total), 0);
  table.m_Codes.assign(static_cast<size_t>(total), 0);
  table.m_Values.assign(static_cast<size_t>(total), 0);
  size_t e = 0;
  for (int j = 0; j < 16; ++j)
    for (int n = 0; n < counts[j]; ++n) table.m_Sizes[e++] = static_cast<uint16_t>(j + 1);
  uint32_t code = 0;
  // Starting at the first entry's length makes the first code 0 with no shift; an empty table
  // skips the loop.
  uint16_t length = total > 0 ? table.m_Sizes[0] : 0;
  for (size_t i = 0; i < table.m_Sizes.size(); ++i) {
    while (table.m_Sizes[i] > length) {
      code <<= 1;
      ++length;
    }
    table.m_Codes[i] = code++;
  }
  // Values missing from the segment become 0xFF; values beyond the counted total are ignored.
  for (size_t i = 0; i < table.m_Values.size(); ++i) table.m_Values[i] = i < values.size() ? values[i] : 0xFF;
}

namespace {

// name padded with blanks to five characters
Text Padded(Text name) {
  while (name.size() < 5) name.push_back(static_cast<Char>(' '));
  return name;
}

}  // namespace

Text JpegMarkerName(uint8_t m) {
  if (m == 0x00) return TX("Skip ");
  if (m == 0xC4) return TX("DHT  ");
  if (m == 0xC8) return TX("JPG  ");
  if (m == 0xCC) return TX("DAC  ");
  // Reached only after the special C4, C8 and CC bytes; 0xC2 gives "SOF2 ".
  if (m >= 0xC0 && m <= 0xCF) return Padded(TX("SOF") + ToText(static_cast<int32_t>(m & 0x0F)));
  if (m >= 0xD0 && m <= 0xD7) return Padded(TX("RST") + ToText(static_cast<int32_t>(m - 0xD0)));
  static const Char* const kD8[] = {TX("SOI  "), TX("EOI  "), TX("SOS  "), TX("DQT  "),
                                    TX("DNL  "), TX("DRI  "), TX("DHP  "), TX("EXP  ")};
  if (m >= 0xD8 && m <= 0xDF) return kD8[m - 0xD8];
  // 0xEF gives "APP15", already five characters, so Padded adds nothing.
  if (m >= 0xE0 && m <= 0xEF) return Padded(TX("APP") + ToText(static_cast<int32_t>(m - 0xE0)));
  // F0 to FD give "JPG0 " to "JPG13".
  if (m >= 0xF0 && m <= 0xFD) return Padded(TX("JPG") + ToText(static_cast<int32_t>(m - 0xF0)));
  if (m == 0xFE) return TX("COM  ");
  if (m == 0xFF) return TX("Mark1");
  return TX("?????");
}
