// The checks that no face keeps a vertex read from a field that is not a
// number: such a field ("nan", "-inf", "blah") reads as NaN, and the
// conversion leaves out what uses it.
//
//   fuzzsupport::CheckCoordinatesAreNumbers(text, model, "STL vertices are the text's numbers or NaN");
//
// For readers that keep a file's coordinates as they are written (no turn,
// no unit): every finite coordinate of a vertex that a face or line names
// must be the number some token of the text begins with (as a double, or
// rounded to a float for readers that keep floats), or 0 (a field the file
// leaves out). The tokens are cut at every character that no number holds,
// so each of the reader's own tokens begins with one of them: the check never
// asks for more than the reader could read, and a word read as another
// number is caught. Linear in the text.
//
// Where a vertex's line is found by its first token (STL "vertex", OBJ "v"),
// WordsAsSeven writes each of its three fields that holds no number as "7":
// read again, the text gives the same model, but for coordinates that are NaN
// in the first reading (SameButSeven). A reader that read such a field as 0,
// or as anything but NaN, breaks it.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fuzz/support/fuzz_input.h"
#include "lib/parse/numbers.h"
#include "lib/text/encoding.h"
#include "meshpage/model/gons.h"

namespace fuzzsupport {

// The bits of every number a token of the text begins with, as a double and as a float.
inline std::unordered_set<uint64_t> NumbersOfTokens(std::string_view text) {
  const auto inNumber = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
           c == '.';
  };
  std::unordered_set<uint64_t> numbers;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && !inNumber(text[i])) ++i;
    const size_t from = i;
    while (i < text.size() && inNumber(text[i])) ++i;
    if (i == from) break;
    const double d = ReadCoordinate(text.substr(from, i - from));
    if (std::isnan(d)) continue;
    numbers.insert(std::bit_cast<uint64_t>(d));
    numbers.insert(std::bit_cast<uint64_t>(static_cast<double>(static_cast<float>(d))));
  }
  return numbers;
}

// promise: the reader's, as the finding says it.
inline void CheckCoordinatesAreNumbers(std::string_view text, const GonsA& model, const char* promise) {
  // The reader reads the text as decoded (a UTF-16 file, a byte-order mark).
  std::unordered_set<uint64_t> numbers = NumbersOfTokens(text);
  numbers.merge(NumbersOfTokens(DecodeText(Bytes(text.begin(), text.end()))));
  const auto check = [&](const Gons& part, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= part.vertices.size()) return;
    const Vec3d& v = part.vertices[static_cast<size_t>(index)];
    for (const double c : {v.x, v.y, v.z})
      Check(!std::isfinite(c) || c == 0.0 || numbers.count(std::bit_cast<uint64_t>(c)), promise);
  };
  for (const Gons& part : model) {
    for (const Face& face : part.faces)
      for (const CornerIdx& c : face) check(part, c.vertex);
    for (const Polyline& line : part.lines)
      for (const int32_t i : line) check(part, i);
  }
}

// The text with the fields 1 to 3 of each line whose field 0 is key (fields
// cut at blanks) written as "7" where they hold no number. Lines that hold a
// quote, a comment or a backslash, or follow one that ends in a backslash,
// are left as they are: the readers may cut them otherwise. A text with a
// byte other than printable ASCII, tab, CR and LF is left whole: a reader
// that decodes it may see other characters.
inline std::string WordsAsSeven(std::string_view text, std::string_view key) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  for (const char c : text)
    if (!((c >= ' ' && c <= '~') || c == '\t' || c == '\r' || c == '\n')) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool continued = false;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(from, end - from);
    from = end;
    const size_t last = line.find_last_not_of("\r\n");
    // A carriage return inside the line may end a line for the reader.
    const bool lone = line.find('\r') < (last == std::string_view::npos ? 0 : last);
    const bool leave = continued || lone || line.find_first_of("\"'#\\") != std::string_view::npos;
    continued = last != std::string_view::npos && line[last] == '\\';
    size_t field = 0;
    bool keyLine = false;
    for (size_t i = 0; i < line.size();) {
      if (blank(line[i]) || line[i] == '\n') {
        out += line[i++];
        continue;
      }
      size_t stop = i;
      while (stop < line.size() && !blank(line[stop]) && line[stop] != '\n') ++stop;
      const std::string_view token = line.substr(i, stop - i);
      if (field == 0) keyLine = !leave && token == key;
      const bool word = keyLine && field >= 1 && field <= 3 && std::isnan(ReadCoordinate(token));
      out += word ? std::string_view("7") : token;
      ++field;
      i = stop;
    }
  }
  return out;
}

// Each coordinate NaN, or the same as the text with WordsAsSeven gives (a
// reader that turns the model spreads a NaN over the vertex, and turns the
// 7 too; a field read as a number would give another one than the 7).
inline bool SameButSeven(const Vec3d& read, const Vec3d& seven) {
  const double a[3] = {read.x, read.y, read.z}, b[3] = {seven.x, seven.y, seven.z};
  for (int k = 0; k < 3; ++k)
    if (!std::isnan(a[k]) && std::bit_cast<uint64_t>(a[k]) != std::bit_cast<uint64_t>(b[k])) return false;
  return true;
}

}  // namespace fuzzsupport
