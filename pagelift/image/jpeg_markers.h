// What the marker segments of a baseline JPEG file fill, and the names and
// orders the marker walk of ImageJPG needs:
//
//   JpgArrays4    the frame header (SOF0): sizes, precision, components with
//                 their sampling factors and quantisation table selectors
//   JpgArrays3    the scan header (SOS): component selectors, DC and AC
//                 Huffman table selectors, spectral and approximation fields
//   JpgArrays3b   one Huffman table in the order of its DHT segment, with the
//                 canonical codes made from the sixteen counts
//
//   JpgArrays3b table;
//   MakeHuffmanTable(counts, values, table);   // counts[j]: codes of length j + 1
//   JpegMarkerName(0xE1);                      // "APP1 "
#pragma once
#include <cstdint>
#include <vector>

#include "lib/text/text.h"

// Zig-zag sequence position -> natural (row-major) index of the 8 x 8 block.
extern const uint8_t kJpegNaturalOrder[64];

// The frame header.
struct JpgArrays4 {
  uint8_t m_Precision = 0;        // sample precision P
  uint16_t m_Lines = 0;           // Y
  uint16_t m_SamplesPerLine = 0;  // X
  uint8_t m_Components = 0;       // Nf
  std::vector<uint8_t> m_CompId;  // Nf entries each
  std::vector<uint8_t> m_H;
  std::vector<uint8_t> m_V;
  std::vector<uint8_t> m_Tq;
  uint16_t m_MaxH = 0;  // the largest sampling factors
  uint16_t m_MaxV = 0;
};

// The scan header.
struct JpgArrays3 {
  uint8_t m_ScanComponents = 0;   // Ns
  std::vector<uint8_t> m_ScanId;  // Ns entries each
  std::vector<uint8_t> m_Td;
  std::vector<uint8_t> m_Ta;
  uint8_t m_Ss = 0;
  uint8_t m_Se = 0;
  uint8_t m_Ah = 0;
  uint8_t m_Al = 0;
};

// One Huffman table; m_Count 0 means the table is not defined. Entry e has
// the code m_Codes[e] of m_Sizes[e] bits for the byte m_Values[e]. The codes
// are counted in 32 bits: a table whose counts ask for more codes than a
// length holds gets codes of 2^length and more there, which no bits match.
struct JpgArrays3b {
  int32_t m_Count = 0;
  std::vector<uint16_t> m_Sizes;
  std::vector<uint32_t> m_Codes;
  std::vector<uint16_t> m_Values;
};

// The table of the sixteen counts (counts[j] codes of length j + 1) and their
// values, in that order: sizes, canonical codes (the first code 0; one more
// per code; doubled per length step).
void MakeHuffmanTable(const uint8_t counts[16], const std::vector<uint8_t>& values, JpgArrays3b& table);

// The five-character name of a marker byte ("SOF0 ", "APP15", "?????").
Text JpegMarkerName(uint8_t marker);
