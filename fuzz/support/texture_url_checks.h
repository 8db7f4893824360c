// Fuzz checks on texture url lists (meshpage/io/texture_urls.h) for the
// scene readers' targets: no entry of any text is blank, entries written
// again in double quotes split into the same entries, and a chooser without
// a model path takes the first. Each check aborts when it fails.
#pragma once
#include <cstdlib>
#include <string_view>

#include "lib/parse/chars.h"
#include "meshpage/io/texture_urls.h"

namespace fuzzsupport {

inline void CheckTextureUrl(std::string_view url) {
  const TextList entries = SplitTextureUrl(url);
  Text again;
  bool quotable = true;
  for (const Text& entry : entries) {
    if (TrimCSpace(entry).empty()) std::abort();
    quotable = quotable && entry.find('"') == Text::npos;
    again += "\"" + entry + "\" ";
  }
  if (quotable && SplitTextureUrl(again) != entries) std::abort();
  if (TextureUrls().Choose(url) != (entries.empty() ? Text() : entries.front())) std::abort();
}

}  // namespace fuzzsupport
