// File bytes in UTF-16LE, the way the settings and dump files store text,
// built from and read back to UTF-8.
//
//   scratch.Write("a.ini", testsupport::Utf16LeBytes("[s]\r\nk=1\r\n"));
#pragma once
#include <string>

#include "platform/text_codec.h"

namespace testsupport {

// UTF-16LE bytes of a UTF-8 text, after the mark FF FE when mark is true.
inline std::string Utf16LeBytes(const std::string& utf8, bool mark = true) {
  std::string out = mark ? "\xFF\xFE" : "";
  for (char16_t c : plat::Utf8ToUtf16(utf8)) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// UTF-16LE bytes (a leading FF FE is skipped) as UTF-8; an odd last byte is dropped.
inline std::string Utf8FromUtf16LeBytes(const std::string& bytes) {
  const size_t start = bytes.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
  std::u16string units;
  for (size_t i = start; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return plat::Utf16ToUtf8(units);
}

}  // namespace testsupport
