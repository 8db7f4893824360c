// Integers and floating-point numbers as text.
//
// Floating-point text is our own formatter so that it is byte for byte the
// same on every platform and in every locale: the value is first rounded to
// 17 significant digits (std::to_chars, correctly rounded), every place
// beyond them is zero, and the requested precision then rounds that decimal
// text half away from zero. Exponents carry a sign and at least three digits.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/text/strings.h"

namespace {

int ClampRadix(int radix) { return std::clamp(radix, 2, 36); }

Text Widen(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

// A finite non-negative value as decimal digits: the value is
// 0.d1 d2 d3 ... x 10^point (so point digits stand before the decimal point).
struct Decimal {
  std::string digits;
  int point = 0;
};

Decimal ToDecimal17(double magnitude) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 16);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));  // d.dddddddddddddddde+XX
  Decimal d;
  d.digits.reserve(17);
  d.digits += s[0];
  const size_t e = s.find('e');
  for (size_t i = 2; i < e; ++i) d.digits += s[i];
  int exponent = 0;
  const char* first = s.data() + e + 1;
  if (*first == '+') ++first;
  std::from_chars(first, s.data() + s.size(), exponent);
  d.point = exponent + 1;
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the decimal
// text; a carry out of the first digit moves the point.
void RoundDigits(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) {
    d.digits.append(static_cast<size_t>(keep) - d.digits.size(), '0');
    return;
  }
  const bool up = keep >= 0 && d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(std::max(keep, 0)));
  if (!up) return;
  int i = static_cast<int>(d.digits.size()) - 1;
  while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
  if (i >= 0) {
    ++d.digits[static_cast<size_t>(i)];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    ++d.point;
  }
}

char DigitAt(const Decimal& d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
}

std::string FixedDigits(Decimal d, int precision) {
  RoundDigits(d, d.point + precision);
  std::string out;
  if (d.point <= 0) {
    out = "0";
  } else {
    for (int i = 0; i < d.point; ++i) out += DigitAt(d, i);
  }
  if (precision > 0) {
    out += '.';
    for (int i = 0; i < precision; ++i) out += DigitAt(d, d.point + i);
  }
  return out;
}

std::string ScientificDigits(Decimal d, int precision) {
  const bool zero = d.digits.find_first_not_of('0') == std::string::npos;
  RoundDigits(d, precision + 1);
  std::string out(1, DigitAt(d, 0));
  if (precision > 0) {
    out += '.';
    for (int i = 1; i <= precision; ++i) out += DigitAt(d, i);
  }
  int exponent = zero ? 0 : d.point - 1;
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  std::string e = std::to_string(std::abs(exponent));
  if (e.size() < 3) e.insert(0, 3 - e.size(), '0');
  return out + e;
}

// %g: precision significant digits, fixed or scientific by the exponent,
// trailing zeros of the fraction removed.
std::string GeneralDigits(const Decimal& d, int precision) {
  const int p = precision == 0 ? 1 : precision;
  const bool zero = d.digits.find_first_not_of('0') == std::string::npos;
  Decimal rounded = d;
  RoundDigits(rounded, p);
  const int x = zero ? 0 : rounded.point - 1;
  std::string out = (p > x && x >= -4) ? FixedDigits(d, p - 1 - x) : ScientificDigits(d, p - 1);
  const size_t dot = out.find('.');
  if (dot != std::string::npos) {
    size_t end = out.find('e');
    if (end == std::string::npos) end = out.size();
    size_t cut = end;
    while (cut > dot + 1 && out[cut - 1] == '0') --cut;
    if (cut == dot + 1) cut = dot;
    out.erase(cut, end - cut);
  }
  return out;
}

enum class Notation { kFixed, kScientific, kGeneral };

// The number without padding. Not-a-number and infinities are written "nan",
// "inf" and "-inf".
std::string FormatDouble(double value, int precision, Notation notation) {
  if (precision < 0) precision = 6;
  if (std::isnan(value)) return "nan";
  const bool negative = std::signbit(value);
  std::string body;
  if (std::isinf(value)) {
    body = "inf";
  } else {
    const Decimal d = ToDecimal17(std::fabs(value));
    switch (notation) {
      case Notation::kFixed: body = FixedDigits(d, precision); break;
      case Notation::kScientific: body = ScientificDigits(d, precision); break;
      case Notation::kGeneral: body = GeneralDigits(d, precision); break;
    }
  }
  return negative ? "-" + body : body;
}

}  // namespace

// ---- Integers ----

Text ToRadixDigits(uint64_t value, int radix) {
  const unsigned r = static_cast<unsigned>(ClampRadix(radix));
  Text out;
  do {
    const unsigned digit = static_cast<unsigned>(value % r);
    out += static_cast<Char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
    value /= r;
  } while (value != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

Text ToRadixString(int32_t value, int radix, bool negative) {
  const uint32_t bits = static_cast<uint32_t>(value);
  return negative ? TX("-") + ToRadixDigits(0u - bits, radix) : ToRadixDigits(bits, radix);
}

Text ToRadixString(int64_t value, int radix, bool negative) {
  const uint64_t bits = static_cast<uint64_t>(value);
  return negative ? TX("-") + ToRadixDigits(0u - bits, radix) : ToRadixDigits(bits, radix);
}

Text ToRadixString(int32_t value, int radix) { return ToRadixString(value, radix, false); }

#if TW_NARROW
Text ToRadixString(int64_t value, int radix) { return ToRadixString(value, radix, false); }
Text ToRadixStringSigned(int32_t value, int radix) { return ToRadixString(value, radix, radix == 10 && value < 0); }
#else
Text ToRadixString(int64_t value, int radix) { return ToRadixString(value, radix, radix == 10 && value < 0); }
Text ToRadixStringSigned(int32_t value, int radix) { return ToRadixString(static_cast<int64_t>(value), radix); }
#endif

Text PadLeft(const Text& text, size_t width, Char fill) {
  if (text.size() >= width) return text;
  return Text(width - text.size(), fill) + text;
}

Text ToRadixStringPad(int32_t value, int radix, size_t width) {
  return PadLeft(ToRadixString(value, radix), width, TX('0'));
}

Text ToText(int value) { return ToText(static_cast<long>(value)); }
Text ToText(unsigned value) { return ToText(static_cast<unsigned long>(value)); }
Text ToText(long value) { return ToRadixString(static_cast<int64_t>(value), 10, value < 0); }
Text ToText(unsigned long value) { return ToRadixDigits(value, 10); }

#if !TW_NARROW
Text ToRadixCString(int32_t value, int radix) { return ToRadixString(value, radix, radix == 10 && value < 0); }
Text ToRadixCString(uint32_t value, int radix) { return ToRadixDigits(value, radix); }
Text ToRadixCString(int64_t value, int radix) { return ToRadixString(value, radix); }

Text ToRadixCStringPad(int32_t value, int radix, size_t width) {
  const Text digits = ToRadixCString(value, radix);
  const bool blanks = radix == 10 && digits.find(u'-') != Text::npos;
  return PadLeft(digits, width, blanks ? u' ' : u'0');
}
#endif

// ---- Floating-point numbers ----

Text DoubleToText(double value, int width, int precision, std::ios_base::fmtflags flags) {
  Notation notation = Notation::kGeneral;
  if (flags != 0) {
    const auto field = flags & std::ios_base::floatfield;
    if (value > 1e50 || value < -1e50 || field == std::ios_base::scientific)
      notation = Notation::kScientific;
    else if (field == std::ios_base::fixed)
      notation = Notation::kFixed;
  }
  const std::string number = FormatDouble(value, precision, notation);
  return PadLeft(Widen(number), width > 0 ? static_cast<size_t>(width) : 0, TX(' '));
}

Text DoubleToText(double value, int width, int precision) {
  return DoubleToText(value, width, precision, std::ios_base::fixed);
}

Text TrimNumberZeros(const Text& number, Char fill) {
  if (fill == TX('0') || number.find_first_of(TX("eE")) != Text::npos || number.find(TX('.')) == Text::npos)
    return number;
  Text out = number;
  for (size_t i = out.size(); i-- > 0;) {
    const Char c = out[i];
    if (c == TX('0')) {
      out[i] = fill;
      continue;
    }
    if (c == TX('.')) {
      out[i] = fill;
    } else if (c < TX('0') || c > TX('9')) {
      return number;
    }
    break;
  }
  const size_t end = out.find(Char(0));
  return end == Text::npos ? out : out.substr(0, end);
}

Text DoubleToTextTrim(double value, int width, int precision) {
  return TrimNumberZeros(DoubleToText(value, width, precision), Char(0));
}

namespace {

using U128 = unsigned __int128;

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull,
                               10000000000000000000ull};

U128 Pow10Wide(int n) { return n < 20 ? U128{kPow10[n]} : U128{kPow10[n - 19]} * kPow10[19]; }

// The value m x 2^e x 10^s rounded to an integer, ties to even (as
// std::to_chars rounds); false where the product does not fit 128 bits.
[[gnu::always_inline]] inline bool ScaledRound(uint64_t m, int e, int s, uint64_t& q) {
  if (s < 0 || s > 22) return false;
  const U128 product = U128{m} * Pow10Wide(s);  // below 2^127: m < 2^53, 10^22 < 2^74
  if (e >= 0) {
    if (e > 10) return false;
    q = static_cast<uint64_t>(product << e);
    return true;
  }
  const int k = -e;
  if (k >= 127) return false;
  const U128 whole = product >> k;
  const U128 rest = product & ((U128{1} << k) - 1), half = U128{1} << (k - 1);
  q = static_cast<uint64_t>(whole);
  if (rest > half || (rest == half && (q & 1))) ++q;
  return true;
}

// n / 10^k for k up to 17, by a constant divisor in each case.
[[gnu::always_inline]] inline uint64_t DivPow10(uint64_t n, int k) {
  switch (k) {
#define TW_DIV_CASE(K) \
  case K: return n / kPow10[K];
    TW_DIV_CASE(0) TW_DIV_CASE(1) TW_DIV_CASE(2) TW_DIV_CASE(3) TW_DIV_CASE(4) TW_DIV_CASE(5) TW_DIV_CASE(6)
    TW_DIV_CASE(7) TW_DIV_CASE(8) TW_DIV_CASE(9) TW_DIV_CASE(10) TW_DIV_CASE(11) TW_DIV_CASE(12) TW_DIV_CASE(13)
    TW_DIV_CASE(14) TW_DIV_CASE(15) TW_DIV_CASE(16) TW_DIV_CASE(17)
#undef TW_DIV_CASE
    default: return n / kPow10[k];
  }
}

// Powers of ten from 10^kLowPow10 as doubles: the nearest doubles, which a
// magnitude within an ulp of a negative power may sit on the wrong side of.
constexpr int kLowPow10 = -8;
constexpr double kPow10Double[] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                                   1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// n below 10^8 as 8 ASCII digits in a word, leading zeros kept, the first
// digit in the lowest byte (as a little-endian store puts it first): the
// halves, quarters and digits are split in the word's lanes at once (x / 100
// as x * 10486 >> 20 for x below 10^4, x / 10 as x * 103 >> 10 for x below
// 100), so that no digit waits for the one before it.
static_assert(std::endian::native == std::endian::little, "digit words are stored little-endian");
[[gnu::always_inline]] inline uint64_t EightDigits(uint32_t n) {
  const uint64_t halves = uint64_t{n / 10000} | (uint64_t{n % 10000} << 32);
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
  const uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
  const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000Full;
  return (tens | ((quarters - tens * 10) << 8)) + 0x3030303030303030ull;
}

// The trimmed fixed text of a finite non-zero |value| below 1e17 and from
// about 1e-6 up, as FormatDouble and TrimNumberZeros make it: 17 significant
// digits (the point after p of them), then rounded half up to `precision`
// decimals. nullptr where the value lies outside that range. out has room
// for DoubleTrimRoom(precision) characters less one for a sign.
char* WriteFixedFast(char* out, double magnitude, int precision) {
  const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52) & 0x7FF;
  if (biased == 0 || biased == 0x7FF) return nullptr;
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int e = biased - 1075, b = biased - 1023;  // magnitude = m 2^e, in [2^b, 2^(b+1))
  // floor(b log10 2) + 1 is p or one less: one more when the magnitude
  // reaches the next power. The search below mends what the table's rounding
  // or a carry of the rounding gets wrong.
  int p = ((b * 78913) >> 18) + 1;
  if (p >= kLowPow10 && p - kLowPow10 < static_cast<int>(std::size(kPow10Double)) &&
      magnitude >= kPow10Double[p - kLowPow10])
    ++p;
  if (p + 2 + precision < 0) {  // rounds to zero at any p it can have
    *out++ = '0';
    return out;
  }
  uint64_t q = 0;
  if (!ScaledRound(m, e, 17 - p, q)) return nullptr;
  for (int tries = 1; q >= kPow10[17] || q < kPow10[16]; ++tries) {
    p += q >= kPow10[17] ? 1 : -1;
    if (tries == 3 || !ScaledRound(m, e, 17 - p, q)) return nullptr;
  }
  // N / 10^F is the rounded value: N below 10^17, F at most 16 (precision
  // at most 16, or 17 - p decimals where p + precision reaches 17).
  const int keep = p + precision;
  uint64_t n = q;
  int f = 17 - p;
  if (keep < 17) {
    f = precision;
    if (keep < 0) {
      n = 0;
    } else {
      // Half up at the last kept place: q / 10^j rounded is (q + 5 10^(j-1)) / 10^j.
      const int j = 17 - keep;
      n = DivPow10(q + 5 * kPow10[j - 1], j);
    }
  }
  const uint64_t whole = DivPow10(n, f);
  out = std::to_chars(out, out + 24, whole).ptr;
  const uint64_t fraction = n - whole * kPow10[f];
  if (fraction == 0) return out;
  // The fraction's f digits and zeros up to 16 are stored whole, then the
  // end moves back over the zeros at the end (some digit is not zero).
  const uint64_t sixteen = fraction * kPow10[16 - f], high = sixteen / kPow10[8];
  const uint64_t first = EightDigits(static_cast<uint32_t>(high));
  const uint64_t second = EightDigits(static_cast<uint32_t>(sixteen - high * kPow10[8]));
  *out = '.';
  std::memcpy(out + 1, &first, 8);
  std::memcpy(out + 9, &second, 8);
  // A '0' xor '0' is a zero byte; the last digits are the highest bytes.
  constexpr uint64_t kZeros = 0x3030303030303030ull;
  const int kept = (second ^ kZeros) != 0 ? 16 - std::countl_zero(second ^ kZeros) / 8
                                          : 8 - std::countl_zero(first ^ kZeros) / 8;
  return out + 1 + kept;
}

}  // namespace

// Hot: without it the compiler guesses the digit work rare and divides by
// the constant powers of ten with the divide instruction, not a multiply.
[[gnu::hot]] char* WriteDoubleTrim(char* out, double value, int precision) {
  if (precision >= 0 && precision <= 16 && value >= -1e50 && value <= 1e50) {
    char* start = out;
    if (std::signbit(value)) *out++ = '-';
    if (value == 0) {
      *out++ = '0';
      return out;
    }
    if (char* end = WriteFixedFast(out, std::fabs(value), precision)) return end;
    out = start;
  }
  const Text text = DoubleToTextTrim(value, 0, precision);
  for (const Char c : text) *out++ = static_cast<char>(c);
  return out;
}

bool AtofUnreliable() {
  const double d = std::strtod("128", nullptr);
  const long l = std::strtol("128", nullptr, 10);
  return static_cast<long>(d) != l;
}

#if !TW_NARROW
Text DoubleToCString(double value, int digits) {
  const bool small = value != 0 && std::fabs(value) < 1;
  Text out = Widen(FormatDouble(value, digits, small ? Notation::kFixed : Notation::kGeneral));
  if (std::fabs(value) < 1) {
    while (out.size() > 1 && out.back() == u'0') out.pop_back();
    if (out == u"-") out = u"-0";
  }
  return out;
}

Text DoubleToTextG(double value) { return Widen(FormatDouble(value, 20, Notation::kGeneral)); }

Text GroupThousands(const Text& number) {
  const size_t dot = number.find(u'.');
  const Text whole = number.substr(0, dot);
  const Text rest = dot == Text::npos ? Text() : number.substr(dot);
  Text out;
  size_t commas = 0;
  size_t copied = 0;
  for (size_t i = whole.size(); i-- > 0;) {
    out.insert(out.begin(), whole[i]);
    ++copied;
    if (copied % 3 == 0 && i > 0 && whole[i - 1] >= u'0' && whole[i - 1] <= u'9') {
      out.insert(out.begin(), u',');
      ++commas;
    }
  }
  size_t blanks = 0;
  while (blanks < commas && blanks < out.size() && IsSpace(out[blanks])) ++blanks;
  return out.substr(blanks) + rest;
}

Text SizeToText(uint64_t bytes) {
  static const struct {
    int shift;
    const char16_t* suffix;
  } kUnits[] = {{60, u" E"}, {50, u" P"}, {40, u" T"}, {30, u" G"}, {20, u" M"}, {10, u" K"}};
  for (const auto& unit : kUnits) {
    const uint64_t size = uint64_t{1} << unit.shift;
    if (bytes >= size) {
      const float value = static_cast<float>(bytes) / static_cast<float>(size);
      return GroupThousands(DoubleToText(value, 6, 2, std::ios_base::fixed)) + unit.suffix;
    }
  }
  return GroupThousands(DoubleToText(static_cast<float>(bytes), 7, 0, std::ios_base::fixed)) + u" ";
}

double VersionToNumber(const Text& text) {
  std::string number = "0";
  bool point = false;
  for (char16_t u : text) {
    // Characters beyond ASCII stop the number as any letter would.
    const char c = u < 0x80 ? static_cast<char>(u) : '?';
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == '.' || c == ',') {
      if (!point) number += '.';
      point = true;
    } else if (c != ' ') {
      number += c;
    }
  }
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}
#endif
