// Words of a VRML node's text (a head of its block tree, brace_tree.h): the
// whole words, the word before a place, the words after each "USE".
//
//   EachUse(head, [&](size_t at, std::string_view name) {
//     if (WordBefore(head, at) == "coord") ...     // "coord USE C"
//   });
//
// Words are cut at blanks and commas (VRML's white space); every function
// works on views and allocates nothing.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "meshpage/io/parse_helpers.h"

// The size characters at `at` are a whole word: between blanks or commas,
// or at an end of the text.
inline bool IsWholeWord(std::string_view text, size_t at, size_t size) {
  const size_t end = at + size;
  return (at == 0 || kCommaSet.Has(text[at - 1])) && (end == text.size() || kCommaSet.Has(text[end]));
}

// The word that ends where the blanks and commas before `at` begin: the
// field a USE at `at` gives its node to ("geometry" of "geometry USE Roof").
// Empty when none stands there.
std::string_view WordBefore(std::string_view text, size_t at);

// The text after the last whole word `word` of the text ("Roof" of
// "geometry USE Roof" after "USE"); none when the word does not stand in it.
std::optional<std::string_view> AfterLastWord(std::string_view text, std::string_view word);

// Calls each(at, next) for every whole word `word` of the text, at its
// place, with the word after it (empty when none follows).
template <class Each>
void EachWord(std::string_view text, std::string_view word, Each&& each) {
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (!IsWholeWord(text, at, word.size())) continue;
    std::string_view rest = text.substr(at + word.size()), next;
    NextToken(rest, kCommaSet, next);
    each(at, next);
  }
}

// Calls each(at, name) for every whole word "USE" of the text, at its place,
// with the word after it (empty when none follows).
template <class Each>
void EachUse(std::string_view text, Each&& each) {
  EachWord(text, "USE", each);
}
