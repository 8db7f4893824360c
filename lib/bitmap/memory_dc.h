// MemoryDC: an off-screen picture (a DIB section) with a DC drawing into it.
// Drawing code fills it through GetDC(), stretches it onto another DC with
// Draw, or hands it to the clipboard; DibFromMemoryDC reads its pixels.
// Saving it as an image file belongs to the image library (SaveMemoryDC).
//
//   MemoryDC mem;
//   mem.Create(64, 64, 32);                  // opaque black
//   mem.GetDC().FillSolidRect({0, 0, 64, 64}, 0xFFF0F0);
//   mem.Draw(&target, {0, 0, 128, 128}, kSrcCopy);
#pragma once
#include <cstdint>
#include <vector>

#include "lib/bitmap/bitmap_info.h"
#include "lib/bitmap/device_context.h"

class MemoryDC {
 public:
  MemoryDC() = default;
  virtual ~MemoryDC();
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  // A bottom-up picture of at least 1 x 1; at 32 bits every pixel is opaque
  // black, other depths are zeroed. 1, or 0 when the memory cannot be had
  // (more than 4 GiB, or the allocation fails).
  virtual int Create(int32_t width, int32_t height, int32_t bits);
  // Frees the picture; 0 when there was none.
  virtual int Release();
  // The DC that draws into the picture (draws nothing without one).
  virtual DeviceContext& GetDC();
  // The picture fitted into r on dc (stretch mode kColorOnColor) with the
  // raster operation; 1, or 0 without a picture.
  virtual int Draw(DeviceContext* dc, const plat::Rect& r, uint32_t rop);
  // The picture onto the clipboard through the UI host; 0 without a picture
  // or when the host has no clipboard.
  virtual int CopyToClipboard(DeviceContext* dc);

  // The header, or null without a picture.
  const BitmapInfoHeader* Header() const { return created_ ? &header_ : nullptr; }
  // The pixel bits: rows bottom-up, each padded to 4 bytes; null without a picture.
  uint8_t* Bits() { return created_ ? bits_.data() : nullptr; }
  const uint8_t* Bits() const { return created_ ? bits_.data() : nullptr; }

 private:
  PixelDC dc_;
  BitmapInfoHeader header_;
  std::vector<uint8_t> bits_;
  bool created_ = false;
};
