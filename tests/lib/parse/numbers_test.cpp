/*
 * Checks the number readers against the C runtime's strtol, strtoul and strtod rules. ScanInteger
 * and ScanDigits give a raw scan: where the digits end, the value modulo 2^64, an overflow flag
 * and the sign. ReadInt32, ReadHexInt32, ReadInt64 and the two unsigned folds turn scans into
 * saturated or wrapped integers. ReadDecimal, ReadDouble and ReadCoordinate read decimals with
 * overflow and underflow. Most tables run through both the char and the char16_t overloads, and
 * the last test repeats some cases under a locale whose decimal separator is a comma.
 */
#include "lib/parse/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/locale.h"

namespace {

// These are the saturation targets of the tables; -kMax32 is one above kMin32, which tells a value
// read in range from one clamped to the bound.
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr uint32_t kMaxU32 = std::numeric_limits<uint32_t>::max();

// Each byte becomes one UTF-16 unit of the same value, so the ASCII tables run unchanged through
// the char16_t overloads.
std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The scan itself: where the digits end, their value modulo 2^64 and the
// flag for 2^64 and beyond.
TEST(ParseNumbers, ScanFindsTheDigitsAndFlagsOverflow) {
  // end counts every unit taken, sign and prefix included; "-18446744073709551617" is 2^64 + 1, so
  // it scans to value 1 with overflow set and end 21.
  const struct {
    std::string_view text;
    IntegerRadix radix;
    uint64_t value;
    bool overflow, negative;
    size_t end;
  } cases[] = {
      {"", IntegerRadix::kDecimal, 0, false, false, 0},
      {"-", IntegerRadix::kDecimal, 0, false, false, 0},
      {"+-1", IntegerRadix::kDecimal, 0, false, false, 0},
      {" 1", IntegerRadix::kDecimal, 0, false, false, 0},  // blanks are the caller's
      {"12x", IntegerRadix::kDecimal, 12, false, false, 2},
      {"-007", IntegerRadix::kDecimal, 7, false, true, 4},
      {"+5", IntegerRadix::kDecimal, 5, false, false, 2},
      {"18446744073709551615", IntegerRadix::kDecimal, UINT64_MAX, false, false, 20},
      {"18446744073709551616", IntegerRadix::kDecimal, 0, true, false, 20},
      {"-18446744073709551617", IntegerRadix::kDecimal, 1, true, true, 21},
      {"ff", IntegerRadix::kDecimal, 0, false, false, 0},
      {"ff", IntegerRadix::kHex, 255, false, false, 2},
      {"0x1F", IntegerRadix::kHex, 31, false, false, 4},
      {"-0X1f", IntegerRadix::kHex, 31, false, true, 5},
      {"0x", IntegerRadix::kHex, 0, false, false, 1},   // "0x" without a digit: the digit 0
      {"0xg", IntegerRadix::kHex, 0, false, false, 1},
      {"x1", IntegerRadix::kHex, 0, false, false, 0},
      {"ffffffffffffffff", IntegerRadix::kHex, UINT64_MAX, false, false, 16},
      {"10000000000000001", IntegerRadix::kHex, 1, true, false, 17},
      {"0x10", IntegerRadix::kDecimalOrHex, 16, false, false, 4},
      {"10", IntegerRadix::kDecimalOrHex, 10, false, false, 2},
      {"1f", IntegerRadix::kDecimalOrHex, 1, false, false, 1},
      {"0xz", IntegerRadix::kDecimalOrHex, 0, false, false, 1},
  };
  // Every case is scanned narrow and then wide, with the trace naming which.
  for (const auto& c : cases) {
    for (const bool wide : {false, true}) {
      const IntegerScan s = wide ? ScanInteger(Wide(c.text), c.radix) : ScanInteger(c.text, c.radix);
      SCOPED_TRACE(std::string(c.text) + (wide ? " (UTF-16)" : ""));
      EXPECT_EQ(s.value, c.value);
      EXPECT_EQ(s.overflow, c.overflow);
      EXPECT_EQ(s.negative, c.negative);
      EXPECT_EQ(s.end, c.end);
    }
  }
  // Digits alone: no sign, no prefix.
  EXPECT_EQ(ScanDigits("-1", 10).end, 0u);
  // ScanDigits knows no prefix: in base 16 it takes the leading 0 and stops at the x.
  EXPECT_EQ(ScanDigits("0x1", 16).end, 1u);
  // The digits 1, a, 2, B are taken in either case and the scan stops at ';', giving 0x1A2B.
  EXPECT_EQ(ScanDigits(u"1a2B;", 16).value, 0x1A2Bu);
  // In base 10 the letter a already ends the digits, leaving only 1.
  EXPECT_EQ(ScanDigits("1a2B;", 10).value, 1u);
  // A UTF-16 unit whose low byte is a digit is no digit.
  EXPECT_EQ(ScanInteger(u"1\u0132").end, 1u);
}

// strtol on a 32-bit long: ReadInt32 (the model readers, the settings
// values' TextToInt) and ReadHexInt32 (the qx3 chunk ids, AC3D flags).
TEST(ParseNumbers, Strtol32Saturates) {
  // The decimal rules: C blanks are skipped, one sign is allowed, reading stops at the first
  // non-digit, "0x10" reads only its 0, and values past the 32-bit range clamp to kMax32 or kMin32
  // however many digits follow; leading zeros never count toward the range.
  const struct {
    std::string_view text;
    int32_t value;
  } decimal[] = {
      {"12", 12},
      {" -4", -4},
      {" \t\n\v\f\r-4", -4},
      {"+7", 7},
      {"5.9", 5},
      {"12/3", 12},
      {"  -12x", -12},
      {"x", 0},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"--5", 0},
      {"+-5", 0},
      {"- 5", 0},
      {"0x10", 0},
      {"2147483647", kMax32},
      {"2147483648", kMax32},
      {"99999999999", kMax32},
      {"99999999999999999999999", kMax32},
      {"-2147483647", -kMax32},
      {"-2147483648", kMin32},
      {"-2147483649", kMin32},
      {"-99999999999999999999999", kMin32},
      {"0000000000000000000000000000002147483647", kMax32},
  };
  // Each case must give the same value through the narrow and the wide reader.
  for (const auto& c : decimal) {
    EXPECT_EQ(ReadInt32(c.text), c.value) << c.text;
    EXPECT_EQ(ReadInt32(Wide(c.text)), c.value) << c.text << " (UTF-16)";
  }
  // Unicode blanks are not the C runtime's.
  EXPECT_EQ(ReadInt32(u"\u30005"), 0);
  // U+00A0 is no C blank, so the text does not begin with a number and reads 0.
  EXPECT_EQ(ReadInt32(u"\u00A05"), 0);

  // In hex the 0x prefix is optional, so "14" is 20; "0x" with no digit after it reads the 0;
  // "-0x80000000" is exactly kMin32, and one more saturates there.
  const struct {
    std::string_view text;
    int32_t value;
  } hex[] = {
      {"0x10", 16},
      {"0X1f", 31},
      {"14", 20},
      {" -0x24", -36},
      {"+aB", 171},
      {"0x", 0},
      {"0xg", 0},
      {"0x14 rest", 20},
      {"4D4D", 0x4D4D},
      {"g", 0},
      {"", 0},
      {"0x7fffffff", kMax32},
      {"0x7FFFFFFF", kMax32},
      {"0x80000000", kMax32},
      {"-0x7fffffff", -kMax32},
      {"-0x80000000", kMin32},
      {"-0x80000001", kMin32},
      {"0xffffffffffffffffffff", kMax32},
      {"-ffffffffffffffffffff", kMin32},
  };
  // This table goes through the narrow reader only.
  for (const auto& c : hex) EXPECT_EQ(ReadHexInt32(c.text), c.value) << c.text;
}

// strtol on a 64-bit long: the "is_" preferences of the model dump.
TEST(ParseNumbers, Strtol64Saturates) {
  // These are the same rules at 64 bits; a magnitude past 2^64 such as "-18446744073709551616",
  // whose scan wraps to 0, still clamps to kMin64.
  const struct {
    std::string_view text;
    int64_t value;
  } cases[] = {
      {"1", 1},
      {" 7x", 7},
      {"-1", -1},
      {"65536", 65536},
      {"4294967296", 4294967296},
      {"abc", 0},
      {"", 0},
      {"9223372036854775807", kMax64},
      {"9223372036854775808", kMax64},
      {"99999999999999999999", kMax64},
      {"-9223372036854775807", -kMax64},
      {"-9223372036854775808", kMin64},
      {"-9223372036854775809", kMin64},
      {"-18446744073709551616", kMin64},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInt64(c.text), c.value) << c.text;
}

// strtoul on a 32-bit unsigned long (the upload settings) and the unchecked
// 32-bit loop of the profile calls, over the same scans.
TEST(ParseNumbers, Unsigned32SaturatesOrWraps) {
  // A minus sign negates in unsigned arithmetic, so "-65535" becomes 2^32 - 65535 = 0xFFFF0001.
  // saturated clamps any magnitude above kMaxU32 to kMaxU32, while wrapped keeps the low 32 bits:
  // "-4294967296" gives kMaxU32 and 0, and "18446744073709551617", which already wraps to 1 in the
  // scan, gives kMaxU32 and 1.
  const struct {
    std::string_view text;
    IntegerRadix radix;
    uint32_t saturated, wrapped;
  } cases[] = {
      {"10M", IntegerRadix::kDecimal, 10, 10},
      {"", IntegerRadix::kDecimal, 0, 0},
      {"M", IntegerRadix::kDecimal, 0, 0},
      {"+3", IntegerRadix::kDecimal, 3, 3},
      {"-1", IntegerRadix::kDecimal, kMaxU32, kMaxU32},
      {"-65535", IntegerRadix::kDecimal, 0xFFFF0001u, 0xFFFF0001u},
      {"2147483648", IntegerRadix::kDecimal, 0x80000000u, 0x80000000u},
      {"4294967295", IntegerRadix::kDecimal, kMaxU32, kMaxU32},
      {"4294967296", IntegerRadix::kDecimal, kMaxU32, 0},
      {"4294967297", IntegerRadix::kDecimal, kMaxU32, 1},
      {"-4294967295", IntegerRadix::kDecimal, 1, 1},
      {"-4294967296", IntegerRadix::kDecimal, kMaxU32, 0},
      {"99999999999", IntegerRadix::kDecimal, kMaxU32, 99999999999u & kMaxU32},
      {"18446744073709551617", IntegerRadix::kDecimal, kMaxU32, 1},
      {"0x10", IntegerRadix::kDecimalOrHex, 16, 16},
      {"-0x10", IntegerRadix::kDecimalOrHex, 0xFFFFFFF0u, 0xFFFFFFF0u},
      {"0x100000001", IntegerRadix::kDecimalOrHex, kMaxU32, 1},
      {"0xffffffff", IntegerRadix::kDecimalOrHex, kMaxU32, kMaxU32},
      {"0x", IntegerRadix::kDecimalOrHex, 0, 0},
  };
  // One scan feeds both folds, so the two columns differ only in how they fold it.
  for (const auto& c : cases) {
    const IntegerScan scan = ScanInteger(c.text, c.radix);
    EXPECT_EQ(SaturatedUnsigned32(scan), c.saturated) << c.text;
    EXPECT_EQ(WrappedUnsigned32(scan), c.wrapped) << c.text;
  }
}

// The bits are compared rather than the values, so -0.0 and 0.0 count as different, which ==
// cannot tell apart.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// strtod, with and without its words, overflow to +-HUGE_VAL and underflow
// to +-0 decided by the decimal exponent of the first significant digit.
TEST(ParseNumbers, DecimalsReadAsStrtod) {
  const double inf = HUGE_VAL, nan = std::numeric_limits<double>::quiet_NaN();
  // 400 zeros make 10^400 in big and 10^-401 in tiny.
  const std::string zeros400(400, '0');
  const std::string big = "1" + zeros400, tiny = "0." + zeros400 + "1";
  // Digits and exponent are weighed together: 10^400 with e-800 is 10^-400 and underflows to 0,
  // while 10^-401 with e800 is 10^399 and overflows.
  const std::string bigThenSmall = "1" + zeros400 + "e-800", smallThenBig = "0." + zeros400 + "1e800";
  // 10^400 with e-700 lands on 10^-300, inside the range even though its digits alone would
  // overflow.
  const std::string bigInRange = "1" + zeros400 + "e-700";
  // The digits column is what kDigits and ReadDouble give; the words column adds inf, infinity and
  // nan in any case, which kDigits reads as 0.
  const struct {
    std::string_view text;
    double digits, words;  // kDigits, kDigitsAndWords
  } cases[] = {
      {"1.5", 1.5, 1.5},
      {"  -2.25xyz", -2.25, -2.25},
      {"\v7", 7, 7},
      {"+3", 3, 3},
      {".5", 0.5, 0.5},
      {"-.5", -0.5, -0.5},
      {"+.5e1", 5, 5},
      {"5.", 5, 5},
      {".", 0, 0},
      {".e5", 0, 0},
      {"1e3", 1000, 1000},
      {"1e", 1, 1},
      {"1#", 1, 1},
      {"12e+", 12, 12},
      {"1,5", 1, 1},
      {"abc", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"+-5", 0, 0},
      {"-+1", 0, 0},
      {"--1.289", 0, 0},
      {"- 1", 0, 0},
      {"0x10", 0, 0},
      {"\"1\"", 0, 0},
      {"-0", -0.0, -0.0},
      {"inf", 0, inf},
      {"-Infinity", 0, -inf},
      {"INFx", 0, inf},
      {"nan", 0, nan},
      {"1.7976931348623157e308", 1.7976931348623157e308, 1.7976931348623157e308},
      {"1.8e308", inf, inf},
      {"1e309", inf, inf},
      {"-1e309", -inf, -inf},
      {" +1.8e308x", inf, inf},
      {"1e400", inf, inf},
      {"-1e400", -inf, -inf},
      {"0.001e312", inf, inf},
      {"1e999999999999999999999", inf, inf},
      {big, inf, inf},
      {"4.9e-324", 4.9e-324, 4.9e-324},
      {"1e-400", 0, 0},
      {"-1e-400", -0.0, -0.0},
      {"100000000000000000000000e-350", 0, 0},
      {"1e-999999999999999999999", 0, 0},
      {tiny, 0, 0},
      {bigThenSmall, 0, 0},
      {smallThenBig, inf, inf},
      {bigInRange, 1e-300, 1e-300},
  };
  // Long strings are cut to 40 characters in failure messages; the wide read must match the narrow
  // kDigitsAndWords read bit for bit, or both must be NaN.
  for (const auto& c : cases) {
    const std::string shown = std::string(c.text.substr(0, 40));
    EXPECT_TRUE(SameBits(ReadDecimal(c.text, DecimalForms::kDigits), c.digits)) << shown;
    EXPECT_TRUE(SameBits(ReadDouble(c.text), c.digits)) << shown;
    const double words = ReadDecimal(c.text, DecimalForms::kDigitsAndWords);
    EXPECT_TRUE(SameBits(words, c.words) || (std::isnan(words) && std::isnan(c.words))) << shown;
    const double wide = ReadDecimal(Wide(c.text), DecimalForms::kDigitsAndWords);
    EXPECT_TRUE(SameBits(wide, words) || (std::isnan(wide) && std::isnan(words))) << shown << " (UTF-16)";
  }
  // The number ends at the first unit beyond ASCII.
  EXPECT_EQ(ReadDecimal(u"1.5\u0661", DecimalForms::kDigitsAndWords), 1.5);
  // The low byte of U+0130 is the digit 0, so a reader that narrowed each unit to its low byte
  // would read 105 instead of 1.
  EXPECT_EQ(ReadDecimal(u"1\u01305", DecimalForms::kDigitsAndWords), 1.0);
}

// A coordinate that holds no number is NaN, never 0; one that begins with a
// number reads as ReadDouble reads it.
TEST(ParseNumbers, ACoordinateThatIsNoNumberIsNaN) {
  const double inf = HUGE_VAL;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Words give NaN here even when ReadDecimal would read them; a leading number reads up to its
  // first non-number character, so "1.#QNAN" is 1 and "0x10" is 0.
  const struct {
    std::string_view text;
    double value;
  } cases[] = {
      {"nan", nan},   {"-nan", nan},    {"NaN", nan},   {"inf", nan},      {"-inf", nan},   {"Infinity", nan},
      {"blah", nan},  {"a", nan},       {"", nan},      {"-", nan},        {".", nan},      {"+-5", nan},
      {"\"1\"", nan}, {"1e999", inf},   {"-1e999", -inf}, {"1.5abc", 1.5}, {"1.#QNAN", 1},  {"0x10", 0},
      {"-0", -0.0},   {" \t2.5", 2.5},  {".5", 0.5},    {"1e-400", 0},
  };
  for (const auto& c : cases) {
    const double read = ReadCoordinate(c.text);
    EXPECT_TRUE(SameBits(read, c.value) || (std::isnan(read) && std::isnan(c.value))) << c.text << " gave " << read;
    // Any case whose result is a number must also equal ReadDouble of the same text, bit for bit.
    if (!std::isnan(c.value)) {
      EXPECT_TRUE(SameBits(read, ReadDouble(c.text))) << c.text;
    }
  }
}

// Numbers in files and settings keep the point under a locale with a decimal comma.
TEST(ParseNumbers, TheLocaleChangesNothing) {
  // The test goes on only once the locale really uses a comma as its decimal point, so each result
  // below shows that the readers do not follow localeconv.
  testsupport::ScopedLocale german;
  ASSERT_TRUE(german.ok()) << german.missing();
  ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
  const struct {
    std::string_view text;
    double value;
  } cases[] = {{"1.25", 1.25}, {"1,25", 1.0}, {"-2.5e3", -2500}, {".5", 0.5}, {"1e400", HUGE_VAL}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDouble(c.text), c.value) << c.text;
    EXPECT_EQ(ReadDecimal(Wide(c.text), DecimalForms::kDigitsAndWords), c.value) << c.text;
  }
  EXPECT_EQ(ReadDecimal(u"-2.5e3", DecimalForms::kDigitsAndWords), -2500);
  // The point is no thousands separator for integers either: reading stops there.
  EXPECT_EQ(ReadInt32("1.000"), 1);
}

}  // namespace
