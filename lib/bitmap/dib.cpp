/*
 * Builds 32-bit pixel buffers and writes them out as BMP files. Width and height live only in the
 * 1064-byte header block, and the size accessors read them back from there. Create sets the header
 * and the pixel vector together, so the two stay in step. The DibFrom functions convert 24- or
 * 32-bit sources through Create, and SaveBMP writes the header fields followed by the pixels.
 */
#include "lib/bitmap/dib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "lib/bytes/byte_reader.h"
#include "lib/files/file_io.h"

namespace {

// 20000 x 20000 x 4 bytes still fits the 32-bit image size that PutInfoHeader writes.
constexpr int32_t kMaxSide = 20000;
constexpr size_t kHeaderBlock = 1064;  // BITMAPINFOHEADER + 256 colour entries

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t Clamp(int32_t v) { return std::clamp(v, 0, kMaxSide); }

// The info header of a 32-bit bottom-up picture.
void PutInfoHeader(uint8_t* p, int32_t width, int32_t height) {
  Put32(p, 40);
  Put32(p + 4, static_cast<uint32_t>(width));
  Put32(p + 8, static_cast<uint32_t>(height));
  Put16(p + 12, 1);
  Put16(p + 14, 32);
  Put32(p + 16, 0);
  Put32(p + 20, static_cast<uint32_t>(static_cast<uint64_t>(width) * height * 4));
}

// Blue, green and red bytes as 0x00RRGGBB.
uint32_t Pixel24(const uint8_t* p) { return ByteReader::Load16LE(p) | static_cast<uint32_t>(p[2]) << 16; }

}  // namespace

bool q_DIB::Create(int32_t width, int32_t height) {
  width = Clamp(width);
  height = Clamp(height);
  header_.resize(kHeaderBlock, 0);
  PutInfoHeader(header_.data(), width, height);
  Put32(header_.data() + 32, 0);  // biClrUsed
  try {
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    // Both vectors are emptied, so no header is left without matching pixels.
    pixels_.clear();
    header_.clear();
    return false;
  }
  // Clamp turns negatives into 0, so Create(-5, 10) gives a 0 x 10 header. Its pixel count is 0
  // and it reports empty, yet it keeps one zero pixel.
  if (!pixels_.empty()) return true;
  pixels_.assign(1, 0);
  return false;
}

bool q_DIB::Clear() {
  std::vector<uint8_t>().swap(header_);
  std::vector<uint32_t>().swap(pixels_);
  return true;
}

bool q_DIB::IsEmpty() const { return GetPixelCount() == 0; }

int32_t q_DIB::HeaderInt(size_t offset) const { return ByteReader(header_).SubAt(offset, 4).I32LE(); }

int32_t q_DIB::GetWidth() const { return HeaderInt(4); }
int32_t q_DIB::GetHeight() const { return HeaderInt(8); }

int64_t q_DIB::GetPixelCount() const { return static_cast<int64_t>(GetHeight()) * GetWidth(); }

// Alphas {0, 0} or {255, 255} give false, while {0, 255} or a single 128 give true. An all-zero
// alpha channel, as DibFromBitmap leaves 24-bit input, therefore counts as no alpha.
bool q_DIB::HasAlpha() const {
  bool someNotZero = false, someNotOpaque = false;
  for (uint32_t p : pixels_) {
    uint32_t a = p >> 24;
    if (a != 0) someNotZero = true;
    if (a != 255) someNotOpaque = true;
    if (someNotZero && someNotOpaque) return true;
  }
  return false;
}

int64_t q_DIB::GetIndex(int32_t x, int32_t y) const { return x + static_cast<int64_t>(y) * GetWidth(); }

uint32_t q_DIB::GetPixel(int32_t x, int32_t y) const {
  // Negatives are refused here because GetIndex could still land inside the vector: x = -1, y = 1
  // would read the last pixel of row 0.
  if (x < 0 || y < 0) return 0;
  int64_t i = GetIndex(x, y);
  if (i >= static_cast<int64_t>(pixels_.size())) return 0;
  return pixels_[static_cast<size_t>(i)];
}

bool q_DIB::SetPixel(int32_t x, int32_t y, uint32_t value) {
  if (x < 0 || y < 0) return false;
  int64_t i = GetIndex(x, y);
  if (i >= static_cast<int64_t>(pixels_.size())) return false;
  pixels_[static_cast<size_t>(i)] = value;
  return true;
}

q_DIB DibFromBits(const void* bits, int32_t bitCount, int32_t width, int32_t height) {
  q_DIB dib;
  if (!bits || width <= 0 || height <= 0) return dib;
  if (bitCount != 32 && bitCount != 24) return dib;
  if (!dib.Create(width, height)) return q_DIB();
  // The source rows keep their own width; only the clamped part is copied.
  const int32_t w = dib.GetWidth(), h = dib.GetHeight();
  const uint8_t* src = static_cast<const uint8_t*>(bits);
  if (bitCount == 32) {
    const uint64_t stride = static_cast<uint64_t>(width) * 4;
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(&dib.Pixels()[static_cast<size_t>(y) * w], src + stride * y, static_cast<size_t>(w) * 4);
    return dib;
  }
  // Each 24-bit row is rounded up to 4 bytes. For width 5 that is 15 + 1 = 16 bytes, and for width
  // 4 it is 12 + 0. Since 3w + w is a multiple of 4, w % 4 is always the needed padding.
  const uint64_t stride = static_cast<uint64_t>(width) * 3 + width % 4;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = src + stride * y;
    uint32_t* out = &dib.Pixels()[static_cast<size_t>(y) * w];
    for (int32_t x = 0; x < w; ++x) out[x] = 0xFF000000u | Pixel24(row + static_cast<size_t>(x) * 3);
  }
  return dib;
}

q_DIB DibFromMemoryDC(const MemoryDC& dc) {
  const BitmapInfoHeader* h = dc.Header();
  if (!h) return q_DIB();
  return DibFromBits(dc.Bits(), h->biBitCount, h->biWidth, h->biHeight);
}

q_DIB DibFromBitmap(const BitmapData* bitmap) {
  q_DIB dib;
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return dib;
  if (bitmap->bitCount != 24 && bitmap->bitCount != 32) return dib;
  // For 24 bits at width 5: (120 + 31) / 32 * 4 = 16 bytes per row.
  const uint64_t stride = (static_cast<uint64_t>(bitmap->bitCount) * bitmap->width + 31) / 32 * 4;
  if (bitmap->bits.size() < stride * static_cast<uint64_t>(bitmap->height)) return dib;
  if (!dib.Create(bitmap->width, bitmap->height)) return q_DIB();
  // Always read as 32 bits per pixel; rows turn bottom-up.
  const int32_t w = dib.GetWidth(), h = dib.GetHeight();
  const size_t step = bitmap->bitCount / 8;
  for (int32_t y = 0; y < h; ++y) {
    // For height 3, output row 0 reads source row 2.
    const uint8_t* row = bitmap->bits.data() + stride * (static_cast<uint64_t>(bitmap->height) - 1 - y);
    uint32_t* out = &dib.Pixels()[static_cast<size_t>(y) * w];
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * step;
      // Here 24-bit pixels keep alpha 0, unlike in DibFromBits.
      out[x] = step == 4 ? ByteReader::Load32LE(p) : Pixel24(p);
    }
  }
  return dib;
}

bool SaveBMP(const q_DIB& dib, const Text& path) {
  if (dib.IsEmpty()) {
    // The file is left empty.
    if (std::FILE* f = Open_File(path, "wb", 0)) std::fclose(f);
    return false;
  }
  const int32_t w = dib.GetWidth(), h = dib.GetHeight();
  if (dib.Pixels().size() < static_cast<uint64_t>(w) * h) return false;
  std::FILE* f = Open_File(path, "wb", 10);
  if (!f) return false;
  const uint64_t imageSize = static_cast<uint64_t>(w) * h * 4;
  // The 14-byte file header (signature "BM", file size, pixel offset 54) is followed by the
  // 40-byte info header. 32-bit rows need no padding.
  uint8_t head[54] = {};
  Put16(head, 0x4D42);
  Put32(head + 2, static_cast<uint32_t>(54 + imageSize));
  Put32(head + 10, 54);
  PutInfoHeader(head + 14, w, h);
  bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
  const std::vector<uint32_t>& px = dib.Pixels();
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  // Writing stops at the first short write, but the file is still closed.
  for (int32_t y = 0; ok && y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) Put32(&row[static_cast<size_t>(x) * 4], px[static_cast<size_t>(y) * w + x]);
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // A failing fclose can mean that buffered data never reached the file.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}
