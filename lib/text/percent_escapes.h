// Percent escapes (%XX) of URIs and URI lists, read by a fixed character
// class (hex digits), never by the locale. The result is bytes: what they
// mean (UTF-8 in a URI) is the caller's to check and convert.
//
//   DecodePercent("my%20texture.png")   // "my texture.png"
#pragma once
#include <string>
#include <string_view>

// %XX escapes decoded; a '%' without two hex digits stays as it is.
std::string DecodePercent(std::string_view text);
