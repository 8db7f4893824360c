/*
 * Finds words in VRML node text by scanning backward over blank and comma separators.
 */
#include "meshpage/readers_text/vrml_words.h"

#include <algorithm>

std::string_view WordBefore(std::string_view text, size_t at) {
  size_t wordEnd = std::min(at, text.size());
  while (wordEnd > 0 && kCommaSet.Has(text[wordEnd - 1])) --wordEnd;
  size_t word = wordEnd;
  while (word > 0 && !kCommaSet.Has(text[word - 1])) --word;
  return text.substr(word, wordEnd - word);
}

std::optional<std::string_view> AfterLastWord(std::string_view text, std::string_view word) {
  if (word.empty()) return std::nullopt;
  // When at is 0, at - 1 wraps to npos and ends the loop; a match inside a longer word is passed
  // over.
  for (size_t at = text.rfind(word); at != std::string_view::npos; at = at > 0 ? text.rfind(word, at - 1) : at - 1)
    if (IsWholeWord(text, at, word.size())) return text.substr(at + word.size());
  return std::nullopt;
}
