/*
 * Reads the six portable anymap forms. LoadData checks the magic, reads width, height and, except
 * for bitmaps, the maximum value through PnmText, which skips blanks and gathers comments, then
 * sets the bit count and info text; ReadHeader stops there, SerializeFormat goes on to LoadRaster.
 * The header end is handed on twice: as m_Pos, one byte past the last number, where binary samples
 * start, and as PnmText's position after that number, where text samples are parsed.
 */
#include "pagelift/image/image_pnm.h"

#include <algorithm>

#include "lib/text/strings.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kLoadExt[] = {TX("ppm"), TX("pgm"), TX("pnm")};
constexpr TextView kSerializeExt[] = {TX("ppm"), TX("pgm"), TX("pbm")};
constexpr ImageFormatTraits kTraits{kLoadExt, kSerializeExt, true, ImageFormatTraits::Foreign::kProbe};
constexpr uint32_t kMaxValue = 65535;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A walk over the text parts of the file: blanks and comments are skipped,
// comment texts collected.
class PnmText {
 public:
  PnmText(std::span<const uint8_t> bytes, size_t pos) : b_(bytes), pos_(pos) {}
  size_t Pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= b_.size(); }
  const Text& Comments() const { return comments_; }

  // Moves to the next character that is neither blank nor in a comment.
  void SkipBlanks() {
    while (pos_ < b_.size()) {
      if (IsBlank(b_[pos_])) {
        ++pos_;
      } else if (b_[pos_] == '#') {
        // Comment texts run to the end of their line and are appended back to back, with nothing
        // between them.
        ++pos_;
        if (pos_ < b_.size() && b_[pos_] == ' ') ++pos_;  // "# text" keeps "text"
        while (pos_ < b_.size() && b_[pos_] != '\n' && b_[pos_] != '\r') comments_ += static_cast<Char>(b_[pos_++]);
      } else {
        break;
      }
    }
  }
  // A header number: decimal digits up to a blank, a comment or the end; false
  // for anything else or a value beyond limit.
  bool Number(uint32_t limit, uint32_t& out) {
    SkipBlanks();
    uint64_t v = 0;
    const size_t start = pos_;
    while (pos_ < b_.size() && IsDigit(b_[pos_])) {
      // v is 64-bit and checked after every digit, so it stops past limit long before it could
      // overflow.
      v = v * 10 + (b_[pos_++] - '0');
      if (v > limit) return false;
    }
    // At least one digit, ended by a blank, '#' or the end: "640x" and "x" fail.
    if (pos_ == start || (pos_ < b_.size() && !IsBlank(b_[pos_]) && b_[pos_] != '#')) return false;
    out = static_cast<uint32_t>(v);
    return true;
  }
  // A raster sample: the next blank-separated part as a decimal number (a
  // fraction allowed), 0 when it is none; held to 0 .. maxValue. False at the end.
  bool Sample(uint32_t maxValue, double& out) {
    SkipBlanks();
    if (AtEnd()) return false;
    double v = 0;
    while (pos_ < b_.size() && IsDigit(b_[pos_]) && v <= maxValue) v = v * 10 + (b_[pos_++] - '0');
    if (pos_ < b_.size() && b_[pos_] == '.') {
      double scale = 0.1;
      for (++pos_; pos_ < b_.size() && IsDigit(b_[pos_]); ++pos_, scale /= 10) v += (b_[pos_] - '0') * scale;
    }
    while (pos_ < b_.size() && !IsBlank(b_[pos_]) && b_[pos_] != '#') ++pos_;
    out = std::min<double>(v, maxValue);
    return true;
  }
  // A plain bitmap pixel: one character, blanks between them optional.
  bool Bit(uint8_t& out) {
    SkipBlanks();
    if (AtEnd()) return false;
    // Any character is taken; the raster maps '1' to black and every other one to white.
    out = b_[pos_++];
    return true;
  }

 private:
  std::span<const uint8_t> b_;
  size_t pos_;
  Text comments_;
};

// Truncates: with maxValue 1023, 512 gives 127.
uint32_t ScaleSample(double v, uint32_t maxValue) { return static_cast<uint32_t>(v * 255 / maxValue); }
uint32_t ScaleSample(uint32_t v, uint32_t maxValue) { return std::min(v, maxValue) * 255 / maxValue; }
// The level goes into the three low bytes of kBlack: 128 gives 0xFF808080.
uint32_t Grey(uint32_t g) { return kBlack | g * 0x010101u; }

}  // namespace

ImagePNM& ImagePNM::operator=(const ImagePNM& other) {
  if (this != &other) {
    Clear();
    ImageRoot::operator=(other);
  }
  return *this;
}

const ImageFormatTraits& ImagePNM::Traits() const { return kTraits; }

int ImagePNM::ReadHeader(ImageArchive& ar) {
  Clear();
  return LoadData(ar, false);
}

int ImagePNM::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) return RefuseWriting(TX("ＰＮＭ形式の出力はサポートしていません　"));
  Clear();
  if (!LoadData(ar, true)) return 0;
  m_LoadResult = 1;
  return 1;
}

int ImagePNM::LoadData(ImageArchive& ar, bool withPixels) {
  if (ar.IsStoring() || ar.GetLength() == 0) return 0;
  Bytes bytes;
  // m_Length and m_Pos are int32_t, so larger files are refused.
  if (!ReadFormatBytes(ar, bytes) || bytes.size() > INT32_MAX) return 0;
  m_Length = static_cast<int32_t>(bytes.size());
  m_Pos = 0;
  if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6' ||
      !(IsBlank(bytes[2]) || bytes[2] == '#'))
    return 0;
  const char form = static_cast<char>(bytes[1]);
  const bool bitmap = form == '1' || form == '4';
  const uint32_t channels = form == '3' || form == '6' ? 3 : 1;
  PnmText text(bytes, 2);
  uint32_t width = 0, height = 0, maxValue = 1;
  // The limit INT32_MAX keeps both values unchanged by the casts to int32_t.
  if (!text.Number(INT32_MAX, width) || !text.Number(INT32_MAX, height)) return 0;
  SetWidth(static_cast<int32_t>(width));
  SetHeight(static_cast<int32_t>(height));
  const Text magic = Text(TX("P")) + static_cast<Char>(form);
  bool valid = true;
  if (bitmap) {
    SetBitCount(1);
  } else {
    // An invalid maximum value still sets the info text below before CannotRead.
    valid = text.Number(UINT32_MAX, maxValue) && maxValue != 0 && maxValue <= kMaxValue;
    const uint32_t depth = maxValue == 15 ? 4 * channels : maxValue == 255 ? 8 * channels : maxValue + 1;
    SetBitCount(static_cast<int32_t>(depth));
  }
  const Text gap = TX("    ");
  m_InfoText =
      InfoLine(ar.GetLength()) + TX("　　") + ToText(GetBitCount()) + gap + magic + gap + text.Comments();
  if (!valid) return CannotRead();
  // One blank ends the header; binary samples start right after it.
  m_Pos = static_cast<int32_t>(std::min(text.Pos() + 1, bytes.size()));
  // Header mode ends here, before the zero-size and pixel-budget checks.
  if (!withPixels) return 1;
  const uint64_t left = bytes.size() - static_cast<size_t>(m_Pos);
  const uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
  uint64_t held = 0;
  // held is the most pixels the bytes left can give: a text grey sample is at least a digit and a
  // blank, the last needing no blank, so "1 2 3" is 5 bytes and (5 + 1) / 2 = 3; a text colour
  // takes three such; P6 with maxValue 65535 takes 6 bytes a pixel.
  switch (form) {
    case '1': held = left; break;                  // a character per pixel
    case '2': held = (left + 1) / 2; break;        // a digit and a blank
    case '3': held = (left + 1) / 6; break;
    case '4': held = left * 8; break;
    default: held = left / (sampleBytes * channels); break;
  }
  if (width == 0 || height == 0 || !FitsPixelBudget(width, height, held) || !SetSize(GetWidth(), GetHeight()))
    return CannotRead();
  if (LoadRaster(bytes, text.Pos(), form, maxValue) < static_cast<uint64_t>(GetPixelCount())) return CannotRead();
  return 1;
}

uint64_t ImagePNM::LoadRaster(std::span<const uint8_t> bytes, size_t headerEnd, char form, uint32_t maxValue) {
  const uint64_t w = static_cast<uint64_t>(GetWidth()), h = static_cast<uint64_t>(GetHeight());
  // Nothing is read unless SetSize gave w * h pixels.
  if (m_Pixels.size() < w * h) return 0;
  Message message(ProgressCaption(kTextReading));
  message.SetTotal(static_cast<int32_t>(h), -1);
  const size_t start = static_cast<size_t>(m_Pos);
  const std::span<const uint8_t> data = bytes.subspan(start);
  // Text samples start at the end of the last header number, not at m_Pos: when a '#' follows that
  // number, m_Pos would skip it and the comment would be parsed as samples.
  PnmText text(bytes, headerEnd);
  const uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
  auto sample = [&](const uint8_t* p) {
    // Two-byte samples are most significant first: 0x12 0x34 is 4660, which with maxValue 65535
    // scales to 18.
    return ScaleSample(sampleBytes == 2 ? uint32_t{p[0]} << 8 | p[1] : uint32_t{*p}, maxValue);
  };
  for (uint64_t y = 0; y < h; ++y) {
    // Rows run top-down in the file, bottom-up in the picture.
    uint32_t* out = m_Pixels.data() + (h - 1 - y) * w;
    for (uint64_t x = 0; x < w; ++x) {
      const uint64_t i = y * w + x;
      switch (form) {
        case '1': {
          uint8_t c = 0;
          // Each case returns i, the pixels stored so far, at the first pixel the data cannot
          // give.
          if (!text.Bit(c)) return i;
          out[x] = c == '1' ? kBlack : kWhite;
          break;
        }
        case '2': {
          double v = 0;
          if (!text.Sample(maxValue, v)) return i;
          out[x] = Grey(ScaleSample(v, maxValue));
          break;
        }
        case '3': {
          double c[3] = {0, 0, 0};
          if (!text.Sample(maxValue, c[0])) return i;
          // A colour whose last parts are missing still takes the parts there are.
          const bool whole = text.Sample(maxValue, c[1]) && text.Sample(maxValue, c[2]);
          out[x] = OpaqueRGB(ScaleSample(c[0], maxValue), ScaleSample(c[1], maxValue), ScaleSample(c[2], maxValue));
          // The partly read pixel is written but not counted, so LoadData still fails the load.
          if (!whole) return i;
          break;
        }
        case '4': {
          // Rows are padded to whole bytes, most significant bit first: width 10 gives 2 bytes a
          // row, and x 9 is bit 6 of the row's second byte.
          const uint64_t at = y * ((w + 7) / 8) + x / 8;
          if (at >= data.size()) return i;
          out[x] = data[at] >> (7 - (x & 7)) & 1 ? kBlack : kWhite;
          break;
        }
        case '5': {
          if ((i + 1) * sampleBytes > data.size()) return i;
          out[x] = Grey(sample(data.data() + i * sampleBytes));
          break;
        }
        default: {
          const uint64_t at = i * 3 * sampleBytes;
          if (at + 3 * sampleBytes > data.size()) return i;
          const uint8_t* p = data.data() + at;
          out[x] = OpaqueRGB(sample(p), sample(p + sampleBytes), sample(p + 2 * sampleBytes));
          break;
        }
      }
    }
    message.Show(static_cast<int32_t>(y));
  }
  return w * h;
}
