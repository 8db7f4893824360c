// Number and token helpers of the line-based model readers.
//
// Tokens are cut as the library's SplitTokens cuts them: at any character of
// a separator set, empty tokens dropped, and a token that begins with a
// double or single quote running to its closing quote and on to the next
// separator (quotes kept). Numbers are read by lib/parse (ReadDouble,
// ReadInt32, ReadHexInt32: the C runtime's rules with '.' whatever the
// locale); a token that is not a number reads as 0, and nothing here reports
// an error. The decimal list readers take the form of their numbers: a
// vertex's coordinates are read with DecimalForms::kCoordinate, so that a
// token that holds no number ("nan", "-inf", "blah") reads as NaN and the
// faces that use the vertex are left out, as any value that is not finite:
//
//   part.vertices = ParseVec3dList(text, kBlankSeparators, DecimalForms::kCoordinate);
//
// The view-based pieces (CharSet, NextToken, FirstTokens and the number
// readers) serve the readers' hot loops and allocate nothing.
#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/parse/numbers.h"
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

// The first N tokens of a line, cut by NextToken at the separators or by a
// reader's own cut (next(rest, token), called as NextToken is); the rest of
// the line is not looked at.
//
//   const FirstTokens<3> t(line, kBlankSet);
//   if (t[0] == "loc" && t.count == 3) ...
template <size_t N>
struct FirstTokens {
  std::string_view at[N];
  size_t count = 0;

  FirstTokens(std::string_view line, const CharSet& separators)
      : FirstTokens(line, [&separators](std::string_view& rest, std::string_view& token) {
          return NextToken(rest, separators, token);
        }) {}
  template <class Next>
    requires std::is_invocable_r_v<bool, Next&, std::string_view&, std::string_view&>
  FirstTokens(std::string_view line, Next next) {
    while (count < N && next(line, at[count])) ++count;
  }
  // Token k (0-based), empty when the line has fewer (or k is N or more).
  std::string_view operator[](size_t k) const { return k < N && k < count ? at[k] : std::string_view(); }
};

// (token 1, token 2, token 3); (0, 0, 0) with fewer than three tokens.
Vec3d ParseVec3d(std::string_view text, const CharSet& separators, DecimalForms forms = DecimalForms::kDigits);
Vec3d ParseVec3d(std::string_view text, std::string_view separators, DecimalForms forms = DecimalForms::kDigits);
// (token 1, token 2); (0, 0) with fewer than two tokens.
Vec2d ParseVec2d(std::string_view text, const CharSet& separators);
Vec2d ParseVec2d(std::string_view text, std::string_view separators);
// One value per complete group of three (two) tokens; a rest is ignored.
std::vector<Vec3d> ParseVec3dList(std::string_view text, std::string_view separators,
                                  DecimalForms forms = DecimalForms::kDigits);
std::vector<Vec2d> ParseVec2dList(std::string_view text, std::string_view separators);
std::vector<int32_t> ParseIntList(std::string_view text, std::string_view separators);
std::vector<double> ParseDoubleList(std::string_view text, std::string_view separators,
                                    DecimalForms forms = DecimalForms::kDigits);

// Nested matching quote pairs removed: '"abc"' gives abc.
Text StripQuotes(const Text& text);

// Every occurrence of find replaced, matched exactly first and, failing that,
// without regard to case. An empty find leaves the text as it is.
Text ReplaceAll(const Text& text, const Text& find, const Text& replacement);
