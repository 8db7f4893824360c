// Small text operations: integers and doubles as text in fixed layouts,
// quoting, splitting and joining, trimming and case, safe-name maps, date
// texts and text lists. Everything takes values and returns new ones; numbers
// are written with '.' whatever the locale.
#pragma once
#include <ctime>
#include <ios>

#include "lib/text/text.h"

// ---- Integers as text (radix clamped to 2..36; digits 0-9 then a-z) ----
Text ToRadixDigits(uint64_t value, int radix);
// With negative set: "-" and the digits of the negated value; otherwise the
// digits of the value read as unsigned.
Text ToRadixString(int32_t value, int radix, bool negative);
Text ToRadixString(int64_t value, int radix, bool negative);
// 32-bit: a negative value prints as its unsigned 32-bit value.
Text ToRadixString(int32_t value, int radix);
// 64-bit: "-" for negative values in radix 10 (never in the narrow build).
Text ToRadixString(int64_t value, int radix);
// Sign-aware 32-bit form: "-" only for negative values in radix 10.
Text ToRadixStringSigned(int32_t value, int radix);
Text PadLeft(const Text& text, size_t width, Char fill);
// ToRadixString (32-bit, no sign) padded with "0" to width.
Text ToRadixStringPad(int32_t value, int radix, size_t width);
#if !TW_NARROW
// The C-library style integer-to-text forms (what MFC strings were built from).
Text ToRadixCString(int32_t value, int radix);
Text ToRadixCString(uint32_t value, int radix);
Text ToRadixCString(int64_t value, int radix);
// Padded with "0", or with blanks in front of the sign for negative radix-10 values.
Text ToRadixCStringPad(int32_t value, int radix, size_t width);
#endif
// Decimal text, "-" for negative values; one form per type, so that no call is
// ambiguous where long is 64 bits wide.
Text ToText(int value);
Text ToText(unsigned value);
Text ToText(long value);
Text ToText(unsigned long value);

// ---- Floating-point numbers and sizes ----
// flags: std::ios_base::fixed, std::ios_base::scientific or 0 (general, as
// %g). With flags set, values beyond +-1e50 come out in scientific form.
// The value is rounded to 17 significant digits first; exponents have at
// least three digits; not-a-number and infinities are "nan", "inf", "-inf".
Text DoubleToText(double value, int width, int precision, std::ios_base::fmtflags flags);
Text DoubleToText(double value, int width, int precision);  // fixed notation
Text TrimNumberZeros(const Text& number, Char fill);
Text DoubleToTextTrim(double value, int width, int precision);
// DoubleToTextTrim(value, 0, precision) as ASCII at out, which has room for
// DoubleTrimRoom(precision) characters; returns the end. The same text, made
// without allocating for magnitudes from 1e-6 to 1e17 (for writers of
// millions of numbers).
constexpr size_t DoubleTrimRoom(int precision) { return 64 + static_cast<size_t>(precision > 6 ? precision : 6); }
char* WriteDoubleTrim(char* out, double value, int precision);
bool AtofUnreliable();
#if !TW_NARROW
Text DoubleToCString(double value, int digits);
Text DoubleToTextG(double value);  // "%.20g"
Text SizeToText(uint64_t bytes);
Text GroupThousands(const Text& number);
double VersionToNumber(const Text& text);
#endif

// ---- Quoting and brackets ----
Text Quote(const Text& text, Char quote);
bool IsQuoted(const Text& text);
Text Unquote(const Text& text);
// text wrapped in open and its partner: (), <>, [], {}; any other character on both sides.
Text Bracket(const Text& text, Char open);
// The text between the first open and its partner (pairs nest; any other
// character pairs with itself); empty when there is none.
Text BetweenBrackets(const Text& text, Char open);
bool IsBracketed(const Text& text);
// The text without its outer pair when IsBracketed, else unchanged.
Text StripBracketPair(const Text& text);
// StripBracketPair again and again while the text is bracketed: "((2))" and
// "([2])" give "2", "(2]" stays. Linear in the text's length.
Text StripBracketPairs(const Text& text);
#if !TW_NARROW
Text QuoteIfNeeded(const Text& text);
#endif

// ---- Splitting and joining ----
// Quoted runs ('...' or "...") stay whole; see the .cpp for the exact rules.
TextList Tokenize(const Text& text, bool wholeSeparator, const Text& separators);
TextList Split(const Text& text, Char separator);
TextList Split(const Text& text, const Text& separators);
TextList SplitLines(const Text& text, bool wholeSeparator);
TextList SplitTokens(const Text& text, const Text& separators);
Text Join(const TextList& list, const Text& separator);
Text Join(const TextList& list, Char separator);
Text JoinLines(const TextList& list);
#if !TW_NARROW
bool SplitQuoted(const Text& text, const Text& separators, TextList& out);
bool SplitAtText(const Text& text, TextList& out, const Text& separator);
void JoinTerminated(const TextList& list, Text& out, const Text& separator);
#endif

// ---- Trimming, case and search ----
// White space as trimming sees it: ASCII blanks and controls 0x09-0x0D, and in
// the UTF-16 build also the Unicode space characters (U+00A0, U+3000, ...).
bool IsSpace(Char c);
// c == 0 trims white space.
Text TrimLeft(const Text& text, Char c = 0);
Text TrimRight(const Text& text, Char c = 0);
Text Trim(const Text& text, Char c = 0);
// Narrow: the user's locale, double-byte characters kept whole; UTF-16: A-Z only.
Text ToLower(const Text& text);
bool EqualsNoCase(const Text& a, const Text& b);
#if !TW_NARROW
// Position of part at or after start, searched again lower-cased; -1 when absent.
long FindNoCase(const Text& text, const Text& part, size_t start = 0);
#endif

// The last character's first unit: in the narrow build a complete double-byte
// character at the end gives its lead byte (so a trail byte 0x5C is not a
// backslash). 0 for empty text.
Char LastChar(const Text& text);

// ---- Character maps ----
Text ToSafeName(const Text& text);
Text ReplaceLineBreaks(const Text& text, const Text& pair);
#if !TW_NARROW
Text ReplaceUnsafeChars(const Text& text);
#endif

// ---- Dates and times (64-bit time values; C time locale) ----
std::tm ParseDate(const Text& text, const Text& format);
Text ReformatDate(const Text& text, const Text& outFormat, const Text& inFormat);
Text FormatTm(const std::tm& tm, const Text& format);
Text FormatTime(int64_t time, const Text& format);
Text FormatNow(const Text& format);

// ---- Text lists ----
TextList DropEmpty(const TextList& list);
TextList Sorted(const TextList& list);
TextList Reversed(const TextList& list);
TextList SortUnique(const TextList& list);
