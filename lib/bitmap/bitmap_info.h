// The Windows bitmap headers as the drawing code passes them: the 40-byte
// BITMAPINFOHEADER field for field, and BITMAPINFO (header and one colour).
#pragma once
#include <cstdint>

struct BitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows bottom-up; negative: top-down
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
  bool operator==(const BitmapInfoHeader&) const = default;
};

struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  uint32_t bmiColors[1] = {0};
  bool operator==(const BitmapInfo&) const = default;
};

// A 32-bit bottom-up header of width x height (biSizeImage = 4 x pixels).
BitmapInfoHeader MakeHeader32(int32_t width, int32_t height);
