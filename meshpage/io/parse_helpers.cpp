/*
 * Splits text into tokens on a set of separator characters and reads them as numbers, 2D or 3D
 * vectors, or lists of these. It also strips matching quotes and replaces substrings. NextToken is
 * the core: it consumes its rest argument in place, so callers loop on it until it returns false.
 * The vector parsers call it directly, and the list parsers reach it through ForEachToken. A
 * quoted token keeps its quotes, which StripQuotes can remove, treating CP932 double-byte
 * characters as whole units.
 */
#include "meshpage/io/parse_helpers.h"

#include <algorithm>
#include <vector>

#include "lib/text/strings.h"
#include "platform/text_codec.h"

namespace {

template <class List, class Read>
void ForEachToken(std::string_view text, const CharSet& separators, List& out, Read read) {
  std::string_view token;
  while (NextToken(text, separators, token)) out.push_back(read(token));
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
  // A quote counts only as the token's first character. For `  "a b"c,d` with separators space and
  // comma, the token is `"a b"c` and rest becomes "d".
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
  // Only the one separator after the token is dropped here; any further ones are skipped at the
  // start of the next call.
  rest = end < n ? rest.substr(end + 1) : std::string_view();
  return true;
}

Vec3d ParseVec3d(std::string_view text, const CharSet& separators, DecimalForms forms) {
  std::string_view t[3];
  for (auto& token : t)
    if (!NextToken(text, separators, token)) return Vec3d(0.0, 0.0, 0.0);
  return Vec3d(ReadDecimal(t[0], forms), ReadDecimal(t[1], forms), ReadDecimal(t[2], forms));
}

Vec3d ParseVec3d(std::string_view text, std::string_view separators, DecimalForms forms) {
  return ParseVec3d(text, CharSet(separators), forms);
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

std::vector<double> ParseDoubleList(std::string_view text, std::string_view separators, DecimalForms forms) {
  std::vector<double> out;
  ForEachToken(text, CharSet(separators), out, [forms](std::string_view t) { return ReadDecimal(t, forms); });
  return out;
}

std::vector<Vec3d> ParseVec3dList(std::string_view text, std::string_view separators, DecimalForms forms) {
  const std::vector<double> d = ParseDoubleList(text, separators, forms);
  std::vector<Vec3d> out;
  out.reserve(d.size() / 3);
  // Values left over after the last full triple are dropped: seven values give two vectors.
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
  ForEachToken(text, CharSet(separators), out, [](std::string_view t) { return ReadInt32(t); });
  return out;
}

Text StripQuotes(const Text& text) {
  // Each pass takes a one-byte quote off both ends, which leaves every other
  // character where it started: the starts are found once, and a text made of
  // quotes costs one walk instead of one copy per pass.
  const size_t n = text.size();
  std::vector<bool> starts(n, false);
  // starts marks the first byte of each character. A lead byte in the last position counts as a
  // one-byte character.
  for (size_t i = 0; i < n; i += plat::IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < n ? 2 : 1)
    starts[i] = true;
  size_t from = 0, to = n;
  // For `"'x'"` the outer pair goes, then the inner pair, and then "x" is shorter than two
  // characters, so the loop stops.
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
    // An exact match is taken wherever it lies. Only when there is none is a lowercased copy of
    // the whole text searched.
    if (p == Text::npos) p = ToLower(s).find(lowerFind, start);
    if (p == Text::npos) break;
    s = s.substr(0, p) + replacement + s.substr(p + find.size());
    // With a shorter replacement the search resumes at the replacement's start, so "aaaa" with
    // "aa" replaced by "a" ends as "a".
    start = find.size() > replacement.size() ? p : p + replacement.size() - find.size() + 1;
  } while (start < s.size());
  return s;
}
