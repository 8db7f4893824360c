// The entropy-coded data of a baseline JPEG scan turned into pixels: the
// unstuffed copy of the data, a bit reader over it, table-driven Huffman
// decoding, dequantisation, an integer inverse DCT, upsampling by repetition
// and the YCbCr to RGB conversion into the 32-bit bottom-up pixel rows of
// ImageRoot.
// ImageJPG::DecodeScan drives it: it takes the copies, counts restart
// intervals and shows progress and alerts.
//
//   JpegScanDecoder dec;
//   dec.Prepare(frame, scan, huffman, quant);       // tables checked by the caller
//   dec.SetData(copy.data(), copySize);             // copy.size() >= copySize + kJpegCopyPadding
//   for (each MCU c, r) {
//     if (dec.DecodeMCU() != JpegFault::kNone) break;
//     dec.StoreBlockRGB(pixels, width, height, c, r);
//   }
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/bytes/byte_reader.h"
#include "lib/text/text.h"
#include "pagelift/image/jpeg_markers.h"

// Bytes of 0xFF a scan copy holds after its data: the bit reader loads eight
// bytes at a time and reads every bit past the data as 1.
constexpr size_t kJpegCopyPadding = 8;

// The scan copy: entropy-coded bytes from start (up to end) appended to out,
// FF 00 as one FF; FF followed by another byte (a marker) or by the end is
// appended and ends the copy. The number of source bytes up to that FF, or 0
// when the copy reached end without a marker.
uint64_t CopyByteRange(const Bytes& bytes, uint64_t start, uint64_t end, Bytes& out);

// Dequantised coefficients are held to this magnitude, which no coefficient
// of an 8-bit picture reaches; the inverse DCT then stays inside 32 bits.
constexpr int32_t kJpegCoefLimit = 4096;

// Bits of a scan copy, most significant bit of each byte first.
class JpegBitReader {
 public:
  void Reset(const uint8_t* data, size_t size);
  // At least 32 bits ready.
  void Fill() {
    if (count_ < 32) Refill();
  }
  // The next n bits (1 <= n <= 32, Fill first).
  uint32_t Peek(int n) const { return static_cast<uint32_t>(buf_ >> (64 - n)); }
  void Skip(int n) {
    buf_ <<= n;
    count_ -= n;
  }
  uint32_t Take(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // Bits consumed since Reset.
  uint64_t Position() const { return next_ * 8 - static_cast<uint64_t>(count_); }

 private:
  // Eight bytes at once (the copy's padding makes room for them past its
  // data); the bytes that do not fit whole are loaded again next time. Past
  // the data every bit is 1.
  void Refill() {
    const uint64_t word = next_ <= size_ ? ByteReader::Load64BE(data_ + next_) : ~uint64_t{0};
    buf_ |= word >> count_;
    next_ += static_cast<size_t>((63 - count_) >> 3);
    count_ |= 56;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t next_ = 0;  // the next byte to load; counts on past the data
  uint64_t buf_ = 0;  // bits left-aligned
  int count_ = 0;
};

// A Huffman table made for decoding: codes of up to 9 bits through one
// lookup, longer ones through the largest code of each length. Decodes the
// same values as trying the table's entries in order, length by length.
class JpegHuffmanDecoder {
 public:
  void Build(const JpgArrays3b& table);
  // The value of the next code (bits Fill-ed). When no code matches, the bits
  // up to the table's longest code length are consumed and the answer is -1.
  int Decode(JpegBitReader& bits) const {
    const uint32_t peek = bits.Peek(16);
    const uint16_t e = fast_[peek >> 7];
    if (e != 0) {
      bits.Skip(e >> 8);
      return e & 0xFF;
    }
    return DecodeLong(bits, peek);
  }
  // For AC codes: the run and the value of a code and its value bits that
  // fit in the next 9 bits together, as value << 16 | run << 8 | bits used;
  // 0 when they do not (or the size is 0), then Decode.
  int32_t RunValue(const JpegBitReader& bits) const { return runValue_[bits.Peek(9)]; }

 private:
  int DecodeLong(JpegBitReader& bits, uint32_t peek) const;

  int maxLength_ = 0;
  uint16_t fast_[512] = {};  // length << 8 | value; 0 = no code of up to 9 bits
  int32_t runValue_[512] = {};
  int32_t maxCode_[17] = {};  // largest code of each length that bits can hold, -1 none
  int32_t offset_[17] = {};   // index of a code's value = offset + code
  std::vector<uint8_t> values_;
};

// The inverse DCT of a block of dequantised coefficients (natural order,
// each within kJpegCoefLimit) into 8 x 8 samples at out (rows stride bytes
// apart), level-shifted and clamped to 0..255. Fixed point with 16 fraction
// bits, rounded: within one level of the exact transform.
void JpegIdct(const int32_t coef[64], uint8_t* out, size_t stride, int32_t levelShift);
// The same for a block whose only coefficient is dc: one value, 64 times.
void JpegIdctDc(int32_t dc, uint8_t* out, size_t stride, int32_t levelShift);

// One sample in YCbCr as red (bits 0..7), green (8..15) and blue (16..23):
// R = Y + 1.402 (Cr - 128), G = Y - 0.3441 (Cb - 128) - 0.7139 (Cr - 128),
// B = Y + 1.7718 (Cb - 128) in double precision, clamped, truncated.
uint32_t YCbCrToRGB(int32_t y, int32_t cb, int32_t cr);
// The same through integer tables, as StoreBlockRGB converts (0xFFRRGGBB).
uint32_t YCbCrToPixel(int32_t y, int32_t cb, int32_t cr);

// How decoding a block ended.
enum class JpegFault {
  kNone,
  kNoCode,     // no Huffman code matched (within 16 bits)
  kDcSize,     // a DC difference of more than 11 bits
  kRunPast63,  // a run of zeros past the last coefficient
};

class JpegScanDecoder {
 public:
  // For the frame's components (1 to 3, sampling factors 1 to 4) with the
  // scan's table selectors (0 to 3, naming defined tables) and the
  // quantisation tables: all checked by the caller. Predictors 0, the MCU
  // buffers filled (Y 0, Cb and Cr 128).
  void Prepare(const JpgArrays4& frame, const JpgArrays3& scan, const JpgArrays3b huffman[8],
               const uint8_t quant[4][64]);
  void ResetPredictors();
  // A new copy of entropy-coded data: size bytes, then kJpegCopyPadding
  // bytes of 0xFF. The data proper ends at dataEnd (before the 0xFF of the
  // marker that ended the copy, when one did).
  void SetData(const uint8_t* data, size_t size, size_t dataEnd);
  // Bits read from the current copy.
  uint64_t BitPosition() const { return bits_.Position(); }

  // Every block of the next MCU into the MCU buffers, component by component.
  // A block that starts after the copy's end, or whose codes ran past the
  // data, is left as it was. A fault inside the data ends with that fault
  // (the MCU buffers then hold part of the MCU).
  JpegFault DecodeMCU();
  // The MCU buffers as pixels of MCU column c, row r: bottom-up rows of
  // width pixels, height rows; the parts beyond the picture are dropped.
  void StoreBlockRGB(uint32_t* pixels, int32_t width, int32_t height, uint64_t c, uint64_t r) const;

  // True once an AC code gave size 0 with a run other than 15 (value 0 taken).
  bool WrongValueSeen() const { return wrongValue_; }

 private:
  struct Component {
    int h = 1, v = 1;  // sampling factors
    int d = 1, g = 1;  // vertical and horizontal repetition
    int coverRows = 0, coverCols = 0;  // MCU buffer area its samples cover
    uint8_t fill = 0;
    int32_t quant[64] = {};  // in zig-zag order
    const JpegHuffmanDecoder* dc = nullptr;
    const JpegHuffmanDecoder* ac = nullptr;
    std::vector<uint8_t> samples;  // h * 8 x v * 8, rows h * 8 apart
    std::vector<int16_t> column;   // MCU column -> sample column, -1 beyond the cover
    int32_t pred = 0;
  };
  JpegFault DecodeHuffman(Component& comp);
  void StoreGeneric(uint32_t* out, int y, int n) const;

  JpegHuffmanDecoder tables_[8];
  Component comps_[3];
  int count_ = 0;
  int maxH_ = 1, maxV_ = 1;
  int32_t levelShift_ = 128;
  size_t size_ = 0;
  size_t dataEnd_ = 0;
  JpegBitReader bits_;
  bool wrongValue_ = false;
  int32_t coef_[64] = {};
  bool onlyDc_ = true;
};
