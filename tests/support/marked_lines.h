// A test text whose lines marked "!" hold what a reader leaves out: read
// with them (marks removed) and without them, the models must be the same.
//
//   const GonsA model = Read(testsupport::Marked(text, true));
//   const GonsA plain = Read(testsupport::Marked(text, false));
#pragma once
#include <algorithm>
#include <string>

namespace testsupport {

// The text with each line marked "!" as it stands (marks removed), or
// without those lines.
inline std::string Marked(const std::string& text, bool keep) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    if (text[at] != '!') out += text.substr(at, end - at);
    else if (keep) out += text.substr(at + 1, end - at - 1);
    at = end;
  }
  return out;
}

}  // namespace testsupport
