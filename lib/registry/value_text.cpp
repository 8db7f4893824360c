/*
 * Converts typed setting values to and from text. Integers go through std::to_string, widened one
 * unit per character, and parsing is left to the parse library. Rectangles and points are runs of
 * blank-separated integers, joined by JoinNumbers and split by ParseNumbers.
 */
#include "lib/registry/value_text.h"

#include <ios>
#include <string>

#include "lib/parse/numbers.h"
#include "lib/text/strings.h"

namespace {

Text Widen(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

// Up to `count` numbers separated by blanks, after one pair of quotes is stripped.
void ParseNumbers(const Text& text, int32_t* out, size_t count) {
  Text t = text;
  if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && t.back() == t[0]) t = t.substr(1, t.size() - 2);
  size_t n = 0, i = 0;
  while (n < count && i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    size_t start = i;
    while (i < t.size() && t[i] != ' ') ++i;
    // Only spaces separate numbers. Numbers past count are ignored and missing ones become 0, so
    // "\"10 20\"" read as a rectangle gives 10, 20, 0, 0.
    if (i > start) out[n++] = TextToInt(t.substr(start, i - start));
  }
  for (; n < count; ++n) out[n] = 0;
}

Text JoinNumbers(const int32_t* v, size_t count, bool pad09, bool quoted) {
  Text out = quoted ? TX("\"") : TX("");
  for (size_t i = 0; i < count; ++i) {
    if (i) out += TX(' ');
    out += pad09 ? IntToText09(v[i]) : IntToText(v[i]);
  }
  if (quoted) out += TX('"');
  return out;
}

}  // namespace

Text IntToText(int64_t value) { return Widen(std::to_string(value)); }

Text IntToText09(int32_t value) {
  // The magnitude is padded to nine digits, or to eight after a minus so the text stays nine wide:
  // 42 gives 000000042 and -42 gives -00000042. The magnitude is taken in 64 bits, so INT32_MIN
  // negates without overflow.
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  size_t width = value < 0 ? 8 : 9;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return Widen(value < 0 ? "-" + digits : digits);
}

Text DoubleToTextShort(double value) { return DoubleToText(value, 0, 6, std::ios_base::fmtflags(0)); }

int32_t TextToInt(const Text& text) { return ReadInt32(TextView(text)); }

double TextToDoubleValue(const Text& text) { return ReadDecimal(TextView(text), DecimalForms::kDigitsAndWords); }

Text RectToText(const plat::WinRect& r, bool pad09, bool quoted) {
  const int32_t v[4] = {r.left, r.top, r.right, r.bottom};
  return JoinNumbers(v, 4, pad09, quoted);
}

Text PointToText(const plat::WinPoint& p, bool pad09, bool quoted) {
  const int32_t v[2] = {p.x, p.y};
  return JoinNumbers(v, 2, pad09, quoted);
}

plat::WinRect TextToRect(const Text& text) {
  int32_t v[4];
  ParseNumbers(text, v, 4);
  return plat::WinRect{v[0], v[1], v[2], v[3]};
}

plat::WinPoint TextToPoint(const Text& text) {
  int32_t v[2];
  ParseNumbers(text, v, 2);
  return plat::WinPoint{v[0], v[1]};
}
