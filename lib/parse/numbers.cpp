#include "lib/parse/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "lib/parse/chars.h"

namespace {

template <class C>
IntegerScan Digits(std::basic_string_view<C> s, int base) {
  IntegerScan scan;
  const auto b = static_cast<uint64_t>(base);
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const int d = base == 16 ? HexDigitValue(s[i]) : IsDecimalDigit(s[i]) ? static_cast<int>(s[i] - C('0')) : -1;
    if (d < 0) break;
    // Modulo 2^64 by unsigned arithmetic; the flag keeps that it wrapped.
    uint64_t next;
    scan.overflow |= __builtin_mul_overflow(scan.value, b, &next);
    scan.overflow |= __builtin_add_overflow(next, static_cast<uint64_t>(d), &scan.value);
  }
  scan.end = i;
  return scan;
}

template <class C>
IntegerScan Integer(std::basic_string_view<C> s, IntegerRadix radix) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == C('+') || s[i] == C('-'))) negative = s[i++] == C('-');
  int base = radix == IntegerRadix::kDecimal ? 10 : 16;
  const bool prefix = i + 2 < s.size() && s[i] == C('0') && (s[i + 1] == C('x') || s[i + 1] == C('X')) &&
                      HexDigitValue(s[i + 2]) >= 0;
  if (radix != IntegerRadix::kDecimal && prefix) i += 2;
  else if (radix == IntegerRadix::kDecimalOrHex) base = 10;
  IntegerScan scan = Digits(s.substr(i), base);
  if (scan.end == 0) return IntegerScan();
  scan.negative = negative;
  scan.end += i;
  return scan;
}

// Saturated at magnitude limit (positive values one less): strtol's rule.
int64_t Saturated(const IntegerScan& scan, uint64_t limit) {
  if (scan.negative) return scan.overflow || scan.value >= limit ? -static_cast<int64_t>(limit - 1) - 1
                                                                 : -static_cast<int64_t>(scan.value);
  return scan.overflow || scan.value >= limit ? static_cast<int64_t>(limit - 1) : static_cast<int64_t>(scan.value);
}

// For a number that from_chars found out of range (digits, a point, digits,
// an exponent; no sign): true when it is too large (the C runtime gives an
// infinity), false when too small (it gives zero). The decimal exponent of
// the first significant digit plus the written exponent decides; both are
// exact for any text shorter than 2^40 characters.
bool TooLarge(std::string_view number) {
  int64_t lead = 0;  // decimal exponent of the first non-zero digit
  bool seen = false;
  size_t k = 0;
  for (; k < number.size() && IsDecimalDigit(number[k]); ++k) {
    if (seen) ++lead;
    else seen = number[k] != '0';
  }
  if (k < number.size() && number[k] == '.') {
    for (++k; k < number.size() && IsDecimalDigit(number[k]); ++k) {
      if (!seen) {
        --lead;
        seen = number[k] != '0';
      }
    }
  }
  int64_t exponent = 0;
  bool negative = false;
  if (k < number.size() && (number[k] == 'e' || number[k] == 'E')) {
    ++k;
    if (k < number.size() && (number[k] == '+' || number[k] == '-')) negative = number[k++] == '-';
    for (; k < number.size() && IsDecimalDigit(number[k]); ++k)
      exponent = std::min<int64_t>(exponent * 10 + (number[k] - '0'), int64_t{1} << 40);
  }
  return lead + (negative ? -exponent : exponent) > 0;
}

}  // namespace

IntegerScan ScanDigits(std::string_view s, int base) { return Digits(s, base); }
IntegerScan ScanDigits(std::u16string_view s, int base) { return Digits(s, base); }
IntegerScan ScanInteger(std::string_view s, IntegerRadix radix) { return Integer(s, radix); }
IntegerScan ScanInteger(std::u16string_view s, IntegerRadix radix) { return Integer(s, radix); }

int32_t SaturatedInt32(const IntegerScan& scan) {
  return static_cast<int32_t>(Saturated(scan, uint64_t{1} << 31));
}

int64_t SaturatedInt64(const IntegerScan& scan) { return Saturated(scan, uint64_t{1} << 63); }

uint32_t SaturatedUnsigned32(const IntegerScan& scan) {
  if (scan.overflow || scan.value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  const auto value = static_cast<uint32_t>(scan.value);
  return scan.negative ? 0u - value : value;
}

uint32_t WrappedUnsigned32(const IntegerScan& scan) {
  const auto value = static_cast<uint32_t>(scan.value);
  return scan.negative ? 0u - value : value;
}

int32_t ReadInt32(std::string_view s) { return SaturatedInt32(Integer(TrimCSpaceLeft(s), IntegerRadix::kDecimal)); }
int32_t ReadInt32(std::u16string_view s) {
  return SaturatedInt32(Integer(TrimCSpaceLeft(s), IntegerRadix::kDecimal));
}
int32_t ReadHexInt32(std::string_view s) { return SaturatedInt32(Integer(TrimCSpaceLeft(s), IntegerRadix::kHex)); }
int64_t ReadInt64(std::string_view s) { return SaturatedInt64(Integer(TrimCSpaceLeft(s), IntegerRadix::kDecimal)); }

double ReadDecimal(std::string_view s, DecimalForms forms) {
  s = TrimCSpaceLeft(s);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t n = s.size();
  if (forms != DecimalForms::kDigitsAndWords) {
    // A digit, or a point and a digit.
    if (i >= n || !(IsDecimalDigit(s[i]) || (s[i] == '.' && i + 1 < n && IsDecimalDigit(s[i + 1]))))
      return forms == DecimalForms::kCoordinate ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  } else if (i < n && (s[i] == '+' || s[i] == '-')) {
    return 0.0;  // one sign only: from_chars would take a second "-"
  }
  double value = 0.0;
  const auto result = std::from_chars(s.data() + i, s.data() + n, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range)
    value = TooLarge(std::string_view(s.data() + i, static_cast<size_t>(result.ptr - (s.data() + i)))) ? HUGE_VAL
                                                                                                        : 0.0;
  else if (result.ec != std::errc())
    return 0.0;
  return negative ? -value : value;
}

double ReadDecimal(std::u16string_view s, DecimalForms forms) {
  // The number is ASCII: its run is all from_chars needs to see.
  std::string ascii;
  for (const char16_t c : s) {
    if (c >= 0x80) break;
    ascii += static_cast<char>(c);
  }
  return ReadDecimal(std::string_view(ascii), forms);
}

double ReadDouble(std::string_view s) { return ReadDecimal(s, DecimalForms::kDigits); }
double ReadCoordinate(std::string_view s) { return ReadDecimal(s, DecimalForms::kCoordinate); }
