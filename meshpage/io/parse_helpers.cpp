#include "meshpage/io/parse_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "lib/text/strings.h"
#include "platform/text_codec.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// White space as the C runtime's number readers skip it.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading white space and one sign, as the C runtime's number readers take them.
size_t SkipSpaceAndSign(std::string_view s, bool& negative) {
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  return i;
}

// from_chars leaves the value alone when the number does not fit a double;
// the C runtime gives +-HUGE_VAL for a number too large and 0 for one too small.
double OutOfRange(std::string_view digits, bool negative) {
  // Decimal magnitude: places before the point (after leading zeros), or
  // minus the zeros after the point before the first other digit; plus the exponent.
  int64_t magnitude = 0;
  size_t i = 0;
  bool seen = false;
  for (; i < digits.size() && IsDigit(digits[i]); ++i) {
    if (digits[i] != '0') seen = true;
    if (seen) ++magnitude;
  }
  if (i < digits.size() && digits[i] == '.') {
    for (++i; i < digits.size() && IsDigit(digits[i]); ++i) {
      if (!seen && digits[i] != '0') seen = true;
      if (!seen) --magnitude;
    }
  }
  if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
    int32_t exponent = 0;
    size_t j = i + 1;
    bool expNegative = false;
    if (j < digits.size() && (digits[j] == '+' || digits[j] == '-')) expNegative = digits[j++] == '-';
    for (; j < digits.size() && IsDigit(digits[j]); ++j)
      if (exponent < 100000000) exponent = exponent * 10 + (digits[j] - '0');
    magnitude += expNegative ? -int64_t{exponent} : int64_t{exponent};
  }
  const double value = magnitude > 0 ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

template <class List, class Read>
void ForEachToken(std::string_view text, const CharSet& separators, List& out, Read read) {
  std::string_view token;
  while (NextToken(text, separators, token)) out.push_back(read(token));
}

// The value of a digit in the base; -1 for a character that is none.
template <int kBase>
int DigitValue(char c) {
  if constexpr (kBase == 10) return IsDigit(c) ? c - '0' : -1;
  else return HexDigit(c);
}

// strtol in base 10 or 16 (after an optional "0x" or "0X" that a digit
// follows), saturated to the signed 32-bit range.
template <int kBase>
int32_t ReadSaturated(std::string_view s) {
  const size_t n = s.size();
  bool negative = false;
  size_t i = SkipSpaceAndSign(s, negative);
  if (kBase == 16 && i + 2 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && HexDigit(s[i + 2]) >= 0)
    i += 2;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (int d; i < n && (d = DigitValue<kBase>(s[i])) >= 0; ++i) {
    value = value * kBase + d;
    if (value > kLimit) value = kLimit;  // saturated; further digits change nothing
  }
  if (negative) return static_cast<int32_t>(-value);  // -2^31 at most
  return static_cast<int32_t>(std::min<int64_t>(value, kLimit - 1));
}

}  // namespace

bool NextToken(std::string_view& rest, const CharSet& separators, std::string_view& token) {
  size_t pos = 0;
  const size_t n = rest.size();
  while (pos < n && separators.Has(rest[pos])) ++pos;
  if (pos >= n) {
    rest = std::string_view();
    return false;
  }
  size_t from = pos;
  const char c = rest[pos];
  if (c == '"' || c == '\'') {
    const size_t close = rest.find(c, pos + 1);
    if (close == std::string_view::npos) {
      // An unclosed quote makes the rest one token.
      token = rest.substr(pos);
      rest = std::string_view();
      return true;
    }
    from = close + 1;
  }
  size_t end = from;
  while (end < n && !separators.Has(rest[end])) ++end;
  token = rest.substr(pos, end - pos);
  rest = end < n ? rest.substr(end + 1) : std::string_view();
  return true;
}

double ReadDouble(std::string_view s) {
  const size_t n = s.size();
  bool negative = false;
  size_t i = SkipSpaceAndSign(s, negative);
  // Decimal syntax only: a digit, or a point followed by a digit.
  if (i >= n || !(IsDigit(s[i]) || (s[i] == '.' && i + 1 < n && IsDigit(s[i + 1])))) return 0.0;
  double value = 0.0;
  const auto result = std::from_chars(s.data() + i, s.data() + n, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) return OutOfRange(s.substr(i), negative);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

int32_t ReadInt32(std::string_view s) { return ReadSaturated<10>(s); }

int32_t ReadHexInt32(std::string_view s) { return ReadSaturated<16>(s); }

double TextToDouble(std::string_view text) { return ReadDouble(text); }

Vec3d ParseVec3d(std::string_view text, const CharSet& separators) {
  std::string_view t[3];
  for (auto& token : t)
    if (!NextToken(text, separators, token)) return Vec3d(0.0, 0.0, 0.0);
  return Vec3d(ReadDouble(t[0]), ReadDouble(t[1]), ReadDouble(t[2]));
}

Vec3d ParseVec3d(std::string_view text, std::string_view separators) {
  return ParseVec3d(text, CharSet(separators));
}

Vec2d ParseVec2d(std::string_view text, const CharSet& separators) {
  std::string_view t[2];
  for (auto& token : t)
    if (!NextToken(text, separators, token)) return Vec2d{0.0, 0.0};
  return Vec2d{ReadDouble(t[0]), ReadDouble(t[1])};
}

Vec2d ParseVec2d(std::string_view text, std::string_view separators) {
  return ParseVec2d(text, CharSet(separators));
}

std::vector<double> ParseDoubleList(std::string_view text, std::string_view separators) {
  std::vector<double> out;
  ForEachToken(text, CharSet(separators), out, ReadDouble);
  return out;
}

std::vector<Vec3d> ParseVec3dList(std::string_view text, std::string_view separators) {
  const std::vector<double> d = ParseDoubleList(text, separators);
  std::vector<Vec3d> out;
  out.reserve(d.size() / 3);
  for (size_t i = 0; i + 3 <= d.size(); i += 3) out.push_back(Vec3d(d[i], d[i + 1], d[i + 2]));
  return out;
}

std::vector<Vec2d> ParseVec2dList(std::string_view text, std::string_view separators) {
  const std::vector<double> d = ParseDoubleList(text, separators);
  std::vector<Vec2d> out;
  out.reserve(d.size() / 2);
  for (size_t i = 0; i + 2 <= d.size(); i += 2) out.push_back(Vec2d{d[i], d[i + 1]});
  return out;
}

std::vector<int32_t> ParseIntList(std::string_view text, std::string_view separators) {
  std::vector<int32_t> out;
  ForEachToken(text, CharSet(separators), out, ReadInt32);
  return out;
}

Text StripQuotes(const Text& text) {
  // Each pass takes a one-byte quote off both ends, which leaves every other
  // character where it started: the starts are found once, and a text made of
  // quotes costs one walk instead of one copy per pass.
  const size_t n = text.size();
  std::vector<bool> starts(n, false);
  for (size_t i = 0; i < n; i += plat::IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < n ? 2 : 1)
    starts[i] = true;
  size_t from = 0, to = n;
  for (size_t pass = 0; pass < to - from; ++pass) {
    if (to - from < 2) break;
    const char first = text[from];
    if (first != '"' && first != '\'') break;
    // The last character is this quote, not the second byte of a double-byte one.
    if (text[to - 1] != first || !starts[to - 1]) break;
    ++from;
    --to;
  }
  return text.substr(from, to - from);
}

Text ReplaceAll(const Text& text, const Text& find, const Text& replacement) {
  Text s = text;
  if (s.empty() || find.empty()) return s;
  size_t start = 0;
  const Text lowerFind = ToLower(find);
  do {
    size_t p = s.find(find, start);
    if (p == Text::npos) p = ToLower(s).find(lowerFind, start);
    if (p == Text::npos) break;
    s = s.substr(0, p) + replacement + s.substr(p + find.size());
    start = find.size() > replacement.size() ? p : p + replacement.size() - find.size() + 1;
  } while (start < s.size());
  return s;
}
