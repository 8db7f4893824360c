// A text written again with its line ends mixed: every line end the line
// cutter finds (LineCursor) becomes CR LF, LF or a lone CR, chosen in turn by
// the bytes given. Only line ends change: what the cutter keeps inside a line
// (the line ends within a quoted run, a quoted line that never closes) stays
// as it is, so the lines cut from the result are the lines of the text, and a
// reader must read both to the same model.
//
//   const std::string mixed = fuzzsupport::MixLineEnds(text, fuzzsupport::AsText(data, size));
//   fuzzsupport::Check(fuzzsupport::SameModel(read(mixed), model), "mixed line ends read the same");
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "meshpage/io/text_file.h"

namespace fuzzsupport {

inline std::string MixLineEnds(std::string_view text, std::string_view choices) {
  static constexpr std::string_view kEnds[] = {"\r\n", "\n", "\r"};
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  LineCursor cursor(text);
  std::string_view line;
  size_t k = 0;
  bool loneCr = false;
  while (cursor.Next(line)) {
    out.append(line);
    const size_t end = static_cast<size_t>(line.data() - text.data()) + line.size();
    if (cursor.Offset() <= end) break;  // the last line, without a line end
    size_t pick = choices.empty() ? 0 : static_cast<unsigned char>(choices[k++ % choices.size()]) % 3;
    // A lone CR and then an empty line ended by a lone LF would be one CR LF.
    if (loneCr && line.empty() && pick == 1) pick = 0;
    out.append(kEnds[pick]);
    loneCr = pick == 2;
  }
  return out;
}

}  // namespace fuzzsupport
