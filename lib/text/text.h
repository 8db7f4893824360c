// The library's text type, which differs between its two builds.
//
// TW_NARROW=1 (meshpage): text is code page 932 bytes in std::string.
// TW_NARROW=0 (pagelift): text is UTF-16 code units in std::u16string.
// TX("...") writes a literal in the build's text type; in the narrow build the
// compiler stores it as code page 932.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#ifndef TW_NARROW
#error "TW_NARROW must be defined (1: code page 932 build, 0: UTF-16 build)"
#endif

#if TW_NARROW
using Char = char;
using Text = std::string;
using TextView = std::string_view;
#define TX(s) s
#else
using Char = char16_t;
using Text = std::u16string;
using TextView = std::u16string_view;
#define TX(s) u##s
#endif

using TextList = std::vector<Text>;
using Bytes = std::vector<uint8_t>;
