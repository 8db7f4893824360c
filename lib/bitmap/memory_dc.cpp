#include "lib/bitmap/memory_dc.h"

#include <cstring>
#include <new>

MemoryDC::~MemoryDC() { Release(); }

int MemoryDC::Create(int32_t width, int32_t height, int32_t bits) {
  Release();
  BitmapInfoHeader h;
  h.biSize = 40;
  h.biWidth = width < 1 ? 1 : width;
  h.biHeight = height <= 0 ? 1 : height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bits);
  h.biCompression = 0;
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
  return 1;
}

int MemoryDC::Release() {
  if (!created_) return 0;
  created_ = false;
  header_ = BitmapInfoHeader();
  std::vector<uint8_t>().swap(bits_);
  return 1;
}
