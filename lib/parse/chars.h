// Character classes of the C runtime in its "C" locale, and views trimmed of
// its white space, for code units of either text build (code page 932 bytes,
// UTF-16 units): the model readers, the settings values and the file formats
// mean one thing by "white space" and "hex digit".
//
//   const std::string_view head = TrimCSpace(line);   // isspace run off both ends
//   const int d = HexDigitValue(c);                     // 0..15, or -1
//
// Only ASCII counts: a byte from 0x80 up, or a UTF-16 unit beyond 0x7F, is in
// no class. Text-neutral, so one build serves both programs.
#pragma once
#include <string_view>

// ' ', '\t', '\n', '\v', '\f' and '\r', as isspace.
template <class C>
constexpr bool IsCSpace(C c) {
  return c == C(' ') || (c >= C('\t') && c <= C('\r'));
}

// The Unicode space characters beyond ASCII, as the C runtime's wide
// character test knows them (U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000): what the UTF-16 build and the INI files
// also trim.
constexpr bool IsUnicodeSpace(char32_t c) {
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

template <class C>
constexpr bool IsDecimalDigit(C c) {
  return c >= C('0') && c <= C('9');
}

// 0-9, a-f and A-F as 0 to 15; -1 for any other character.
template <class C>
constexpr int HexDigitValue(C c) {
  if (c >= C('0') && c <= C('9')) return static_cast<int>(c - C('0'));
  if (c >= C('a') && c <= C('f')) return static_cast<int>(c - C('a')) + 10;
  if (c >= C('A') && c <= C('F')) return static_cast<int>(c - C('A')) + 10;
  return -1;
}

namespace parse_detail {

template <class C>
constexpr std::basic_string_view<C> TrimLeft(std::basic_string_view<C> s) {
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  return s.substr(i);
}

template <class C>
constexpr std::basic_string_view<C> Trim(std::basic_string_view<C> s) {
  s = TrimLeft(s);
  size_t n = s.size();
  while (n > 0 && IsCSpace(s[n - 1])) --n;
  return s.substr(0, n);
}

}  // namespace parse_detail

// The view without leading C white space.
constexpr std::string_view TrimCSpaceLeft(std::string_view s) { return parse_detail::TrimLeft(s); }
constexpr std::u16string_view TrimCSpaceLeft(std::u16string_view s) { return parse_detail::TrimLeft(s); }
// The view without leading and trailing C white space.
constexpr std::string_view TrimCSpace(std::string_view s) { return parse_detail::Trim(s); }
constexpr std::u16string_view TrimCSpace(std::u16string_view s) { return parse_detail::Trim(s); }
