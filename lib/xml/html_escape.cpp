/*
 * Escapes outside text for pages. HtmlEscape replaces five markup characters with references, one
 * unit at a time. UrlEncodeName walks a name by code point, keeps a fixed set of characters, and
 * percent-encodes the UTF-8 bytes of everything else through the platform codec. UrlEncodePath
 * applies UrlEncodeName to each segment between slashes.
 */
#include "lib/xml/html_escape.h"

#if !TW_NARROW

#include "platform/text_codec.h"

namespace {

bool IsUnreserved(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Characters above ASCII that a URL may carry unencoded.
bool IsPlainNonAscii(char32_t c) {
  // The lower bound also rules out the C1 controls 0x80 to 0x9F.
  if (c < 0xA0 || c > 0x10FFFD) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  // The last two code points of every plane are non-characters: 0xFFFE and 0x1FFFF fail here.
  return (c & 0xFFFE) != 0xFFFE;
}

void AppendPercentBytes(Text& out, std::u16string_view units) {
  static const char kHex[] = "0123456789ABCDEF";
  // The platform codec keeps U+0000 and writes U+FFFD for a broken surrogate.
  for (unsigned char b : plat::Utf16ToUtf8(units)) {
    out += Char('%');
    // Each byte becomes three characters: a space, byte 0x20, gives "%20".
    out += Char(kHex[b >> 4]);
    out += Char(kHex[b & 0x0F]);
  }
}

}  // namespace

Text HtmlEscape(const Text& text) {
  Text out;
  out.reserve(text.size());
  for (Char c : text) {
    switch (c) {
      case '&': out += TX("&amp;"); break;
      case '<': out += TX("&lt;"); break;
      case '>': out += TX("&gt;"); break;
      case '"': out += TX("&quot;"); break;
      case '\'': out += TX("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

Text UrlEncodeName(const Text& name) {
  Text out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    // One code point: a surrogate pair, or one unit.
    size_t n = 1;
    char32_t c = name[i];
    // A high surrogate joins only with a following low one; a lone half stays one unit and is
    // encoded as U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      n = 2;
    }
    const std::u16string_view units(name.data() + i, n);
    if (IsUnreserved(c) || IsPlainNonAscii(c)) {
      out += units;
    } else {
      AppendPercentBytes(out, units);
    }
    i += n;
  }
  return out;
}

Text UrlEncodePath(const Text& path) {
  Text out;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find(Char('/'), start);
    // Empty segments stay empty, so "a//b/" keeps all its slashes, while "a b/c" becomes
    // "a%20b/c".
    out += UrlEncodeName(path.substr(start, slash == Text::npos ? Text::npos : slash - start));
    if (slash == Text::npos) break;
    out += Char('/');
    start = slash + 1;
  }
  return out;
}

#endif
