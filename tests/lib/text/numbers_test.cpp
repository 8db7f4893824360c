/*
 * Tests the number-to-text helpers against fixed expected strings. It covers integers in any
 * radix, with clamping, sign handling and padding. It covers doubles in fixed, scientific and
 * general form, with zero trimming, size and version text, and behaviour under a decimal-comma
 * locale. The DoubleTrimFast fixture cross-checks the buffer writer WriteDoubleTrim against the
 * Text-returning DoubleToTextTrim over tables, special values, every power of two and of ten, and
 * several seeded random families, counting mismatches over the whole test. Narrow-only and
 * wide-only expectations sit under TW_NARROW.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "lib/text/strings.h"
#include "tests/support/locale.h"

namespace {

// A radix below 2 is treated as 2 and one above 36 as 36: 5 with radix 1, 0 or -7 gives binary
// "101", and 35 with radix 40 gives "z", the last base-36 digit.
TEST(RadixText, DigitsAndRadixClamp) {
  EXPECT_EQ(ToRadixDigits(0, 10), TX("0"));
  EXPECT_EQ(ToRadixDigits(255, 16), TX("ff"));
  EXPECT_EQ(ToRadixDigits(5, 1), TX("101"));
  EXPECT_EQ(ToRadixDigits(5, 0), TX("101"));
  EXPECT_EQ(ToRadixDigits(5, -7), TX("101"));
  EXPECT_EQ(ToRadixDigits(35, 40), TX("z"));
  EXPECT_EQ(ToRadixDigits(36, 36), TX("10"));
  EXPECT_EQ(ToRadixDigits(UINT64_MAX, 36), TX("3w5e11264sgsf"));
  EXPECT_EQ(ToRadixDigits(UINT64_MAX, 10), TX("18446744073709551615"));
}

// Without the flag, a negative value prints as its unsigned bit pattern of the same width, so
// int32 -1 is ffffffff and 4294967295.
TEST(RadixText, SignedForms) {
  EXPECT_EQ(ToRadixString(int32_t{-1}, 16), TX("ffffffff"));
  EXPECT_EQ(ToRadixString(int32_t{-1}, 10), TX("4294967295"));
  EXPECT_EQ(ToRadixString(int32_t{42}, 10), TX("42"));
  // The flag prints a minus and then the unsigned negation at the value's width: 5 as a 32-bit
  // unsigned negates to 2^32 - 5 = 4294967291. For INT32_MIN and INT64_MIN this yields their true
  // magnitude.
  EXPECT_EQ(ToRadixString(int32_t{5}, 10, true), TX("-4294967291"));
  EXPECT_EQ(ToRadixString(INT32_MIN, 10, true), TX("-2147483648"));
  EXPECT_EQ(ToRadixString(INT64_MIN, 10, true), TX("-9223372036854775808"));
  EXPECT_EQ(ToRadixString(int64_t{-1}, 16, false), TX("ffffffffffffffff"));
  EXPECT_EQ(ToRadixString(int64_t{-1}, 16), TX("ffffffffffffffff"));
  EXPECT_EQ(ToRadixStringSigned(-1, 10), TX("-1"));
  EXPECT_EQ(ToRadixStringSigned(-255, 10), TX("-255"));
#if TW_NARROW
  EXPECT_EQ(ToRadixString(int64_t{-1}, 10), TX("18446744073709551615"));
  EXPECT_EQ(ToRadixStringSigned(-1, 16), TX("ffffffff"));
#else
  EXPECT_EQ(ToRadixString(int64_t{-1}, 10), TX("-1"));
  EXPECT_EQ(ToRadixStringSigned(-1, 16), TX("ffffffffffffffff"));
#endif
}

// PadLeft only lengthens. The width of ToRadixStringPad is a minimum, so -1 in hex keeps all eight
// digits, and width 0 adds nothing.
TEST(RadixText, Padding) {
  EXPECT_EQ(PadLeft(TX("ab"), 4, TX('*')), TX("**ab"));
  EXPECT_EQ(PadLeft(TX("abcde"), 4, TX('*')), TX("abcde"));
  EXPECT_EQ(ToRadixStringPad(255, 16, 4), TX("00ff"));
  EXPECT_EQ(ToRadixStringPad(-1, 16, 4), TX("ffffffff"));
  EXPECT_EQ(ToRadixStringPad(7, 2, 0), TX("111"));
#if !TW_NARROW
  // Negative decimal values are padded with blanks before the sign, while positive and hex values
  // are padded with zeros. For -5 in hex, the 32-bit pattern fffffffb is zero-padded to 10.
  EXPECT_EQ(ToRadixCStringPad(-5, 10, 4), u"  -5");
  EXPECT_EQ(ToRadixCStringPad(5, 10, 4), u"0005");
  EXPECT_EQ(ToRadixCStringPad(12345, 10, 4), u"12345");
  EXPECT_EQ(ToRadixCStringPad(-5, 16, 10), u"00fffffffb");
#endif
}

#if !TW_NARROW
// The C-library forms keep the sign for decimal and give the unsigned pattern for hex. 255 at
// radix 50 is clamped to base 36: 7*36 + 3 = 255, hence "73".
TEST(RadixText, CLibraryForms) {
  EXPECT_EQ(ToRadixCString(int32_t{-1}, 16), u"ffffffff");
  EXPECT_EQ(ToRadixCString(int32_t{-1}, 10), u"-1");
  EXPECT_EQ(ToRadixCString(uint32_t{4294967295u}, 10), u"4294967295");
  EXPECT_EQ(ToRadixCString(int64_t{-1}, 10), u"-1");
  EXPECT_EQ(ToRadixCString(int64_t{-1}, 16), u"ffffffffffffffff");
  EXPECT_EQ(ToRadixCString(int32_t{255}, 50), u"73");  // radix 36
}
#endif

// Every integer type of the C library has its own form, so no call is ambiguous.
TEST(RadixText, DecimalTextOfEveryIntegerType) {
  // Expectations assume a 32-bit int and a 64-bit long. The minimum values show that the magnitude
  // of the most negative value is produced without overflow.
  EXPECT_EQ(ToText(-42), TX("-42"));
  EXPECT_EQ(ToText(42u), TX("42"));
  EXPECT_EQ(ToText(4294967295u), TX("4294967295"));
  EXPECT_EQ(ToText(-42L), TX("-42"));
  EXPECT_EQ(ToText(42UL), TX("42"));
  EXPECT_EQ(ToText(std::numeric_limits<int>::min()), TX("-2147483648"));
  EXPECT_EQ(ToText(std::numeric_limits<long>::min()), TX("-9223372036854775808"));
  EXPECT_EQ(ToText(std::numeric_limits<long>::max()), TX("9223372036854775807"));
  EXPECT_EQ(ToText(std::numeric_limits<unsigned long>::max()), TX("18446744073709551615"));
}

// One row of the DoubleToText table: width is a minimum field width, precision is handed to the
// chosen form, and flags pick fixed, scientific or, when empty, general.
struct DoubleCase {
  double value;
  int width;
  int precision;
  std::ios_base::fmtflags flags;
  const Char* text;
};

constexpr auto kFixed = std::ios_base::fixed;
constexpr auto kSci = std::ios_base::scientific;
// No floatfield bit set selects the general, %g-like form in the table below.
constexpr std::ios_base::fmtflags kGeneral{};

// The 9.995 row shows that rounding uses the stored binary value's decimal text, not the literal
// as written. The 1e50 row shows the exact 17-digit expansion padded with zeros before the switch
// to scientific.
TEST(DoubleText, FixedScientificAndGeneral) {
  const double inf = std::numeric_limits<double>::infinity();
  const DoubleCase cases[] = {
      // fixed: the 17-digit decimal text is rounded half away from zero
      {3.14159, 0, 2, kFixed, TX("3.14")},
      {0.0, 0, 2, kFixed, TX("0.00")},
      {-0.0, 0, 2, kFixed, TX("-0.00")},
      {0.125, 0, 2, kFixed, TX("0.13")},
      {0.375, 0, 2, kFixed, TX("0.38")},
      {-0.125, 0, 2, kFixed, TX("-0.13")},
      {2.5, 0, 0, kFixed, TX("3")},
      {0.5, 0, 0, kFixed, TX("1")},
      {0.05, 0, 0, kFixed, TX("0")},
      {0.0096, 0, 2, kFixed, TX("0.01")},
      {-0.001, 0, 2, kFixed, TX("-0.00")},
      {9.995, 0, 2, kFixed, TX("9.99")},  // stored as 9.99499999999999992...
      {999.9996, 0, 3, kFixed, TX("1000.000")},
      {123.456, 0, 15, kFixed, TX("123.456000000000000")},
      {0.1 + 0.2, 0, 17, kFixed, TX("0.30000000000000004")},
      {0.1 + 0.2, 0, 20, kFixed, TX("0.30000000000000004000")},
      {1e-7, 0, 10, kFixed, TX("0.0000001000")},
      {1e-7, 0, 6, kFixed, TX("0.000000")},
      {1e20, 0, 2, kFixed, TX("100000000000000000000.00")},
      {123456789012345678901234.0, 0, 0, kFixed, TX("123456789012345690000000")},
      {1e50, 0, 1, kFixed, TX("100000000000000010000000000000000000000000000000000.0")},  // 1.0000000000000001e50
      {-1234.5678, 0, 3, kFixed, TX("-1234.568")},
      // beyond +-1e50 always scientific, at least three exponent digits
      {2e60, 0, 2, kFixed, TX("2.00e+060")},
      {-2e60, 0, 2, kFixed, TX("-2.00e+060")},
      {1e51, 0, 15, kFixed, TX("1.000000000000000e+051")},
      {1e300, 0, 3, kFixed, TX("1.000e+300")},
      // scientific
      {12345.678, 0, 3, kSci, TX("1.235e+004")},
      {0.00012, 0, 2, kSci, TX("1.20e-004")},
      {0.0, 0, 2, kSci, TX("0.00e+000")},
      {9.9999, 0, 2, kSci, TX("1.00e+001")},
      {5.0, 0, 0, kSci, TX("5e+000")},
      {5e-324, 0, 3, kSci, TX("4.941e-324")},
      // width pads with blanks on the left and never cuts
      {3.14159, 8, 2, kFixed, TX("    3.14")},
      {-3.14159, 8, 2, kFixed, TX("   -3.14")},
      {123.456, 2, 1, kFixed, TX("123.5")},
      {1.0, -3, 1, kFixed, TX("1.0")},
      // general (flags 0): %g with the precision
      {3.14159, 0, 6, kGeneral, TX("3.14159")},
      {123456789.0, 0, 6, kGeneral, TX("1.23457e+008")},
      {123456.0, 0, 6, kGeneral, TX("123456")},
      {999999.5, 0, 6, kGeneral, TX("1e+006")},
      {100.0, 0, 6, kGeneral, TX("100")},
      {0.0001, 0, 6, kGeneral, TX("0.0001")},
      {0.00001, 0, 6, kGeneral, TX("1e-005")},
      {0.0, 0, 6, kGeneral, TX("0")},
      {-0.0, 0, 6, kGeneral, TX("-0")},
      {2.5, 0, 0, kGeneral, TX("3")},
      {1e60, 0, 6, kGeneral, TX("1e+060")},
      {1.5, 0, 20, kGeneral, TX("1.5")},
      {0.1, 0, 20, kGeneral, TX("0.10000000000000001")},
      {1.5, 6, 3, kGeneral, TX("   1.5")},
      // not-a-number and infinities
      {std::nan(""), 0, 2, kFixed, TX("nan")},
      {inf, 5, 2, kFixed, TX("  inf")},
      {-inf, 0, 2, kSci, TX("-inf")},
      {inf, 0, 6, kGeneral, TX("inf")},
  };
  // On a mismatch the streamed value, width, precision and flags identify the failing row.
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(DoubleToText(c.value, c.width, c.precision, c.flags), Text(c.text))
        << c.value << " w" << c.width << " p" << c.precision << " f" << c.flags;
  }
  // Without a flags argument the result matches the fixed rows, including the switch to scientific
  // beyond 1e50.
  EXPECT_EQ(DoubleToText(3.14159, 0, 2), TX("3.14"));
  EXPECT_EQ(DoubleToText(2e60, 0, 2), TX("2.00e+060"));
}

// TrimNumberZeros removes trailing zeros of a fraction, and the point too when nothing is left
// after it. It acts only when the text ends in such digits, so exponent forms, integers and a
// trailing letter or blank are left alone. A fill of 0 deletes, '0' keeps the text as is, and a
// blank replaces each removed character to keep the length: "2.00" loses ".00" and becomes "2"
// plus three blanks.
TEST(DoubleText, TrimmedZeros) {
  struct {
    const Char* number;
    Char fill;
    const Char* text;
  } const cases[] = {
      {TX("1.500"), 0, TX("1.5")},
      {TX("2.000"), 0, TX("2")},
      {TX("0.00"), 0, TX("0")},
      {TX("-0.00"), 0, TX("-0")},
      {TX("  1.50"), 0, TX("  1.5")},
      {TX("1.500"), TX('0'), TX("1.500")},
      {TX("1.500e+003"), 0, TX("1.500e+003")},
      {TX("1.5E3"), 0, TX("1.5E3")},
      {TX("100"), 0, TX("100")},
      {TX("1.50x"), 0, TX("1.50x")},
      {TX("1.50 "), 0, TX("1.50 ")},
      {TX("1.500"), TX(' '), TX("1.5  ")},
      {TX("2.00"), TX(' '), TX("2   ")},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(TrimNumberZeros(cases[i].number, cases[i].fill), Text(cases[i].text)) << "case " << i;

  // DoubleToTextTrim formats in fixed form and then trims. The width is applied before trimming:
  // 1.5 at width 8, precision 3 is "   1.500", trimmed to six characters. -0.0001 rounds to
  // "-0.00" and keeps its sign as "-0". The scientific 2e60 is not trimmed.
  EXPECT_EQ(DoubleToTextTrim(2.0, 0, 3), TX("2"));
  EXPECT_EQ(DoubleToTextTrim(1.5, 0, 3), TX("1.5"));
  EXPECT_EQ(DoubleToTextTrim(123.456, 0, 15), TX("123.456"));
  EXPECT_EQ(DoubleToTextTrim(100.0, 0, 2), TX("100"));
  EXPECT_EQ(DoubleToTextTrim(-0.0001, 0, 2), TX("-0"));
  EXPECT_EQ(DoubleToTextTrim(1.5, 8, 3), TX("   1.5"));
  EXPECT_EQ(DoubleToTextTrim(2e60, 0, 2), TX("2.00e+060"));
}

TEST(DoubleText, AtofIsReliable) { EXPECT_FALSE(AtofUnreliable()); }

// Numbers are written with a point under a locale with a decimal comma too.
TEST(DoubleText, TheLocaleChangesNothing) {
  // ASSERT stops the test with the name of the unavailable locale if it cannot be installed, since
  // every later expectation depends on it.
  testsupport::ScopedLocale german;
  ASSERT_TRUE(german.ok()) << german.missing();
  EXPECT_EQ(DoubleToText(3.14159, 0, 2), TX("3.14"));
  EXPECT_EQ(DoubleToText(-2.5e-7, 0, 3, std::ios_base::scientific), TX("-2.500e-007"));
  EXPECT_EQ(DoubleToText(1234.5, 0, 6, std::ios_base::fmtflags(0)), TX("1234.5"));
  EXPECT_EQ(DoubleToTextTrim(1.5, 0, 3), TX("1.5"));
  // DoubleTrimRoom is a constant expression giving the buffer size for a precision.
  // WriteDoubleTrim fills buf, and its result together with buf bounds the written characters,
  // without relying on a terminator.
  char buf[DoubleTrimRoom(15)];
  EXPECT_EQ(std::string(buf, WriteDoubleTrim(buf, 0.125, 15)), "0.125");
  EXPECT_FALSE(AtofUnreliable());
#if !TW_NARROW
  EXPECT_EQ(DoubleToCString(12.5, 3), u"12.5");
  EXPECT_EQ(DoubleToTextG(0.1), u"0.10000000000000001");
  EXPECT_EQ(SizeToText(1536), u"  1.50 K");
  EXPECT_DOUBLE_EQ(VersionToNumber(u"6.1.7601"), 6.17601);
#endif
}

#if !TW_NARROW
// DoubleToCString rounds ties away from zero, since -0.25 at 1 gives "-0.3". Large values switch
// to exponent form with three significant digits, and 1234567 gives "1.23e+006".
TEST(DoubleText, CStringForms) {
  EXPECT_EQ(DoubleToCString(0.5, 3), u"0.5");
  EXPECT_EQ(DoubleToCString(0.001, 2), u"0.");
  EXPECT_EQ(DoubleToCString(0.0, 3), u"0");
  EXPECT_EQ(DoubleToCString(-0.0, 3), u"-0");
  EXPECT_EQ(DoubleToCString(12.5, 3), u"12.5");
  EXPECT_EQ(DoubleToCString(-0.25, 1), u"-0.3");
  EXPECT_EQ(DoubleToCString(-0.001, 2), u"-0.");
  EXPECT_EQ(DoubleToCString(1234567.0, 3), u"1.23e+006");
  EXPECT_EQ(DoubleToCString(100.0, 3), u"100");

  // DoubleToTextG prints 17 significant digits, enough to read the same double back, drops
  // trailing zeros and writes exponents with three digits.
  EXPECT_EQ(DoubleToTextG(0.1), u"0.10000000000000001");
  EXPECT_EQ(DoubleToTextG(1.0 / 3), u"0.33333333333333331");
  EXPECT_EQ(DoubleToTextG(123.0), u"123");
  EXPECT_EQ(DoubleToTextG(1e21), u"1e+021");
}

// Below 1024 the byte count is shown whole, grouped with commas and followed by a blank unit. From
// 1024 it is divided by 1024 per unit step with two decimals: 1048565 / 1024 = 1023.989..., shown
// as "1,023.99 K", and UINT64_MAX is just under 2^64 = 16 * 2^60, hence "16.00 E". Short results
// are right-aligned with leading blanks.
TEST(SizeText, UnitsAndGrouping) {
  struct {
    uint64_t bytes;
    const char16_t* text;
  } const cases[] = {
      {0, u"      0 "},
      {999, u"    999 "},
      {1023, u"  1,023 "},
      {1024, u"  1.00 K"},
      {1536, u"  1.50 K"},
      {1048565, u"1,023.99 K"},
      {uint64_t{5} << 30, u"  5.00 G"},
      {uint64_t{1} << 60, u"  1.00 E"},
      {UINT64_MAX, u" 16.00 E"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeToText(c.bytes), c.text) << c.bytes;

  // Only the whole part is grouped, a leading minus is kept, and an added comma uses up a leading
  // blank, so "  1234.00" keeps its nine characters.
  EXPECT_EQ(GroupThousands(u"1234567.891"), u"1,234,567.891");
  EXPECT_EQ(GroupThousands(u"-1234"), u"-1,234");
  EXPECT_EQ(GroupThousands(u"123"), u"123");
  EXPECT_EQ(GroupThousands(u"  1234.00"), u" 1,234.00");
  EXPECT_EQ(GroupThousands(u""), u"");
}

// The first point or comma becomes the decimal point and later points are dropped, so
// "10.0.19041.1" reads as 10.0190411. Blanks are skipped, so "1 2" is 12. Empty text, a leading
// letter or a non-ASCII character gives 0.
TEST(VersionText, AsNumber) {
  EXPECT_DOUBLE_EQ(VersionToNumber(u"6.1.7601"), 6.17601);
  EXPECT_DOUBLE_EQ(VersionToNumber(u"1,5"), 1.5);
  EXPECT_DOUBLE_EQ(VersionToNumber(u"10.0.19041.1"), 10.0190411);
  EXPECT_DOUBLE_EQ(VersionToNumber(u"1 2"), 12.0);
  EXPECT_EQ(VersionToNumber(u""), 0.0);
  EXPECT_EQ(VersionToNumber(u"v6.1"), 0.0);
  EXPECT_EQ(VersionToNumber(u"\u3042"), 0.0);
}
#endif

// 10^0 to 10^17. The tests take a random 64-bit value modulo 10^d for a number of at most d
// digits, with d from 1 to 17.
constexpr uint64_t kPowersOf10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
  100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
  100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull};

// WriteDoubleTrim against DoubleToTextTrim, value by value.
class DoubleTrimFast : public ::testing::Test {
 protected:
  // Compares the two writers for one value and precision and counts every check. Only the first 10
  // mismatches are reported, each with the exact value in %a hex so it can be reproduced bit for
  // bit.
  void Check(double value, int precision) {
    ++checked_;
    char buf[DoubleTrimRoom(40)];
    const std::string fast(buf, WriteDoubleTrim(buf, value, precision));
    const Text slow = DoubleToTextTrim(value, 0, precision);
    // Compares character by character rather than with ==, since Text may hold wide characters
    // while the fast writer's output is narrow.
    if (fast.size() == slow.size() && std::equal(fast.begin(), fast.end(), slow.begin())) return;
    if (++failures_ <= 10) {
      char bits[32];
      std::snprintf(bits, sizeof bits, "%a", value);
      ADD_FAILURE() << bits << " precision " << precision << ": " << fast << " vs " << std::string(slow.begin(), slow.end());
    }
  }
  // The value, its neighbours and its negation, at the precisions the writers use.
  void CheckAround(double value) {
    // nextafter toward 0.0 and toward 1e300 gives the neighbouring doubles below and above a
    // positive value. The negation also covers sign handling.
    for (double v : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300), -value})
      for (int precision : {15, 7}) Check(v, precision);
  }
  // Any mismatch fails the test here as well, with the total number checked for scale.
  void TearDown() override { EXPECT_EQ(failures_, 0) << "of " << checked_ << " values"; }

  // A fixed seed makes every run draw the same values, so a reported failure repeats.
  std::mt19937_64 random_{20240607};
  int64_t checked_ = 0, failures_ = 0;
};

// Each row is checked against its expected text and against DoubleToTextTrim. The 100.1 row shows
// that 17 significant digits are kept before trimming.
TEST_F(DoubleTrimFast, FixedFormsAndEdges) {
  const struct {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {0.0, 15, "0"},
      {-0.0, 15, "-0"},
      {-1e-20, 15, "-0"},
      {1.0, 15, "1"},
      {0.1, 15, "0.1"},
      {100.1, 15, "100.09999999999999"},
      {100.0 + 1.0 / 32768, 15, "100.00003051757812"},  // 17-digit tie: to even
      {192.0 / 255, 15, "0.752941176470588"},
      {0.9999999999999999, 15, "1"},
      {6e-16, 15, "0.000000000000001"},
      {4e-16, 15, "0"},
      {2e50, 15, "2.000000000000000e+050"},
      {1e50, 0, "100000000000000010000000000000000000000000000000000"},
      {0.1f, 7, "0.1"},
      {1.0f / 3, 7, "0.3333333"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {123.456, -1, "123.456"},
  };
  for (const auto& c : cases) {
    char buf[DoubleTrimRoom(40)];
    EXPECT_EQ(std::string(buf, WriteDoubleTrim(buf, c.value, c.precision)), c.text) << c.value;
    Check(c.value, c.precision);
  }
  // Infinities, NaN, the smallest subnormal, the smallest normal and the largest double, with
  // their neighbours, exercise the non-finite and extreme paths.
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
                   std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 1e17, 1e-6, 1e-7})
    CheckAround(v);
  // The range reaches past both ends: 10^-330 is below the smallest subnormal and becomes 0, and
  // 10^309 and above overflow to infinity.
  for (int exponent = -330; exponent <= 320; ++exponent) CheckAround(std::pow(10.0, exponent));
  // Every power of two from the smallest subnormal 2^-1074 to 2^1023; each has an exact, often
  // long, decimal expansion.
  for (int exponent = -1074; exponent <= 1023; ++exponent) CheckAround(std::ldexp(1.0, exponent));
}

// Raw 64-bit patterns reach every double, including NaNs, infinities and subnormals. The low 32
// bits as a float are checked at precision 7. The third family has a mantissa in [1, 10) scaled by
// 10^-24 to 10^20, so it stays within the fixed-form range.
TEST_F(DoubleTrimFast, RandomBitsAndMagnitudes) {
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-24, 20), precision(0, 16);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t bits = random_();
    Check(std::bit_cast<double>(bits), 15);
    Check(static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits))), 7);
    const double v = unit(random_) * std::pow(10.0, exponent(random_));
    CheckAround(v);
    Check(v, precision(random_));
  }
}

TEST_F(DoubleTrimFast, IntegersHalvesAndBinaryFractions) {
  std::uniform_int_distribution<int> shift(0, 60), digits(1, 17);
  for (int i = 0; i < 70000; ++i) {
    // Taking the value modulo 10^d gives an integer of at most d digits, so both n and n + 0.5
    // stay exactly representable up to about 2^53.
    const int64_t n = static_cast<int64_t>(random_() % kPowersOf10[digits(random_)]);
    CheckAround(static_cast<double>(n));
    CheckAround(n + 0.5);
    // Odd multiples of 2^-k have exact decimal expansions: many sit on a
    // 17-digit or a precision tie.
    CheckAround(std::ldexp(static_cast<double>(n | 1), -shift(random_)));
  }
}

// Built from text, these values sit exactly on or just beside a decimal rounding boundary, where
// an inexact writer would round the wrong way.
TEST_F(DoubleTrimFast, NearDecimalRoundingBoundaries) {
  std::uniform_int_distribution<int> digits(1, 17), exponent(-22, 17);
  for (int i = 0; i < 70000; ++i) {
    // A decimal that ends in 5 at the last kept place (or the 18th digit).
    std::string text = std::to_string(random_() % kPowersOf10[digits(random_)]) + "5e" + std::to_string(exponent(random_));
    const double v = std::strtod(text.c_str(), nullptr);
    CheckAround(v);
    // Two steps toward zero move just below the boundary, beyond the single steps CheckAround
    // already takes.
    CheckAround(std::nextafter(std::nextafter(v, 0.0), 0.0));
    // 0.99...95 and its neighbours carry into a new leading digit.
    char nines[24] = "0.";
    // i % 16 nines followed by "95", so i % 16 = 2 gives "0.9995". At most "0." plus 15 nines,
    // "95" and the terminator, 20 characters, fit in the 24-byte buffer.
    std::fill_n(nines + 2, i % 16, '9');
    std::strcpy(nines + 2 + i % 16, "95");
    CheckAround(std::strtod(nines, nullptr) * std::pow(10.0, exponent(random_)));
  }
}

// Every split of up to 17 digits into a whole part and a fraction, the
// fraction's last digits zero at every place (within and across groups of
// eight), and rounding that carries into a new leading digit or clears the
// fraction.
TEST_F(DoubleTrimFast, DigitCountsZerosAtTheEndAndCarries) {
  // The rows cover 17-digit whole numbers, digits split around the point, carries into a new
  // leading digit such as 9.99999951 at 6 giving "10", and values below half a unit of the last
  // place that become "0".
  const struct {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {12345678901234567.0, 15, "12345678901234568"},
      {1234567890123456.7, 15, "1234567890123456.8"},
      {0.1000000000000001, 16, "0.1000000000000001"},
      {0.10000000000000001, 15, "0.1"},
      {0.123456780000001, 15, "0.123456780000001"},
      {0.12345678, 15, "0.12345678"},
      {0.1234567, 15, "0.1234567"},
      {0.000001, 15, "0.000001"},
      {0.0000015, 6, "0.000002"},
      {0.0000004, 6, "0"},
      {9.99999951, 6, "10"},
      {99999999.999999995, 7, "100000000"},
      {0.99999999999999995, 15, "1"},
      {999.9999999999999, 12, "1000"},
      {1e16, 15, "10000000000000000"},
      {9e16, 3, "90000000000000000"},
  };
  for (const auto& c : cases) {
    char buf[DoubleTrimRoom(40)];
    EXPECT_EQ(std::string(buf, WriteDoubleTrim(buf, c.value, c.precision)), c.text) << c.value;
    Check(c.value, c.precision);
  }
  std::uniform_int_distribution<int> digit(1, 9);
  // Walks every whole-digit count from 0 to 17, every fraction length keeping the total at 17 or
  // less, and every count of trailing zeros. Random digits are drawn from 1 to 9, so only the
  // chosen trailing places are zero.
  for (int whole = 0; whole <= 17; ++whole)
    for (int fraction = 0; whole + fraction <= 17; ++fraction)
      for (int zeros = 0; zeros <= fraction; ++zeros) {
        // whole digits, then the fraction's digits, the last `zeros` of them 0.
        std::string text = whole == 0 ? "0" : "";
        for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + digit(random_));
        text += '.';
        for (int k = 0; k < fraction; ++k) text += k < fraction - zeros ? static_cast<char>('0' + digit(random_)) : '0';
        const double v = std::strtod(text.c_str(), nullptr);
        CheckAround(v);
        // Each value is also compared at every precision from 0 to 16, since the precision decides
        // where rounding and trimming start.
        for (int precision = 0; precision <= 16; ++precision) Check(v, precision);
      }
}

}  // namespace
