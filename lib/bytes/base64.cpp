/*
 * Decodes Base64 through a compile-time table that maps each byte to its 6-bit value or to a
 * white-space, padding or other mark.
 */
#include "lib/bytes/base64.h"

#include <array>

namespace {

constexpr int8_t kWhite = -1;
constexpr int8_t kOther = -2;
constexpr int8_t kPad = -3;

// Byte -> its 6-bit value, or one of the marks above.
constexpr std::array<int8_t, 256> MakeTable() {
  std::array<int8_t, 256> t{};
  for (int8_t& v : t) v = kOther;
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  for (char c : {' ', '\t', '\r', '\n'}) t[static_cast<unsigned char>(c)] = kWhite;
  t['='] = kPad;
  return t;
}

constexpr std::array<int8_t, 256> kTable = MakeTable();

}  // namespace

Base64Result Base64Decode(std::string_view text) {
  Base64Result out;
  out.bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int held = 0;  // bits waiting in `bits`
  for (const char c : text) {
    const int8_t v = kTable[static_cast<unsigned char>(c)];
    if (v >= 0) {
      // Masking to 24 bits keeps the accumulator bounded. Four characters "SGVs" emit three bytes:
      // after S 6 bits are held, after G 12, so one byte is emitted and 4 remain.
      bits = (bits << 6 | static_cast<uint32_t>(v)) & 0xFFFFFF;
      held += 6;
      if (held >= 8) {
        held -= 8;
        out.bytes.push_back(static_cast<uint8_t>(bits >> held));
      }
    } else if (v == kPad) {
      break;
    } else if (v == kOther) {
      ++out.skipped;
    }
  }
  return out;
}
