#include "lib/registry/value_text.h"

#include <charconv>
#include <algorithm>
#include <climits>
#include <limits>
#include <ios>
#include <string>
#include <type_traits>

#include "lib/text/strings.h"

namespace {

Text Widen(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

bool IsBlankChar(Char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The ASCII part of a text from its first non-blank character.
std::string AsciiAfterBlanks(const Text& text) {
  size_t i = 0;
  while (i < text.size() && IsBlankChar(text[i])) ++i;
  std::string out;
  for (; i < text.size(); ++i) {
    const auto c = static_cast<std::make_unsigned_t<Char>>(text[i]);
    if (c == 0 || c >= 0x80) break;
    out += static_cast<char>(c);
  }
  return out;
}

// Up to `count` numbers separated by blanks, after one pair of quotes is stripped.
void ParseNumbers(const Text& text, int32_t* out, size_t count) {
  Text t = text;
  if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && t.back() == t[0]) t = t.substr(1, t.size() - 2);
  size_t n = 0, i = 0;
  while (n < count && i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    size_t start = i;
    while (i < t.size() && t[i] != ' ') ++i;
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

// For a number from_chars found out of range: true when it is too large (the
// C runtime gives an infinity), false when too small (it gives zero). The
// decimal exponent of the first significant digit decides.
bool OverflowsDouble(std::string_view number) {
  int64_t lead = 0;  // decimal exponent of the first non-zero digit
  bool seen = false, point = false;
  size_t k = 0;
  for (; k < number.size() && number[k] != 'e' && number[k] != 'E'; ++k) {
    const char c = number[k];
    if (c == '.') {
      point = true;
    } else if (!seen && c == '0') {
      if (point) --lead;
    } else if (!seen) {
      seen = true;
      if (point) --lead;
    } else if (!point) {
      ++lead;
    }
  }
  int64_t exponent = 0;
  bool negative = false;
  if (k < number.size()) ++k;
  if (k < number.size() && (number[k] == '+' || number[k] == '-')) negative = number[k++] == '-';
  for (; k < number.size(); ++k) exponent = std::min<int64_t>(exponent * 10 + (number[k] - '0'), int64_t{1} << 40);
  return lead + (negative ? -exponent : exponent) > 0;
}

}  // namespace

Text IntToText(int64_t value) { return Widen(std::to_string(value)); }

Text IntToText09(int32_t value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  size_t width = value < 0 ? 8 : 9;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return Widen(value < 0 ? "-" + digits : digits);
}

Text DoubleToTextShort(double value) { return DoubleToText(value, 0, 6, std::ios_base::fmtflags(0)); }

int32_t TextToInt(const Text& text) {
  std::string s = AsciiAfterBlanks(text);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{INT_MAX} + 1) v = int64_t{INT_MAX} + 1;
  }
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int32_t>(v);
}

double TextToDoubleValue(const Text& text) {
  std::string s = AsciiAfterBlanks(text);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // One sign only: from_chars would take a second "-".
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) return 0;
  double v = 0;
  auto res = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range)
    v = OverflowsDouble(std::string_view(s.data() + i, static_cast<size_t>(res.ptr - (s.data() + i))))
            ? std::numeric_limits<double>::infinity()
            : 0.0;
  else if (res.ec != std::errc())
    return 0;
  return neg ? -v : v;
}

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
