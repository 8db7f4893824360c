// Inside the files module: library text to OS paths and back, and the
// character steps that keep double-byte characters whole.
#pragma once
#include <string>

#include "lib/text/text.h"
#include "platform/text_codec.h"

namespace files_detail {

// UTF-8 without any change of separators; false when it does not convert exactly.
bool ToUtf8Exact(const Text& text, std::string& out);
// UTF-8 text (not a name) as library text; false when it cannot be held exactly.
bool FromUtf8Exact(const std::string& utf8, Text& out);
// A name from the OS as library text; a name that cannot be held exactly is
// logged ("Can't convert name " + what it looks like) and false.
bool FromOs(const std::string& utf8, Text& out);

// Position of the last c, stepping over double-byte characters; npos when absent.
size_t FindLast(const Text& s, Char c);

// Number of units of the character at i: 2 for a double-byte character in
// the narrow build (a lead byte at the very end stands alone), else 1.
inline size_t CharLen(const Text& s, size_t i) {
#if TW_NARROW
  return plat::IsCp932Lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
#else
  (void)s;
  (void)i;
  return 1;
#endif
}

}  // namespace files_detail
