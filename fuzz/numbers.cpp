// The number readers of the model readers and of the settings values.
//
// Promises kept, against the C library in the "C" locale: ReadDouble reads
// decimal text as strtod does (hexadecimal, "inf" and "nan" read as 0),
// TextToDoubleValue as strtod does without its hexadecimal form, ReadInt32
// and TextToInt as strtol does, saturated to 32 bits, ReadHexInt32 as strtol
// in base 16, ReadInt64 as strtol with a 64-bit long, and the strtoul rule as
// strtoul with a 32-bit unsigned long. The UTF-16 readers read the bytes
// widened to UTF-16 units as the narrow ones read the bytes.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "lib/parse/chars.h"
#include "lib/parse/numbers.h"
#include "lib/registry/value_text.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/readers_text/obj_blocks.h"

namespace {

using fuzzsupport::Check;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameValue(double a, double b) { return SameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

// strtod's reading without its hexadecimal form and, unless `words`, without
// its infinity and not-a-number forms.
double Strtod(std::string s, bool words) {
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) s.resize(i + 1);
  else if (!words && i < s.size() && s[i] != '.' && (s[i] < '0' || s[i] > '9')) return 0.0;
  return std::strtod(s.c_str(), nullptr);
}

int32_t Strtol32(const std::string& s, int base) {
  errno = 0;
  const long v = std::strtol(s.c_str(), nullptr, base);
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// strtoul with a 32-bit unsigned long, from the 64-bit one: the magnitude
// beyond 32 bits saturates whatever the sign.
uint32_t Strtoul32(const std::string& s) {
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (errno == ERANGE) return UINT32_MAX;
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  const bool negative = i < s.size() && s[i] == '-';
  const unsigned long long magnitude = negative ? 0ull - v : v;
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  return negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzzsupport::AsText(data, size);
  // The C functions read up to the first zero byte.
  const std::string upToZero(text.substr(0, text.find('\0')));

  Check(SameBits(ReadDouble(text), Strtod(upToZero, false)), "ReadDouble reads decimal text as strtod");
  Check(SameValue(TextToDoubleValue(Text(text)), Strtod(upToZero, true)), "TextToDoubleValue reads as strtod");
  Check(ReadInt32(text) == Strtol32(upToZero, 10), "ReadInt32 reads as strtol, saturated");
  Check(TextToInt(Text(text)) == Strtol32(upToZero, 10), "TextToInt reads as strtol, saturated");
  Check(ReadHexInt32(text) == Strtol32(upToZero, 16), "ReadHexInt32 reads as strtol in base 16, saturated");
  Check(ReadInt64(text) == std::strtoll(upToZero.c_str(), nullptr, 10), "ReadInt64 reads as strtoll");
  Check(SaturatedUnsigned32(ScanInteger(TrimCSpaceLeft(text))) == Strtoul32(upToZero),
        "the strtoul rule reads as strtoul on 32 bits");
  const std::u16string wide(reinterpret_cast<const unsigned char*>(text.data()),
                            reinterpret_cast<const unsigned char*>(text.data()) + text.size());
  Check(ReadInt32(std::u16string_view(wide)) == ReadInt32(text), "UTF-16 integers read as narrow ones");
  Check(SameValue(ReadDecimal(std::u16string_view(wide), DecimalForms::kDigitsAndWords),
                  ReadDecimal(text, DecimalForms::kDigitsAndWords)),
        "UTF-16 decimals read as narrow ones");

  TextToRect(Text(text));
  TextToPoint(Text(text));
  ParseFaceCorner(text);
  ParseVec3d(text, kCommaSet);
  ParseVec2d(text, kBlankSet);
  ParseVec3dList(text, kCommaSeparators);
  ParseVec2dList(text, kBlankSeparators);
  ParseIntList(text, kCommaSeparators);
  ParseDoubleList(text, kBlankSeparators);
  return 0;
}
