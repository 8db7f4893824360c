// Numbers read from the start of a text as the C runtime reads them in its
// "C" locale (decimal point '.', whatever the user's locale), for either text
// build: one digit loop and one overflow rule behind every integer reader,
// one out-of-range rule behind every decimal reader.
//
// The integer readers are a scan and a rule. ScanInteger (or ScanDigits)
// finds the digits and their value with an overflow flag; each caller then
// applies the rule of the runtime function it stands for:
//
//   ReadInt32("  -12x")                                   // -12, strtol on a 32-bit long
//   SaturatedUnsigned32(ScanInteger(u"99999999999"))      // 0xFFFFFFFF, strtoul
//   WrappedUnsigned32(ScanInteger(u"-1"))                 // 0xFFFFFFFF, the profile calls
//
// Nothing here reports an error: a text without a number reads as 0, and only
// a UTF-16 decimal allocates (its ASCII run is copied for the conversion).
// Text-neutral, so one build serves both programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// ---- Integers ----

// How ScanInteger reads the digits after the sign.
enum class IntegerRadix {
  kDecimal,
  // Hexadecimal after an optional "0x" or "0X", which counts only where a hex
  // digit follows it (strtol in base 16: "0xg" is the digit 0).
  kHex,
  // Hexadecimal after such a "0x", decimal without one.
  kDecimalOrHex,
};

// Digits found at the start of a text.
struct IntegerScan {
  uint64_t value = 0;     // the digits' value modulo 2^64
  bool overflow = false;  // the digits' value is 2^64 or more
  bool negative = false;  // a minus sign stood in front (ScanInteger)
  size_t end = 0;         // just past the last digit; 0 without a digit
};

// Digits in base 10 or 16 (0-9, a-f, A-F) from the start of s, up to the
// first character that is none; no sign, no prefix, no blanks.
IntegerScan ScanDigits(std::string_view s, int base);
IntegerScan ScanDigits(std::u16string_view s, int base);
// strtol's syntax without its leading blanks: one optional sign, then digits
// in the radix. Without a digit the scan is empty (value 0, end 0).
IntegerScan ScanInteger(std::string_view s, IntegerRadix radix = IntegerRadix::kDecimal);
IntegerScan ScanInteger(std::u16string_view s, IntegerRadix radix = IntegerRadix::kDecimal);

// The rules. strtol with a 32-bit or a 64-bit long: the signed value,
// saturated at the type's range (a digit run beyond it gives the bound).
int32_t SaturatedInt32(const IntegerScan& scan);
int64_t SaturatedInt64(const IntegerScan& scan);
// strtoul with a 32-bit unsigned long: 0xFFFFFFFF when the digits exceed it
// (whatever the sign); otherwise the value, negated modulo 2^32 after a minus.
uint32_t SaturatedUnsigned32(const IntegerScan& scan);
// The value modulo 2^32, negated modulo 2^32 after a minus: what an
// unchecked 32-bit digit loop gives (the profile calls' integers).
uint32_t WrappedUnsigned32(const IntegerScan& scan);

// The readers of model files and settings texts: C white space (isspace),
// then ScanInteger and the rule.
// strtol in base 10, 32-bit long.
int32_t ReadInt32(std::string_view s);
int32_t ReadInt32(std::u16string_view s);
// strtol in base 16 (kHex), 32-bit long: "0x14" and "14" give 20.
int32_t ReadHexInt32(std::string_view s);
// strtol in base 10, 64-bit long.
int64_t ReadInt64(std::string_view s);

// ---- Decimals ----

// Which of strtod's forms a decimal reader takes. Neither takes hexadecimal
// ("0x10" reads as 0).
enum class DecimalForms {
  kDigits,          // digits only: "inf" and "nan" read as 0
  kDigitsAndWords,  // also "inf", "infinity" and "nan", any case
  // Digits only, and a text that holds no number ("nan", "-inf", "blah",
  // "") reads as NaN: a coordinate that cannot be read is never a plausible
  // 0, and what uses it is left out as any value that is not finite is.
  kCoordinate,
};

// strtod: C white space, one sign, then the longest decimal number (digits,
// a point, digits, an exponent); 0 without one. A number too large for a
// double gives +-HUGE_VAL, one too small +-0, as the runtime's ERANGE results.
double ReadDecimal(std::string_view s, DecimalForms forms);
double ReadDecimal(std::u16string_view s, DecimalForms forms);
// ReadDecimal with kDigits, the model readers' number.
double ReadDouble(std::string_view s);
// ReadDecimal with kCoordinate, the model readers' coordinate: the same
// number where the text begins with one, else NaN.
double ReadCoordinate(std::string_view s);
