#include "pagelift/image/byte_readers.h"

#include <algorithm>

namespace {

// The byte at i, or 0xFF past the data.
uint32_t ByteOr0xFF(const Bytes& bytes, uint64_t i, uint64_t limit) {
  return i < limit && i < bytes.size() ? bytes[static_cast<size_t>(i)] : 0xFF;
}

// True when n bytes from position lie before the limit and the array's end.
bool Inside(const Bytes& bytes, uint64_t position, uint64_t limit, uint64_t n) {
  const uint64_t end = std::min<uint64_t>(limit, bytes.size());
  return position < end && end - position >= n;
}

}  // namespace

uint32_t GetBits(const Bytes& bytes, uint64_t bitPosition, uint64_t limit, int n) {
  if (n <= 0 || n > 16) return 0;
  // Three bytes hold any 16 bits that start inside the first.
  const uint64_t i = bitPosition / 8;
  const uint32_t window = ByteOr0xFF(bytes, i, limit) << 16 | ByteOr0xFF(bytes, i + 1, limit) << 8 |
                          ByteOr0xFF(bytes, i + 2, limit);
  const int shift = 24 - static_cast<int>(bitPosition % 8) - n;
  return window >> shift & ((1u << n) - 1);
}

void GetZText(Text& out, const Bytes& bytes, uint64_t position, uint64_t limit, uint64_t count) {
  out.clear();
  for (uint64_t k = 0; k < count; ++k) {
    const uint32_t b = ByteOr0xFF(bytes, position + k, limit);
    if (b == 0) break;
    out.push_back(static_cast<Char>(b));
  }
}

void GetTextUntil(Text& out, const Bytes& bytes, uint64_t position, uint64_t count, uint8_t stop) {
  out.clear();
  for (uint64_t k = 0; k < count; ++k) {
    const uint32_t b = ByteOr0xFF(bytes, position + k, count);
    if (b == stop) break;
    out.push_back(static_cast<Char>(b));
  }
}

uint32_t GetUInt32BE(const Bytes& bytes, uint64_t position, uint64_t limit) {
  if (!Inside(bytes, position, limit, 4)) return 0;
  const uint8_t* p = &bytes[static_cast<size_t>(position)];
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t GetUInt32LE(const Bytes& bytes, uint64_t position, uint64_t limit) {
  if (!Inside(bytes, position, limit, 4)) return 0;
  const uint8_t* p = &bytes[static_cast<size_t>(position)];
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

uint16_t GetUInt16BE(const Bytes& bytes, uint64_t position, uint64_t limit) {
  if (!Inside(bytes, position, limit, 2)) return 0;
  return static_cast<uint16_t>(bytes[static_cast<size_t>(position)] << 8 | bytes[static_cast<size_t>(position) + 1]);
}

uint16_t GetUInt16LE(const Bytes& bytes, uint64_t position, uint64_t limit) {
  if (!Inside(bytes, position, limit, 2)) return 0;
  return static_cast<uint16_t>(bytes[static_cast<size_t>(position) + 1] << 8 | bytes[static_cast<size_t>(position)]);
}

uint64_t CopyByteRange(const Bytes& bytes, uint64_t start, uint64_t end, Bytes& out) {
  end = std::min<uint64_t>(end, bytes.size());
  for (uint64_t i = start; i < end; ++i) {
    const uint8_t b = bytes[static_cast<size_t>(i)];
    out.push_back(b);
    if (b != 0xFF) continue;
    if (i + 1 < end && bytes[static_cast<size_t>(i) + 1] == 0x00) {
      ++i;
      continue;
    }
    return i - start;
  }
  return 0;
}

bool CopyBytes(Bytes& out, const Bytes& source, uint64_t position, uint64_t count) {
  const uint64_t available = position < source.size() ? source.size() - position : 0;
  const uint64_t n = std::min(count, available);
  const auto first = source.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(position, source.size()));
  Bytes copy(first, first + static_cast<std::ptrdiff_t>(n));
  out.swap(copy);
  return n == count;
}
