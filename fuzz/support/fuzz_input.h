// Cutting one fuzz input into the pieces a target needs, and the check that
// turns a broken promise into a finding.
//
//   auto [model, library] = fuzzsupport::SplitAt(fuzzsupport::AsText(data, size), "#MTL#");
//   fuzzsupport::Check(read == written, "a written value reads back");
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzzsupport {

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text before the first separator and the text after it; without a
// separator all of it is before.
inline std::pair<std::string_view, std::string_view> SplitAt(std::string_view text, std::string_view separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return {text, std::string_view()};
  return {text.substr(0, at), text.substr(at + separator.size())};
}

// Up to `count` fields of a header line cut at `separator`; missing fields are empty.
inline std::vector<std::string_view> Fields(std::string_view line, char separator, size_t count) {
  std::vector<std::string_view> out(count);
  for (size_t i = 0; i < count && !line.empty(); ++i) {
    const size_t at = i + 1 < count ? line.find(separator) : std::string_view::npos;
    out[i] = line.substr(0, at);
    line = at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
  }
  return out;
}

// An input made of a header line "op|field|field|..." and a file after it.
struct Command {
  char op = ' ';                        // the header's first character
  std::vector<std::string_view> field;  // `count` fields after the op's field
  std::string_view file;
};
inline Command ReadCommand(const uint8_t* data, size_t size, size_t count) {
  const auto [header, file] = SplitAt(AsText(data, size), "\n");
  std::vector<std::string_view> all = Fields(header, '|', count + 1);
  Command c;
  if (!all[0].empty()) c.op = all[0][0];
  c.field.assign(all.begin() + 1, all.end());
  c.file = file;
  return c;
}

// A property the code promises; a broken one aborts, which libFuzzer reports
// as a finding with this text.
inline void Check(bool ok, const char* promise) {
  if (ok) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace fuzzsupport
