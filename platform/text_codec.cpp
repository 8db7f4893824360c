/*
 * Converts between UTF-8 and UTF-16 with hand-written decoding and encoding, and between UTF-16
 * and code page 932 one character at a time through two shared iconv descriptors. Malformed UTF-8
 * and unpaired surrogates become U+FFFD. A character goes to code page 932 only when its bytes
 * decode back to the same UTF-16 unit, else it becomes the default character. The exact forms
 * chain these conversions and give false when a replacement shows up or a round trip differs.
 */
#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace plat {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Picks one to four bytes by range; U+00E9 becomes 0xC3 0xA9. Callers never pass more than
// 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// U+1F600 gives 0xF600 after the subtraction, then 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// One iconv descriptor per direction, opened once. The tool set is
// single-threaded; the mutex only guards against test runners that are not.
struct Iconv {
  iconv_t cd;
  std::mutex mu;
  // A descriptor that iconv_open could not open stays -1; Convert then fails on every call, so
  // each non-ASCII character becomes a replacement.
  Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
};

Iconv& ToCp932() {
  static Iconv& c = *new Iconv("CP932", "UTF-16LE");  // used until the last exit handler
  return c;
}
Iconv& FromCp932() {
  static Iconv& c = *new Iconv("UTF-16LE", "CP932");
  return c;
}

// Converts one unit (a character of code page 932 as UTF-16, or the reverse)
// with iconv; false when iconv cannot.
bool Convert(Iconv& ic, const char* in, size_t inLen, std::string& out) {
  if (ic.cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::lock_guard<std::mutex> lock(ic.mu);
  // Resets the shift state so that nothing from an earlier call affects this one.
  iconv(ic.cd, nullptr, nullptr, nullptr, nullptr);
  char buf[16];
  char* inp = const_cast<char*>(in);
  size_t inleft = inLen;
  char* outp = buf;
  size_t outleft = sizeof buf;
  // Output larger than buf makes iconv fail, and any unconverted input counts as failure too.
  if (iconv(ic.cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0) return false;
  out.assign(buf, outp);
  return true;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF are no lead here, so each becomes one U+FFFD on its own.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    int k = 1;
    for (; k < len && i + k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) break;
      cp = (cp << 6) | (t & 0x3F);
    }
    // E2 82 41 stops at 0x41 with k = 2: one U+FFFD, then 'A'. ED A0 80 decodes fully to a
    // surrogate and becomes one U+FFFD for all three bytes.
    if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A malformed sequence: replace what was consumed, resync on the next byte.
      out += kReplacement;
      i += k;
      continue;
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::u16string Cp932ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::string tmp;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // The trail byte is not checked here; iconv decides, and a bad pair consumes both bytes for
    // one U+FFFD.
    size_t len = (IsCp932Lead(c) && i + 1 < s.size()) ? 2 : 1;
    if (Convert(FromCp932(), s.data() + i, len, tmp) && tmp.size() >= 2) {
      // Rebuilds little-endian code units from iconv's UTF-16LE bytes.
      for (size_t k = 0; k + 1 < tmp.size(); k += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(tmp[k]) | (static_cast<unsigned char>(tmp[k + 1]) << 8));
    } else {
      out += kReplacement;
    }
    i += len;
  }
  return out;
}

std::string Utf16ToCp932(std::u16string_view s, char defaultChar) {
  std::string out;
  out.reserve(s.size());
  std::string tmp, back;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Nothing outside the basic plane maps; a pair becomes one default character.
      if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
      out += defaultChar;
      continue;
    }
    // A form that reads back as another character (the yen sign as the
    // backslash, the overline as the tilde, ...) is no form of this one.
    char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    // Converts to code page 932 and back, keeping the bytes only when the round trip returns the
    // same unit.
    if (Convert(ToCp932(), in, 2, tmp) && Convert(FromCp932(), tmp.data(), tmp.size(), back) && back.size() == 2 &&
        back[0] == in[0] && back[1] == in[1])
      out += tmp;
    else
      out += defaultChar;
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is malformed.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // C0 80 decodes to 0 in two bytes, an overlong form, and gives false.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

bool Utf8ToCp932Exact(std::string_view utf8, std::string& out) {
  std::u16string w = Utf8ToUtf16(utf8);
  // A U+FFFD already present in the input also gives false.
  if (w.find(kReplacement) != std::u16string::npos) return false;
  // '\0' as the default marks what cannot be held, so a NUL in the input also gives false; out may
  // keep this partial result.
  out = Utf16ToCp932(w, '\0');
  if (out.find('\0') != std::string::npos) return false;
  // Catches forms that do not read back as the same text.
  return Cp932ToUtf16(out) == w;
}

bool Cp932ToUtf8Exact(std::string_view cp932, std::string& out) {
  std::u16string w = Cp932ToUtf16(cp932);
  if (w.find(kReplacement) != std::u16string::npos) return false;
  // out is left untouched when false is returned above.
  out = Utf16ToUtf8(w);
  return true;
}

}  // namespace plat
