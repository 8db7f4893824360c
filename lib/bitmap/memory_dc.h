// MemoryDC: an off-screen 32-bit picture with a Windows bitmap header, as the
// image code draws into it and DibFromMemoryDC reads it. This is the part the
// bitmap module needs (the header and the pixel bits); drawing onto other
// targets, the clipboard and saving belong to the image library.
#pragma once
#include <cstdint>
#include <vector>

// The 40-byte BITMAPINFOHEADER, field for field.
struct BitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

class MemoryDC {
 public:
  MemoryDC() = default;
  virtual ~MemoryDC();
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  // A bottom-up picture of at least 1 x 1; at 32 bits every pixel is opaque
  // black, other depths are zeroed. 1, or 0 when the memory cannot be had.
  virtual int Create(int32_t width, int32_t height, int32_t bits);
  // Frees the picture; 0 when there was none.
  virtual int Release();

  // The header, or null without a picture.
  const BitmapInfoHeader* Header() const { return created_ ? &header_ : nullptr; }
  // The pixel bits: rows bottom-up, each padded to 4 bytes; null without a picture.
  uint8_t* Bits() { return created_ ? bits_.data() : nullptr; }
  const uint8_t* Bits() const { return created_ ? bits_.data() : nullptr; }

 private:
  BitmapInfoHeader header_;
  std::vector<uint8_t> bits_;
  bool created_ = false;
};
