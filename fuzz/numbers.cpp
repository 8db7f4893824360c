// The number readers of the model readers and of the settings values.
//
// Promises kept, against the C library in the "C" locale: ReadDouble reads
// decimal text as strtod does (hexadecimal, "inf" and "nan" read as 0),
// TextToDoubleValue as strtod does without its hexadecimal form, ReadInt32
// and TextToInt as strtol does, saturated to 32 bits.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "lib/registry/value_text.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/readers_text/obj_blocks.h"

namespace {

using fuzzsupport::Check;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameValue(double a, double b) { return SameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

int32_t Strtol32(const std::string& s) {
  errno = 0;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzzsupport::AsText(data, size);
  // The C functions read up to the first zero byte.
  const std::string upToZero(text.substr(0, text.find('\0')));

  Check(SameBits(ReadDouble(text), Strtod(upToZero, false)), "ReadDouble reads decimal text as strtod");
  Check(SameValue(TextToDoubleValue(Text(text)), Strtod(upToZero, true)), "TextToDoubleValue reads as strtod");
  Check(ReadInt32(text) == Strtol32(upToZero), "ReadInt32 reads as strtol, saturated");
  Check(TextToInt(Text(text)) == Strtol32(upToZero), "TextToInt reads as strtol, saturated");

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
