#include "lib/text/encoding.h"

#include <algorithm>
#include <cstring>

#include "lib/bytes/byte_reader.h"
#include "lib/text/strings.h"
#include "platform/text_codec.h"

namespace {

// The part of a buffer before its first zero unit.
template <class C>
std::basic_string_view<C> UpToZero(std::basic_string_view<C> s) {
  size_t end = s.find(C(0));
  return end == s.npos ? s : s.substr(0, end);
}

std::string_view AsChars(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void AppendUnitLe(Bytes& out, char16_t unit) {
  out.push_back(static_cast<uint8_t>(unit & 0xFF));
  out.push_back(static_cast<uint8_t>(unit >> 8));
}

// A byte-order mark at the start of a buffer: its encoding and its length
// (0 when there is none).
struct Mark {
  unsigned code = kEncUndecided;
  size_t size = 0;
};

Mark MarkShape(const Bytes& bytes) {
  auto at = [&](size_t k) -> unsigned { return k < bytes.size() ? bytes[k] : 0xFF; };
  const unsigned b0 = at(0), b1 = at(1), b2 = at(2), b3 = at(3);
  if (b0 == 0xFF && b1 == 0xFE) return b2 == 0x00 && b3 == 0x00 ? Mark{kEncUtf32LE, 4} : Mark{kEncUtf16LE, 2};
  if (b0 == 0x00 && b1 == 0x00 && b2 == 0xFE && b3 == 0xFF) return {kEncUtf32BE, 4};
  if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) return {kEncUtf8, 3};
  if (b0 == 0xFE && b1 == 0xFF) return {kEncUtf16BE, 2};
  return {};
}

// A mark counts only when all its bytes are there: the padding 0xFF beyond
// the end would otherwise complete FE (FE FF) or 00 00 FE (00 00 FE FF).
Mark ReadMark(const Bytes& bytes) {
  const Mark mark = MarkShape(bytes);
  return mark.size <= bytes.size() ? mark : Mark{};
}

// Bytes in one code unit of an encoding (and in its terminator).
size_t UnitSize(unsigned code) {
  if (code == kEncUtf32LE || code == kEncUtf32BE) return 4;
  if (code == kEncUtf16LE || code == kEncUtf16BE) return 2;
  return 1;
}

}  // namespace

// ---- Decoding ----

namespace {

// True when no byte of the n at p has its top bit set.
bool AllBelow80(const uint8_t* p, size_t n) {
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    any |= word;
  }
  for (; i < n; ++i) any |= p[i];
  return (any & 0x8080808080808080ull) == 0;
}

}  // namespace

unsigned GuessEncoding(const Bytes& bytes) {
  const size_t n = bytes.size();
  if (n < 2) return kEncAscii;
  // Most model files hold no byte above 0x7F: eight bytes at a time.
  if (AllBelow80(bytes.data(), n)) return kEncAscii;

  // Shift_JIS pair scan: a high byte is judged with the byte after it.
  bool onlyAscii = true;
  size_t i = 1;
  while (i < n) {
    const uint8_t a = bytes[i - 1];
    const uint8_t b = bytes[i];
    if (a < 0x80) {
      ++i;
      continue;
    }
    onlyAscii = false;
    const bool trail = (b >= 0x40 && b <= 0x7E);
    if (a >= 0x81 && a <= 0x9F && (trail || (b >= 0x80 && b <= 0xFC))) return kEncShiftJis;
    // A lead 0xE0-0xFC with a trail 0x80-0xBF has the shape of UTF-8.
    if (a >= 0xE0 && a <= 0xFC && (trail || (b >= 0xC0 && b <= 0xFC))) return kEncShiftJis;
    ++i;
    if (b >= 0x80)
      while (i < n && bytes[i] >= 0x80) ++i;
    ++i;
  }
  if (onlyAscii) return kEncAscii;

  // UTF-8 scan: count well-formed and impossible sequences.
  unsigned good = 0;
  unsigned bad = 0;
  auto continuation = [&](size_t k) { return k < n && bytes[k] >= 0x80 && bytes[k] <= 0xBF; };
  i = 0;
  while (i < n) {
    const uint8_t c = bytes[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    if (c >= 0xC0 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) len = 3;
    else if (c >= 0xF0 && c <= 0xF7) len = 4;
    else if (c >= 0xF8 && c <= 0xFB) len = 5;
    else if (c >= 0xFC && c <= 0xFD) len = 6;
    if (len == 0) {  // 0x80-0xBF, 0xFE, 0xFF at a lead position
      ++bad;
      ++i;
      continue;
    }
    bool whole = true;
    for (size_t k = 1; k < len && whole; ++k) whole = continuation(i + k);
    if (whole) {
      ++good;
      i += len;
    } else {
      ++i;
    }
  }
  if (bad > 0) return kEncUndecided;
  return good > 0 ? kEncUtf8 : kEncUndecided;
}

unsigned DetectEncoding(Bytes& bytes) {
  const Mark mark = ReadMark(bytes);
  const unsigned code = mark.size > 0 ? mark.code : GuessEncoding(bytes);
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mark.size));
  bytes.insert(bytes.end(), UnitSize(code), 0);
  return code;
}

Text DecodeText(const Bytes& bytes) {
  const Mark mark = ReadMark(bytes);
  const unsigned code = mark.size > 0 ? mark.code : GuessEncoding(bytes);
  if (UnitSize(code) == 1) {
    // Byte text is read where it lies: its decoders stop at the first zero
    // byte, which is all the terminator would add.
    const std::string_view body = AsChars(bytes).substr(mark.size);
    return code == kEncUtf8 ? FromUtf8(body) : FromCp932(body);
  }
  // Wide units: the terminator also completes a cut last unit with zeros.
  Bytes work(bytes.begin() + static_cast<std::ptrdiff_t>(mark.size), bytes.end());
  work.insert(work.end(), UnitSize(code), 0);
  if (code == kEncUtf16BE) work = SwapBytes16(work);
  if (code == kEncUtf32BE) work = SwapBytes32(work);
  if (code == kEncUtf32LE || code == kEncUtf32BE) work = DropZeroUnits(work);
  return FromUtf16(Utf16LeUnits(work));
}

#if TW_NARROW
bool DecodedInPlace(const Bytes& bytes, std::string_view& text) {
  const Mark mark = ReadMark(bytes);
  const unsigned code = mark.size > 0 ? mark.code : GuessEncoding(bytes);
  if (UnitSize(code) != 1) return false;
  // DecodeText's byte road: the decoders stop at the first zero byte.
  const std::string_view body = UpToZero(AsChars(bytes).substr(mark.size));
  // UTF-8 goes through UTF-16 into code page 932, which changes all but ASCII.
  if (code == kEncUtf8 && !AllBelow80(reinterpret_cast<const uint8_t*>(body.data()), body.size())) return false;
  text = body;
  return true;
}
#endif

// ---- Byte orders ----

std::u16string Utf16LeUnits(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  std::u16string units(bytes.size() / 2, u'\0');
  for (char16_t& unit : units) unit = in.U16LE();
  return units;
}

Bytes SwapBytes16(const Bytes& bytes) {
  Bytes out = bytes;
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

Bytes SwapBytes32(const Bytes& bytes) {
  Bytes out = bytes;
  for (size_t i = 0; i + 3 < out.size(); i += 4) {
    std::swap(out[i], out[i + 3]);
    std::swap(out[i + 1], out[i + 2]);
  }
  return out;
}

// UTF-32LE to UTF-16LE. Zero characters are dropped; characters above U+FFFF
// become surrogate pairs; a value beyond U+10FFFF becomes U+FFFD. Bytes after
// the last whole 4-byte unit (a truncated file) are dropped.
Bytes DropZeroUnits(const Bytes& bytes) {
  Bytes out;
  out.reserve(bytes.size() / 2);
  ByteReader in(bytes);
  for (size_t n = bytes.size() / 4; n > 0; --n) {
    const uint32_t cp = in.U32LE();
    if (cp == 0) continue;
    if (cp <= 0xFFFF) {
      AppendUnitLe(out, static_cast<char16_t>(cp));
    } else if (cp <= 0x10FFFF) {
      const uint32_t v = cp - 0x10000;
      AppendUnitLe(out, static_cast<char16_t>(0xD800 + (v >> 10)));
      AppendUnitLe(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      AppendUnitLe(out, u'\uFFFD');
    }
  }
  return out;
}

// ---- Conversions ----

std::string Utf16ToUtf8(std::u16string_view utf16) { return plat::Utf16ToUtf8(UpToZero(utf16)); }

std::u16string Utf8ToUtf16(std::string_view utf8) { return plat::Utf8ToUtf16(UpToZero(utf8)); }

std::string Utf16ToCp932(std::u16string_view utf16) { return plat::Utf16ToCp932(UpToZero(utf16), '_'); }

std::u16string Cp932ToUtf16(std::string_view cp932) { return plat::Cp932ToUtf16(UpToZero(cp932)); }

#if TW_NARROW

Text FromUtf8(std::string_view utf8) { return Utf16ToCp932(Utf8ToUtf16(utf8)); }
Text FromUtf16(std::u16string_view utf16) { return Utf16ToCp932(utf16); }
Text FromCp932(std::string_view cp932) { return Text(UpToZero(cp932)); }
std::string TextToUtf8(const Text& text) { return Utf16ToUtf8(Cp932ToUtf16(text)); }

#else

Text FromUtf8(std::string_view utf8) { return Utf8ToUtf16(utf8); }
Text FromUtf16(std::u16string_view utf16) { return Text(UpToZero(utf16)); }
Text FromCp932(std::string_view cp932) { return Cp932ToUtf16(cp932); }
std::string TextToUtf8(const Text& text) { return Utf16ToUtf8(text); }
std::string TextToCp932(const Text& text) { return Utf16ToCp932(text); }

unsigned XmlDeclEncoding(const Text& text) {
  // Lines end at CR LF; the scan stops after the tenth, however long the text.
  size_t start = 0;
  for (int k = 0; k < 10 && start < text.size(); ++k) {
    const size_t end = std::min(text.find(u"\r\n", start), text.size());
    const TextView line = TextView(text).substr(start, end - start);
    start = end + 2;
    const size_t xml = line.find(u"xml");
    if (xml == TextView::npos) continue;
    const size_t enc = line.find(u"encoding", xml + 1);
    if (enc == TextView::npos) continue;
    const size_t eq = line.find(u'=', enc + 1);
    const Text value(eq == TextView::npos ? line.substr(0, 20) : line.substr(eq + 1, 20));
    if (FindNoCase(value, u"UTF-8") >= 0) return kEncUtf8;
    if (FindNoCase(value, u"UTF-16") >= 0) return kEncUtf16LE;
    if (FindNoCase(value, u"Shift_JIS") >= 0) return kEncShiftJis;
    return kEncUndecided;
  }
  return kEncUndecided;
}

#endif

// ---- Byte forms ----

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes ToBytes(const std::u16string& s) {
  Bytes out;
  out.reserve(s.size() * 2);
  for (char16_t unit : s) AppendUnitLe(out, unit);
  return out;
}

std::u16string CStrToString(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }
std::string CStrToString(const char* s) { return s ? std::string(s) : std::string(); }
