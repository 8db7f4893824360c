#include "pagelift/image/jpeg_decode.h"

#include <algorithm>
#include <cstring>

// ---- Bits ----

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

void JpegBitReader::Reset(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
  next_ = 0;
  buf_ = 0;
  count_ = 0;
}

// ---- Huffman tables ----

namespace {

// The EXTEND rule: s bits whose top bit is 0 stand for a negative value.
inline int32_t Extend(uint32_t bits, int s) {
  return bits < (uint32_t{1} << (s - 1)) ? static_cast<int32_t>(bits) - (int32_t{1} << s) + 1
                                         : static_cast<int32_t>(bits);
}

}  // namespace

void JpegHuffmanDecoder::Build(const JpgArrays3b& table) {
  maxLength_ = 0;
  std::fill(std::begin(fast_), std::end(fast_), uint16_t{0});
  std::fill(std::begin(runValue_), std::end(runValue_), 0);
  std::fill(std::begin(maxCode_), std::end(maxCode_), -1);
  std::fill(std::begin(offset_), std::end(offset_), 0);
  values_.assign(table.m_Values.begin(), table.m_Values.end());
  const size_t n = std::min({table.m_Sizes.size(), table.m_Codes.size(), table.m_Values.size()});
  for (size_t e = 0; e < n; ++e) {
    const int length = table.m_Sizes[e];
    if (length < 1 || length > 16) continue;
    maxLength_ = std::max(maxLength_, length);
    const uint32_t code = table.m_Codes[e];
    // A code of 2^length or more is never read.
    if (code >= (uint32_t{1} << length)) continue;
    if (maxCode_[length] < 0) offset_[length] = static_cast<int32_t>(e) - static_cast<int32_t>(code);
    maxCode_[length] = static_cast<int32_t>(code);
    if (length <= 9) {
      const uint8_t value = static_cast<uint8_t>(table.m_Values[e]);
      const uint32_t first = code << (9 - length), span = uint32_t{1} << (9 - length);
      const int size = value & 15, run = value >> 4;
      for (uint32_t s = 0; s < span; ++s) {
        fast_[first + s] = static_cast<uint16_t>(length << 8 | value);
        if (size == 0 || length + size > 9) continue;
        const uint32_t bits = s >> (9 - length - size);
        runValue_[first + s] = Extend(bits, size) * 65536 + (run << 8 | (length + size));
      }
    }
  }
}

int JpegHuffmanDecoder::DecodeLong(JpegBitReader& bits, uint32_t peek) const {
  // A code shorter than 10 bits would have been in the lookup; a value below
  // the first code of a length never gets here (a shorter code holds its prefix).
  for (int length = 10; length <= maxLength_; ++length) {
    const int32_t code = static_cast<int32_t>(peek >> (16 - length));
    if (code <= maxCode_[length]) {
      bits.Skip(length);
      return values_[static_cast<size_t>(offset_[length] + code)];
    }
  }
  bits.Skip(maxLength_);
  return -1;
}

// ---- Inverse DCT ----

namespace {

// Cosines with 16 fraction bits: coarser ones are off enough to shift every
// sample of a dark or bright block by a hundredth of a level.
constexpr int kConstBits = 16;
// Bits kept between the passes beyond the sample's own precision: with 5,
// fewer than one sample in a hundred is a level off the exact transform.
constexpr int kPass1Bits = 5;
constexpr int32_t Fix(double x) { return static_cast<int32_t>(x * (1 << kConstBits) + 0.5); }
// cos(k pi / 16)
constexpr int32_t kC1 = Fix(0.980785280403230449);
constexpr int32_t kC2 = Fix(0.923879532511286756);
constexpr int32_t kC3 = Fix(0.831469612302545237);
constexpr int32_t kC4 = Fix(0.707106781186547524);
constexpr int32_t kC5 = Fix(0.555570233019602225);
constexpr int32_t kC6 = Fix(0.382683432365089772);
constexpr int32_t kC7 = Fix(0.195090322016128268);

// One 8-point transform of x[0], x[s], ... x[7s]: y[n] = E[n] + O[n],
// y[7 - n] = E[n] - O[n] for n = 0..3, in 2^16 units, twice the
// one-dimensional inverse DCT. Acc holds the sums: 32 bits suffice for the
// columns (inputs within kJpegCoefLimit: |E| + |O| < 4096 x 5.29 x 2^16 <
// 2^31), the rows take 64.
template <typename Acc, typename In>
inline void Butterfly(const In* x, size_t s, Acc even[4], Acc odd[4]) {
  const Acc x0 = x[0], x1 = x[s], x2 = x[2 * s], x3 = x[3 * s];
  const Acc x4 = x[4 * s], x5 = x[5 * s], x6 = x[6 * s], x7 = x[7 * s];
  const Acc t0 = (x0 + x4) * kC4, t1 = (x0 - x4) * kC4;
  const Acc a = x2 * kC2 + x6 * kC6, b = x2 * kC6 - x6 * kC2;
  even[0] = t0 + a;
  even[1] = t1 + b;
  even[2] = t1 - b;
  even[3] = t0 - a;
  odd[0] = x1 * kC1 + x3 * kC3 + x5 * kC5 + x7 * kC7;
  odd[1] = x1 * kC3 - x3 * kC7 - x5 * kC1 - x7 * kC5;
  odd[2] = x1 * kC5 - x3 * kC1 + x5 * kC7 + x7 * kC3;
  odd[3] = x1 * kC7 - x3 * kC5 + x5 * kC3 - x7 * kC1;
}

inline uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

constexpr int kShift1 = kConstBits + 1 - kPass1Bits;
constexpr int kShift2 = kConstBits + 1 + kPass1Bits;
constexpr int32_t kRound1 = 1 << (kShift1 - 1);
constexpr int64_t kRound2 = int64_t{1} << (kShift2 - 1);

// The sample of a block whose only coefficient is dc, as the full transform gives it.
inline uint8_t DcSample(int32_t dc, int32_t levelShift) {
  const int64_t column = (dc * kC4 + kRound1) >> kShift1;
  return ClampByte(((column * kC4 + kRound2) >> kShift2) + levelShift);
}

}  // namespace

void JpegIdct(const int32_t coef[64], uint8_t* out, size_t stride, int32_t levelShift) {
  int32_t ws[64];
  {
    int32_t even[4], odd[4];
    for (int col = 0; col < 8; ++col) {
      const int32_t* c = coef + col;
      if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
        const int32_t v = (c[0] * kC4 + kRound1) >> kShift1;
        for (int n = 0; n < 8; ++n) ws[n * 8 + col] = v;
        continue;
      }
      Butterfly(c, 8, even, odd);
      for (int n = 0; n < 4; ++n) {
        ws[n * 8 + col] = (even[n] + odd[n] + kRound1) >> kShift1;
        ws[(7 - n) * 8 + col] = (even[n] - odd[n] + kRound1) >> kShift1;
      }
    }
  }
  int64_t even[4], odd[4];
  for (int row = 0; row < 8; ++row) {
    const int32_t* w = ws + row * 8;
    uint8_t* o = out + static_cast<size_t>(row) * stride;
    if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
      const uint8_t v = ClampByte(((w[0] * int64_t{kC4} + kRound2) >> kShift2) + levelShift);
      std::memset(o, v, 8);
      continue;
    }
    Butterfly(w, 1, even, odd);
    for (int n = 0; n < 4; ++n) {
      o[n] = ClampByte(((even[n] + odd[n] + kRound2) >> kShift2) + levelShift);
      o[7 - n] = ClampByte(((even[n] - odd[n] + kRound2) >> kShift2) + levelShift);
    }
  }
}

// ---- Colour ----

namespace {

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int32_t ClampChannel(double v) { return v >= 255 ? 255 : v <= 0 ? 0 : static_cast<int32_t>(v); }

int32_t GreenDouble(int32_t y, int32_t cb, int32_t cr) {
  return ClampChannel(y - 0.3441 * (cb - 128) - 0.7139 * (cr - 128));
}

// The colour terms as integers. Y is an integer, so flooring Y + term is Y +
// floor(term) unless the term's exact value is an integer itself, where the
// rounding of the double sum decides: green terms that can be integers are
// marked and worked out in double precision (red and blue terms are integers
// only at 128, where they are exactly 0).
struct ColourTables {
  int16_t red[256];
  int16_t blue[256];
  int16_t green[65536];  // 2 x floor(term), + 1 where the term is an integer other than 0
  ColourTables() {
    for (int32_t v = 0; v < 256; ++v) {
      red[v] = static_cast<int16_t>(FloorDiv(1402 * (v - 128), 1000));
      blue[v] = static_cast<int16_t>(FloorDiv(17718 * (v - 128), 10000));
    }
    for (int32_t cb = 0; cb < 256; ++cb)
      for (int32_t cr = 0; cr < 256; ++cr) {
        const int32_t num = -(3441 * (cb - 128) + 7139 * (cr - 128));
        const bool whole = num != 0 && num % 10000 == 0;
        green[cb << 8 | cr] = static_cast<int16_t>(FloorDiv(num, 10000) * 2 + (whole ? 1 : 0));
      }
  }
};

const ColourTables& Colour() {
  static const ColourTables tables;
  return tables;
}

inline uint32_t Clamp8(int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

inline uint32_t Pixel(const ColourTables& t, int32_t y, int32_t cb, int32_t cr) {
  const int32_t g2 = t.green[cb << 8 | cr];
  const uint32_t g = (g2 & 1) ? static_cast<uint32_t>(GreenDouble(y, cb, cr)) : Clamp8(y + (g2 >> 1));
  return 0xFF000000u | Clamp8(y + t.red[cr]) << 16 | g << 8 | Clamp8(y + t.blue[cb]);
}

// One row of n pixels, chroma at full resolution.
void ConvertRow(const ColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out, int n) {
  for (int x = 0; x < n; ++x) out[x] = Pixel(t, y[x], cb[x], cr[x]);
}

// One row of n pixels, each chroma sample for two of them: its terms are
// looked up once.
void ConvertRowPairs(const ColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out,
                     int n) {
  for (int x = 0; x < n; x += 2) {
    const int32_t b = cb[x / 2], r = cr[x / 2];
    const int32_t g2 = t.green[b << 8 | r];
    const int pair = x + 1 < n ? 2 : 1;
    if (g2 & 1) {
      for (int i = 0; i < pair; ++i) out[x + i] = Pixel(t, y[x + i], b, r);
      continue;
    }
    const int32_t dr = t.red[r], dg = g2 >> 1, db = t.blue[b];
    for (int i = 0; i < pair; ++i) {
      const int32_t v = y[x + i];
      out[x + i] = 0xFF000000u | Clamp8(v + dr) << 16 | Clamp8(v + dg) << 8 | Clamp8(v + db);
    }
  }
}

// A chroma row of 128 for a picture of two components.
const uint8_t kNeutral[32] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                              128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};

}  // namespace

void JpegIdctDc(int32_t dc, uint8_t* out, size_t stride, int32_t levelShift) {
  const uint8_t v = DcSample(dc, levelShift);
  for (int row = 0; row < 8; ++row) std::memset(out + static_cast<size_t>(row) * stride, v, 8);
}

uint32_t YCbCrToRGB(int32_t y, int32_t cb, int32_t cr) {
  const int32_t r = ClampChannel(y + 1.402 * (cr - 128));
  const int32_t g = GreenDouble(y, cb, cr);
  const int32_t b = ClampChannel(y + 1.7718 * (cb - 128));
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

uint32_t YCbCrToPixel(int32_t y, int32_t cb, int32_t cr) { return Pixel(Colour(), y, cb, cr); }

// ---- Scan ----

void JpegScanDecoder::Prepare(const JpgArrays4& frame, const JpgArrays3& scan, const JpgArrays3b huffman[8],
                              const uint8_t quant[4][64]) {
  for (int t = 0; t < 8; ++t) tables_[t].Build(huffman[t]);
  count_ = std::min<int>(frame.m_Components, 3);
  maxH_ = std::max<int>(frame.m_MaxH, 1);
  maxV_ = std::max<int>(frame.m_MaxV, 1);
  levelShift_ = frame.m_Precision == 8 ? 128 : 2048;
  for (int i = 0; i < count_; ++i) {
    Component& c = comps_[i];
    c.h = frame.m_H[i];
    c.v = frame.m_V[i];
    c.g = maxH_ / c.h;
    c.d = maxV_ / c.v;
    c.coverCols = 8 * c.h * c.g;
    c.coverRows = 8 * c.v * c.d;
    c.fill = i == 0 ? 0 : 128;
    const uint8_t* q = quant[frame.m_Tq[i] & 3];
    for (int k = 0; k < 64; ++k) c.quant[k] = q[kJpegNaturalOrder[k]];
    c.dc = &tables_[scan.m_Td[i] & 3];
    c.ac = &tables_[4 + (scan.m_Ta[i] & 3)];
    c.samples.assign(static_cast<size_t>(c.h) * 8 * static_cast<size_t>(c.v) * 8, c.fill);
    c.column.assign(static_cast<size_t>(maxH_) * 8, -1);
    for (int x = 0; x < c.coverCols; ++x) c.column[static_cast<size_t>(x)] = static_cast<int16_t>(x / c.g);
    c.pred = 0;
  }
  wrongValue_ = false;
  std::memset(coef_, 0, sizeof coef_);
}

void JpegScanDecoder::ResetPredictors() {
  for (Component& c : comps_) c.pred = 0;
}

void JpegScanDecoder::SetData(const uint8_t* data, size_t size, size_t dataEnd) {
  size_ = size;
  dataEnd_ = std::min(dataEnd, size);
  bits_.Reset(data, size);
}

namespace {

inline int32_t ClampCoef(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -kJpegCoefLimit, kJpegCoefLimit));
}

}  // namespace

JpegFault JpegScanDecoder::DecodeHuffman(Component& c) {
  bits_.Fill();
  const int s = c.dc->Decode(bits_);
  if (s < 0) return JpegFault::kNoCode;
  if (s > 11) return JpegFault::kDcSize;
  if (s > 0) {
    const int64_t sum = int64_t{c.pred} + Extend(bits_.Take(s), s);
    c.pred = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  }
  coef_[0] = ClampCoef(int64_t{c.pred} * c.quant[0]);
  onlyDc_ = true;
  for (int k = 1; k < 64;) {
    bits_.Fill();
    if (const int32_t fast = c.ac->RunValue(bits_); fast != 0) {
      const int r = fast >> 8 & 0xFF;
      if (k + r > 63) return JpegFault::kRunPast63;
      bits_.Skip(fast & 0xFF);
      k += r;
      coef_[kJpegNaturalOrder[k]] = ClampCoef((fast >> 16) * c.quant[k]);
      onlyDc_ = false;
      ++k;
      continue;
    }
    const int rs = c.ac->Decode(bits_);
    if (rs < 0) return JpegFault::kNoCode;
    if (rs == 0) break;  // end of block
    const int r = rs >> 4, size = rs & 15;
    int32_t value = 0;
    if (size != 0)
      value = Extend(bits_.Take(size), size);
    else if (r != 15)
      wrongValue_ = true;
    if (k + r > 63) return JpegFault::kRunPast63;
    k += r;
    if (value != 0) {
      // |value| < 2^15 and the table entry < 2^8: the product fits.
      coef_[kJpegNaturalOrder[k]] = ClampCoef(value * c.quant[k]);
      onlyDc_ = false;
    }
    ++k;
  }
  return JpegFault::kNone;
}

JpegFault JpegScanDecoder::DecodeMCU() {
  for (int i = 0; i < count_; ++i) {
    Component& c = comps_[i];
    const size_t stride = static_cast<size_t>(c.h) * 8;
    for (int j = 0; j < c.v; ++j)
      for (int k = 0; k < c.h; ++k) {
        if (bits_.Position() / 8 > size_) continue;  // the data has run out
        const JpegFault fault = DecodeHuffman(c);
        if (fault != JpegFault::kNone) {
          std::memset(coef_, 0, sizeof coef_);
          if (bits_.Position() > uint64_t{dataEnd_} * 8) continue;  // codes ran past the data
          return fault;
        }
        uint8_t* out = &c.samples[static_cast<size_t>(j) * 8 * stride + static_cast<size_t>(k) * 8];
        if (onlyDc_) {
          JpegIdctDc(coef_[0], out, stride, levelShift_);
          coef_[0] = 0;
        } else {
          JpegIdct(coef_, out, stride, levelShift_);
          std::memset(coef_, 0, sizeof coef_);
        }
      }
  }
  return JpegFault::kNone;
}

void JpegScanDecoder::StoreGeneric(uint32_t* out, int y, int n) const {
  const ColourTables& t = Colour();
  auto sample = [&](int i, int x) -> int32_t {
    if (i >= count_) return 128;
    const Component& c = comps_[i];
    const int16_t col = c.column[static_cast<size_t>(x)];
    if (y >= c.coverRows || col < 0) return c.fill;
    return c.samples[static_cast<size_t>(y / c.d) * static_cast<size_t>(c.h) * 8 + static_cast<size_t>(col)];
  };
  for (int x = 0; x < n; ++x) out[x] = Pixel(t, sample(0, x), sample(1, x), sample(2, x));
}

void JpegScanDecoder::StoreBlockRGB(uint32_t* pixels, int32_t width, int32_t height, uint64_t c,
                                    uint64_t r) const {
  const uint64_t x0 = c * static_cast<uint64_t>(maxH_) * 8, y0 = r * static_cast<uint64_t>(maxV_) * 8;
  if (count_ == 0 || x0 >= static_cast<uint64_t>(width) || y0 >= static_cast<uint64_t>(height)) return;
  const int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(maxH_) * 8, width - x0));
  const int rows = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(maxV_) * 8, height - y0));
  const Component& lum = comps_[0];
  const bool lumFull = lum.g == 1 && lum.d == 1 && lum.coverCols == maxH_ * 8 && lum.coverRows == maxV_ * 8;
  // The usual layouts: one component, or chroma repeated 1 or 2 times across
  // and covering the MCU.
  int chromaG = 0;
  if (lumFull && count_ >= 2) {
    chromaG = comps_[1].g;
    for (int i = 1; i < count_; ++i) {
      const Component& ch = comps_[i];
      if (ch.g != chromaG || ch.coverCols != maxH_ * 8 || ch.coverRows != maxV_ * 8) chromaG = 0;
    }
    if (chromaG > 2) chromaG = 0;
  }
  const ColourTables& t = Colour();
  for (int y = 0; y < rows; ++y) {
    uint32_t* out = pixels + (static_cast<uint64_t>(height) - 1 - (y0 + static_cast<uint64_t>(y))) *
                                 static_cast<uint64_t>(width) + x0;
    if (count_ == 1 && lumFull) {
      const uint8_t* row = &lum.samples[static_cast<size_t>(y) * static_cast<size_t>(lum.h) * 8];
      for (int x = 0; x < n; ++x) out[x] = 0xFF000000u | row[x] * 0x010101u;
      continue;
    }
    if (chromaG == 0) {
      StoreGeneric(out, y, n);
      continue;
    }
    const uint8_t* ly = &lum.samples[static_cast<size_t>(y) * static_cast<size_t>(lum.h) * 8];
    const Component& cb = comps_[1];
    const uint8_t* rowCb = &cb.samples[static_cast<size_t>(y / cb.d) * static_cast<size_t>(cb.h) * 8];
    const uint8_t* rowCr = kNeutral;
    if (count_ >= 3) {
      const Component& cr = comps_[2];
      rowCr = &cr.samples[static_cast<size_t>(y / cr.d) * static_cast<size_t>(cr.h) * 8];
    }
    if (chromaG == 1)
      ConvertRow(t, ly, rowCb, rowCr, out, n);
    else
      ConvertRowPairs(t, ly, rowCb, rowCr, out, n);
  }
}
