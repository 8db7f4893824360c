// ByteReader: a bounded cursor over bytes for the binary decoders (model
// files, images, archives, byte-order work on text).
//
// Reads take fixed-size numbers in either byte order from the current
// position and move past them. A read that does not fit in what is left
// gives 0, moves the position to the end and sets a flag that stays set, so a
// decoder reads a whole record and checks Overrun() once instead of testing
// every field:
//
//   ByteReader r(bytes);
//   r.Skip(80);
//   const uint32_t count = r.U32LE();
//   const float x = r.F32LE();
//   if (r.Overrun()) return Error();
//
// SubAt(offset, n) cuts bytes off as a reader of their own (a chunk, a
// record); reading past its end sets its own flag, never the parent's.
//
// Positional reads (U8At, U16BEAt, ...) take a number at an absolute offset
// and leave the position and the flag alone: for decoders that jump about a
// file read whole (directory entries, segment lengths). One that does not lie
// wholly inside gives 0; U8At can give another fill byte instead:
//
//   const ByteReader file(bytes);
//   const uint16_t length = file.U16BEAt(at + 2);   // 0 past the end
//   const uint8_t marker = file.U8At(at + 1, 0xFF);  // 0xFF past the end
//
// The reader never owns the bytes: they must outlive it. Text-neutral, so one
// build serves both programs.
#pragma once
#include <cstddef>
#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }
  // True once any read, skip, seek or cut went past the end.
  bool Overrun() const { return overrun_; }
  // The bytes from the current position on.
  const uint8_t* Here() const { return data_ + pos_; }

  uint8_t U8() { return Read<1>(Load8); }
  uint16_t U16LE() { return Read<2>(Load16LE); }
  uint16_t U16BE() { return Read<2>(Load16BE); }
  uint32_t U32LE() { return Read<4>(Load32LE); }
  uint32_t U32BE() { return Read<4>(Load32BE); }
  int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
  // IEEE 754 single precision, bit for bit (NaN payloads kept).
  float F32LE() { return std::bit_cast<float>(U32LE()); }

  // The number at offset, position and flag unchanged; 0 (U8At: fill) when
  // it does not lie wholly inside.
  uint8_t U8At(size_t offset, uint8_t fill = 0) const { return offset < size_ ? data_[offset] : fill; }
  uint16_t U16LEAt(size_t offset) const { return ReadAt<2>(offset, Load16LE); }
  uint16_t U16BEAt(size_t offset) const { return ReadAt<2>(offset, Load16BE); }
  uint32_t U32LEAt(size_t offset) const { return ReadAt<4>(offset, Load32LE); }
  uint32_t U32BEAt(size_t offset) const { return ReadAt<4>(offset, Load32BE); }

  // Moves n bytes on; past the end it stops at the end and sets the flag.
  void Skip(size_t n);
  // Moves to an absolute position; past the end as Skip.
  void Seek(size_t position);
  // The next n bytes as a view, moving past them; an empty view (flag set,
  // position at the end) when fewer are left.
  std::span<const uint8_t> Take(size_t n);
  // The bytes [offset, offset + n) as a reader of their own, this reader
  // unchanged; clipped to the bytes there are (its flag set when clipped).
  ByteReader SubAt(size_t offset, size_t n) const;

  // Reads from a place known to hold enough bytes (checked by the caller):
  // the hot loops of decoders that test a record's size once.
  static uint8_t Load8(const uint8_t* p) { return *p; }
  static uint16_t Load16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
  static uint16_t Load16BE(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
  static uint32_t Load32LE(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  static uint32_t Load32BE(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  }
  static uint64_t Load64BE(const uint8_t* p) { return uint64_t{Load32BE(p)} << 32 | uint64_t{Load32BE(p + 4)}; }
  static float LoadF32LE(const uint8_t* p) { return std::bit_cast<float>(Load32LE(p)); }

 private:
  // The place of the next n bytes, moving past them; nullptr (flag set,
  // position at the end) when fewer are left.
  const uint8_t* Next(size_t n) {
    if (n > size_ - pos_) {
      Fail();
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  // Position at the end, flag set.
  void Fail();
  // One number of N bytes through its load, 0 when it does not fit.
  template <size_t N, class Load>
  std::invoke_result_t<Load, const uint8_t*> Read(Load load) {
    const uint8_t* p = Next(N);
    return p ? load(p) : 0;
  }
  template <size_t N, class Load>
  std::invoke_result_t<Load, const uint8_t*> ReadAt(size_t offset, Load load) const {
    return N <= size_ && offset <= size_ - N ? load(data_ + offset) : 0;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool overrun_ = false;
};
