// Number and token helpers of the line-based model readers.
//
// Tokens are cut as the library's SplitTokens cuts them: at any character of
// a separator set, empty tokens dropped, and a token that begins with a
// double or single quote running to its closing quote and on to the next
// separator (quotes kept). Numbers are read with '.' whatever the locale: a
// double as the C runtime reads decimal text (leading white space, sign,
// digits, point, exponent; reading stops at the first character that does
// not fit), an integer as strtol in base 10, saturating at the 32-bit range.
// A token that is not a number reads as 0; nothing here reports an error.
//
// The view-based pieces (CharSet, NextToken, ReadDouble, ReadInt32, ReadHexInt32) serve the
// readers' hot loops and allocate nothing.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/model/vectors.h"

// A set of separator bytes.
class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr explicit CharSet(std::string_view chars) {
    for (char c : chars) Add(c);
  }
  constexpr void Add(char c) {
    const auto b = static_cast<unsigned char>(c);
    bits_[b >> 6] |= uint64_t{1} << (b & 63);
  }
  constexpr bool Has(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return (bits_[b >> 6] >> (b & 63)) & 1;
  }

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};

// " \t\r\n" and ", \t\r\n", the two separator sets the readers use.
inline constexpr std::string_view kBlankSeparators = " \t\r\n";
inline constexpr std::string_view kCommaSeparators = ", \t\r\n";
inline constexpr CharSet kBlankSet{kBlankSeparators};
inline constexpr CharSet kCommaSet{kCommaSeparators};

// The next non-empty token of rest; rest moves past it. False when none is left.
bool NextToken(std::string_view& rest, const CharSet& separators, std::string_view& token);

// The C runtime's decimal reading of the start of s ('.' always); 0 without a number.
double ReadDouble(std::string_view s);
// strtol (base 10) of the start of s, saturated to the signed 32-bit range.
int32_t ReadInt32(std::string_view s);
// The same in base 16, after an optional "0x" or "0X": "0x14" and "14" give 20.
int32_t ReadHexInt32(std::string_view s);

double TextToDouble(std::string_view text);

// (token 1, token 2, token 3); (0, 0, 0) with fewer than three tokens.
Vec3d ParseVec3d(std::string_view text, const CharSet& separators);
Vec3d ParseVec3d(std::string_view text, std::string_view separators);
// (token 1, token 2); (0, 0) with fewer than two tokens.
Vec2d ParseVec2d(std::string_view text, const CharSet& separators);
Vec2d ParseVec2d(std::string_view text, std::string_view separators);
// One value per complete group of three (two) tokens; a rest is ignored.
std::vector<Vec3d> ParseVec3dList(std::string_view text, std::string_view separators);
std::vector<Vec2d> ParseVec2dList(std::string_view text, std::string_view separators);
std::vector<int32_t> ParseIntList(std::string_view text, std::string_view separators);
std::vector<double> ParseDoubleList(std::string_view text, std::string_view separators);

// Nested matching quote pairs removed: '"abc"' gives abc.
Text StripQuotes(const Text& text);

// Every occurrence of find replaced, matched exactly first and, failing that,
// without regard to case. An empty find leaves the text as it is.
Text ReplaceAll(const Text& text, const Text& find, const Text& replacement);
