// Conversions between UTF-8, UTF-16 and code page 932.
//
// UTF-8 <-> UTF-16 is our own code; code page 932 goes through glibc iconv
// ("CP932", which keeps 0x5C as the backslash). Like the Windows converters
// called without flags, nothing here fails: malformed input becomes U+FFFD,
// and characters code page 932 cannot hold become the default character. A
// character whose code page 932 form reads back as another (U+00A5 would
// become 0x5C, the backslash) counts as one it cannot hold.
#pragma once
#include <string>
#include <string_view>

namespace plat {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::u16string Cp932ToUtf16(std::string_view cp932);
std::string Utf16ToCp932(std::u16string_view utf16, char defaultChar = '_');

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view utf8);

// Strict forms for names that must not change (paths from the OS): false
// when a character cannot be represented.
bool Utf8ToCp932Exact(std::string_view utf8, std::string& out);
bool Cp932ToUtf8Exact(std::string_view cp932, std::string& out);

// True when b is a code page 932 lead byte (0x81-0x9F, 0xE0-0xFC).
inline bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// True when b can follow a lead byte (0x40-0x7E, 0x80-0xFC); "/" never can.
inline bool IsCp932Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace plat
