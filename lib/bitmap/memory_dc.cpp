/*
 * Owns the pixel memory of an off-screen picture and keeps a PixelDC attached to it while a
 * picture exists. Create and Release bracket that attachment. Draw and CopyToClipboard read the
 * same bits through a DeviceContext.
 */
#include "lib/bitmap/memory_dc.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "lib/log_sink/log_sink.h"
#include "platform/ui_host.h"

namespace {

constexpr uint32_t kErrorInvalidParameter = 87;

}  // namespace

// Negative sizes stay in the header, but the image size counts them as 0.
BitmapInfoHeader MakeHeader32(int32_t width, int32_t height) {
  BitmapInfoHeader h;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = 0;
  h.biSizeImage = static_cast<uint32_t>(static_cast<uint64_t>(width < 0 ? 0 : width) *
                                        static_cast<uint64_t>(height < 0 ? 0 : height) * 4);
  return h;
}

MemoryDC::~MemoryDC() { Release(); }

int MemoryDC::Create(int32_t width, int32_t height, int32_t bits) {
  // Releasing first means that a failed Create leaves no picture behind.
  Release();
  BitmapInfoHeader h;
  h.biSize = 40;
  h.biWidth = width < 1 ? 1 : width;
  h.biHeight = height <= 0 ? 1 : height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bits);
  h.biCompression = 0;
  // Rows are padded to 4 bytes. At 24 bits, width 5 and height 3: 16-byte rows, 48 bytes in all.
  uint64_t stride = (static_cast<uint64_t>(static_cast<uint16_t>(bits)) * h.biWidth + 31) / 32 * 4;
  uint64_t size = stride * static_cast<uint64_t>(h.biHeight);
  if (size == 0 || size > UINT32_MAX) return 0;
  h.biSizeImage = static_cast<uint32_t>(size);
  try {
    bits_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (bits == 32) {
    const uint32_t black = 0xFF000000u;
    for (uint64_t i = 0; i + 4 <= size; i += 4) std::memcpy(&bits_[i], &black, 4);
  }
  header_ = h;
  created_ = true;
  // Attached only after bits_ has its final size. Release detaches before freeing, so dc_ never
  // points into freed memory.
  dc_.Attach(bits_.data(), header_);
  return 1;
}

int MemoryDC::Release() {
  if (!created_) return 0;
  dc_.Detach();
  created_ = false;
  header_ = BitmapInfoHeader();
  std::vector<uint8_t>().swap(bits_);
  return 1;
}

DeviceContext& MemoryDC::GetDC() { return dc_; }

int MemoryDC::Draw(DeviceContext* dc, const plat::Rect& r, uint32_t rop) {
  if (!created_ || !dc) return 0;
  // A 100 x 50 picture in (0, 0, 200, 200) is fitted to 200 x 100, centred with top 50.
  const plat::Rect fit = FitPicture(r, header_.biWidth, header_.biHeight);
  dc->SetStretchBltMode(kColorOnColor);
  // A failure is logged only when the fitted rectangle has area. Either way Draw returns 1.
  if (dc->StretchDIBits(fit.left, fit.top, fit.Width(), fit.Height(), 0, 0, header_.biWidth, header_.biHeight,
                        bits_.data(), header_, rop) == 0 &&
      !fit.IsEmpty()) {
    // Drawing failures are not the caller's business; the log keeps them.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", kErrorInvalidParameter);
    DbgLog(TX("MemoryDC::Draw StretchDIBits failed ") + Text(code, code + std::strlen(code)) +
           TX("\nデバイスへの出力に失敗しました\n"));
  }
  return 1;
}

int MemoryDC::CopyToClipboard(DeviceContext*) {
  if (!created_ || (header_.biBitCount != 24 && header_.biBitCount != 32)) return 0;
  // The clipboard takes the picture top-down, 32 bits.
  PixelDC view;
  // GetPixel reads top-down and turns 24-bit pixels opaque, so the loop yields top-down 32-bit
  // rows.
  view.Attach(bits_.data(), header_);
  const int32_t w = header_.biWidth, h = header_.biHeight;
  std::vector<uint32_t> pixels;
  try {
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = view.GetPixel(x, y);
  return plat::GetUiHost().SetClipboardBitmap(w, h, pixels) ? 1 : 0;
}
