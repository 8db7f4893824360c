/*
 * Moves the cursor and cuts sub-readers. A move that does not fit sends the position to the end
 * and sets the overrun flag, which nothing here clears; a cut is clipped instead of failing.
 */
#include "lib/bytes/byte_reader.h"

void ByteReader::Fail() {
  pos_ = size_;
  overrun_ = true;
}

void ByteReader::Skip(size_t n) {
  if (n > Remaining()) Fail();
  else pos_ += n;
}

void ByteReader::Seek(size_t position) {
  if (position > size_) Fail();
  else pos_ = position;
}

std::span<const uint8_t> ByteReader::Take(size_t n) {
  const uint8_t* p = Next(n);
  return p ? std::span<const uint8_t>(p, n) : std::span<const uint8_t>();
}

ByteReader ByteReader::SubAt(size_t offset, size_t n) const {
  // An offset past the end is clamped to size_, so room becomes 0 instead of wrapping below zero.
  const size_t from = offset > size_ ? size_ : offset;
  const size_t room = size_ - from;
  ByteReader sub(data_ + from, n > room ? room : n);
  if (offset > size_ || n > room) sub.overrun_ = true;
  return sub;
}
