/*
 * Converts between library text and UTF-8 in both directions, refusing any result that would not
 * round-trip exactly: the narrow build goes through code page 932, the wide build through UTF-16.
 * FromOs also logs names it cannot hold.
 */
#include "lib/files/os_names.h"

#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"

namespace files_detail {

bool ToUtf8Exact(const Text& text, std::string& out) {
#if TW_NARROW
  return plat::Cp932ToUtf8Exact(text, out);
#else
  out = plat::Utf16ToUtf8(text);
  return plat::Utf8ToUtf16(out) == text;
#endif
}

bool FromUtf8Exact(const std::string& utf8, Text& out) {
#if TW_NARROW
  return plat::Utf8ToCp932Exact(utf8, out);
#else
  std::u16string w = plat::Utf8ToUtf16(utf8);
  // Unlike ToUtf8Exact, out stays untouched when this returns false.
  if (plat::Utf16ToUtf8(w) != utf8) return false;
  out = std::move(w);
  return true;
#endif
}

bool FromOs(const std::string& utf8, Text& out) {
  if (plat::FromOsName(utf8, out)) return true;
  DumpLine(TX("Can't convert name ") + FromUtf8(utf8));
  return false;
}

}  // namespace files_detail
