// The text a file manager puts into a drop of files: file URIs with every
// byte outside letters, digits and "/-_.~" percent-encoded, one a line.
#pragma once
#include <string>
#include <vector>

namespace dialogtest {

inline std::string FileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

inline std::string UriList(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += FileUri(p) + "\r\n";
  return out;
}

}  // namespace dialogtest
