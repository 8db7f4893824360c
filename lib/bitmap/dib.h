// q_DIB: a 32-bit device-independent bitmap, the layout the Windows GDI reads:
// a BITMAPINFO header block and 32-bit pixels 0xAARRGGBB, rows bottom-up
// (positive height). Width and height are clamped to 0..20000.
//
//   q_DIB dib;  dib.Create(64, 64);  dib.SetPixel(0, 0, 0xFF0000FF);
//   SaveBMP(dib, path);                        // a 32-bit BMP file
#pragma once
#include <cstdint>
#include <vector>

#include "lib/bitmap/memory_dc.h"
#include "lib/text/text.h"

class q_DIB {
 public:
  q_DIB() = default;
  q_DIB(const q_DIB&) = default;
  q_DIB& operator=(const q_DIB&) = default;

  // Sizes clamped to 0..20000; false (and one pixel of 0) for an empty size.
  virtual bool Create(int32_t width, int32_t height);
  virtual bool Clear();
  virtual bool IsEmpty() const;
  virtual int32_t GetWidth() const;
  virtual int32_t GetHeight() const;
  virtual int64_t GetPixelCount() const;
  // Some alpha other than 0 and some alpha other than 255.
  virtual bool HasAlpha() const;
  virtual int64_t GetIndex(int32_t x, int32_t y) const;
  // 0 outside the pixels (an x beyond the width reads into the next row).
  virtual uint32_t GetPixel(int32_t x, int32_t y) const;
  virtual bool SetPixel(int32_t x, int32_t y, uint32_t value);

  const std::vector<uint8_t>& Header() const { return header_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  std::vector<uint32_t>& Pixels() { return pixels_; }

 private:
  int32_t HeaderInt(size_t offset) const;

  std::vector<uint8_t> header_;
  std::vector<uint32_t> pixels_;
};

// A bitmap as the image code hands it over (what a GDI bitmap handle names):
// rows top-down, each padded to 4 bytes, 24 (blue, green, red) or 32 bits
// (blue, green, red, alpha) per pixel.
struct BitmapData {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 0;
  std::vector<uint8_t> bits;
};

// Raw rows, bottom-up as the bitmap keeps them: 32 bits as they are, 24 bits
// as opaque pixels. Empty for a null pointer, an empty size or another depth.
q_DIB DibFromBits(const void* bits, int32_t bitCount, int32_t width, int32_t height);
// The picture of a memory DC; empty when it has none.
q_DIB DibFromMemoryDC(const MemoryDC& dc);
// A bitmap read as 32 bits per pixel, bottom-up; empty for a null or broken bitmap.
q_DIB DibFromBitmap(const BitmapData* bitmap);
// A 32-bit BMP file. An empty bitmap leaves an empty file and gives false;
// false also when the file cannot be opened (10 s) or written completely.
[[nodiscard]] bool SaveBMP(const q_DIB& dib, const Text& path);
