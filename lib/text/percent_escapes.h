// Percent escapes (%XX) of URIs and URI lists, read by a fixed character
// class (hex digits), never by the locale. The result is bytes: what they
// mean (UTF-8 in a URI) is the caller's to check and convert.
//
//   DecodePercent("my%20texture.png")   // "my texture.png"
//   std::string path;
//   ReadFileUri("file:///home/kim/a%20b.obj", path)   // FileUri::kLocal, "/home/kim/a b.obj"
#pragma once
#include <string>
#include <string_view>

// %XX escapes decoded; a '%' without two hex digits stays as it is.
std::string DecodePercent(std::string_view text);

// What a text is as a file address.
enum class FileUri {
  kLocal,         // a file of this machine: the path is set
  kNotAFileUri,   // another scheme, or no path after "file:"
  kOtherMachine,  // "file://host/..." with a host other than "localhost", or no path after the host
};
// A file address of this machine ("file:///home/kim/a%20b.obj",
// "file://localhost/...", "file:/..."; scheme and host in either case) as
// its path, escapes decoded (bytes; a NUL among them is the caller's to
// refuse). The path is set only for kLocal.
FileUri ReadFileUri(std::string_view uri, std::string& path);
