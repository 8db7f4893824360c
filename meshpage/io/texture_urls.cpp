#include "meshpage/io/texture_urls.h"

#include <utility>

#include "lib/files/paths.h"
#include "lib/parse/chars.h"
#include "lib/text/strings.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/texture_images.h"

namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// What stands between entries: white space (a vertical tab too) and commas.
bool IsGap(char c) { return c == ',' || IsCSpace(c); }

// The entry's name as it is looked up and taken: a web address by its file name.
Text LookupName(const Text& entry) { return IsWebUrl(entry) ? GetFileName(entry) : entry; }

// The first entry found beside the model that is an image (by the name it
// is looked up with), else the first entry.
Text ChooseEntry(const Text& modelPath, const TextList& entries) {
  if (entries.size() < 2) return entries.empty() ? Text() : entries.front();
  for (const Text& entry : entries) {
    const Text name = LookupName(entry);
    const Text found = LookUpReferencedFile(modelPath, name);
    if (!found.empty() && IsTextureImage(found)) return name;
  }
  return entries.front();
}

}  // namespace

TextList SplitTextureUrl(std::string_view url) {
  size_t i = 0;
  while (i < url.size() && IsGap(url[i])) ++i;
  if (i == url.size()) return {};
  if (!IsQuote(url[i])) {
    size_t end = url.size();
    while (IsGap(url[end - 1])) --end;
    return {Text(url.substr(i, end - i))};
  }
  TextList entries;
  while (i < url.size()) {
    if (IsGap(url[i])) {
      ++i;
      continue;
    }
    std::string_view entry;
    if (IsQuote(url[i])) {
      const size_t close = url.find(url[i], i + 1);
      entry = close == std::string_view::npos ? TrimCSpace(url.substr(i + 1)) : url.substr(i + 1, close - i - 1);
      i = close == std::string_view::npos ? url.size() : close + 1;
    } else {
      const size_t start = i;
      while (i < url.size() && !IsGap(url[i])) ++i;
      entry = url.substr(start, i - start);
    }
    if (!TrimCSpace(entry).empty()) entries.emplace_back(entry);
  }
  return entries;
}

bool IsWebUrl(std::string_view entry) {
  const Text head = ToLower(Text(entry.substr(0, 8)));
  return head.starts_with("http://") || head.starts_with("https://");
}

TextureUrls::TextureUrls(Text modelPath) : modelPath_(std::move(modelPath)) {}

Text TextureUrls::Choose(std::string_view url) {
  if (modelPath_.empty()) {
    TextList entries = SplitTextureUrl(url);
    return entries.empty() ? Text() : std::move(entries.front());
  }
  auto [at, added] = chosen_.try_emplace(Text(url));
  if (added) at->second = ChooseEntry(modelPath_, SplitTextureUrl(url));
  return at->second;
}
