// The pixels of a 32-bit memory DC as text, rows from the top, each pixel as
// eight hex digits: "FF0000AA FF0000BB / FF0000CC FF0000DD".
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/bitmap/memory_dc.h"

namespace testsupport {

// The pixel at (x, y), y counted from the top.
inline uint32_t MemoryDcPixel(const MemoryDC& m, int32_t x, int32_t y) {
  const BitmapInfoHeader* h = m.Header();
  uint32_t v;
  std::memcpy(&v, m.Bits() + (static_cast<size_t>(h->biHeight - 1 - y) * h->biWidth + x) * 4, 4);
  return v;
}

inline std::string MemoryDcRows(const MemoryDC& m) {
  std::string s;
  for (int32_t y = 0; y < m.Header()->biHeight; ++y) {
    if (y) s += " /";
    for (int32_t x = 0; x < m.Header()->biWidth; ++x) {
      char buf[12];
      std::snprintf(buf, sizeof buf, " %08X", MemoryDcPixel(m, x, y));
      s += buf;
    }
  }
  return s.empty() ? s : s.substr(1);
}

}  // namespace testsupport
