/*
 * Bounded readers over a file held whole in a byte array, for the image decoders. Each reader
 * stops at the smaller of its limit and the array's size, and answers a fixed way past that point.
 * CopyByteRange removes the stuffing from entropy-coded bytes up to a marker, and CopyBytes copies
 * one slice.
 */
#include "pagelift/image/byte_readers.h"

#include <algorithm>

#include "lib/bytes/byte_reader.h"

namespace {

// The byte at i, or 0xFF past the data.
uint32_t ByteOr0xFF(const Bytes& bytes, uint64_t i, uint64_t limit) {
  return i < limit && i < bytes.size() ? bytes[static_cast<size_t>(i)] : 0xFF;
}

// The n bytes from position, before the limit and the array's end; a reader
// that gives 0 when they are not all there.
ByteReader At(const Bytes& bytes, uint64_t position, uint64_t limit, size_t n) {
  const uint64_t end = std::min<uint64_t>(limit, bytes.size());
  // The start is clamped to the end, so a position past the data gives a sub-reader with fewer
  // than n bytes, which reads 0.
  return ByteReader(bytes.data(), static_cast<size_t>(end)).SubAt(static_cast<size_t>(std::min(position, end)), n);
}

}  // namespace

uint32_t GetBits(const Bytes& bytes, uint64_t bitPosition, uint64_t limit, int n) {
  if (n <= 0 || n > 16) return 0;
  // Three bytes hold any 16 bits that start inside the first.
  const uint64_t i = bitPosition / 8;
  const uint32_t window = ByteOr0xFF(bytes, i, limit) << 16 | ByteOr0xFF(bytes, i + 1, limit) << 8 |
                          ByteOr0xFF(bytes, i + 2, limit);
  // For bit position 13 and n = 9: i = 1 and shift = 24 - 5 - 9 = 10. Since n is at most 16, shift
  // stays at least 1.
  const int shift = 24 - static_cast<int>(bitPosition % 8) - n;
  return window >> shift & ((1u << n) - 1);
}

void GetZText(Text& out, const Bytes& bytes, uint64_t position, uint64_t limit, uint64_t count) {
  out.clear();
  for (uint64_t k = 0; k < count; ++k) {
    const uint32_t b = ByteOr0xFF(bytes, position + k, limit);
    // Bytes past the data read 0xFF, not 0, so they never end the text early; only count ends it
    // then.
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
  return At(bytes, position, limit, 4).U32BE();
}
uint32_t GetUInt32LE(const Bytes& bytes, uint64_t position, uint64_t limit) {
  return At(bytes, position, limit, 4).U32LE();
}
uint16_t GetUInt16BE(const Bytes& bytes, uint64_t position, uint64_t limit) {
  return At(bytes, position, limit, 2).U16BE();
}
uint16_t GetUInt16LE(const Bytes& bytes, uint64_t position, uint64_t limit) {
  return At(bytes, position, limit, 2).U16LE();
}

uint64_t CopyByteRange(const Bytes& bytes, uint64_t start, uint64_t end, Bytes& out) {
  end = std::min<uint64_t>(end, bytes.size());
  for (uint64_t i = start; i < end; ++i) {
    const uint8_t b = bytes[static_cast<size_t>(i)];
    out.push_back(b);
    if (b != 0xFF) continue;
    // An FF followed by a zero is stuffing: the FF stays appended and the zero is skipped.
    if (i + 1 < end && bytes[static_cast<size_t>(i) + 1] == 0x00) {
      ++i;
      continue;
    }
    // Any other FF, including one at the last position, stays appended and ends the copy. The
    // count leaves that FF out, so a marker at start also returns 0.
    return i - start;
  }
  return 0;
}

bool CopyBytes(Bytes& out, const Bytes& source, uint64_t position, uint64_t count) {
  const uint64_t available = position < source.size() ? source.size() - position : 0;
  const uint64_t n = std::min(count, available);
  const auto first = source.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(position, source.size()));
  Bytes copy(first, first + static_cast<std::ptrdiff_t>(n));
  // The swap drops whatever out held before, even when fewer than count bytes were there.
  out.swap(copy);
  return n == count;
}
