/*
 * Turns %XX escapes into bytes and file URIs into local paths: ReadFileUri checks the scheme and
 * host case-insensitively with StartsWithNoCase, then passes the path, from its leading slash, to
 * DecodePercent.
 */
#include "lib/text/percent_escapes.h"

#include "lib/parse/chars.h"

namespace {

// ASCII letters folded; the prefix is lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string DecodePercent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text and be hex, so "%4" or "%zz" is copied unchanged, while
    // "%41" becomes 'A' (4*16+1 = 65).
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

FileUri ReadFileUri(std::string_view uri, std::string& path) {
  if (!StartsWithNoCase(uri, "file:")) return FileUri::kNotAFileUri;
  std::string_view rest = uri.substr(5);
  if (rest.substr(0, 2) == "//") {
    // file://host/path: only this machine's files.
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    // The size check of 9 plus the prefix test makes this an exact, case-folded match with
    // "localhost".
    const bool local = host.empty() || (host.size() == 9 && StartsWithNoCase(host, "localhost"));
    if (slash == std::string_view::npos || !local) return FileUri::kOtherMachine;
    rest.remove_prefix(slash);
  }
  // "file:abc" has no slash after the scheme and is refused.
  if (rest.empty() || rest[0] != '/') return FileUri::kNotAFileUri;
  path = DecodePercent(rest);
  return FileUri::kLocal;
}
