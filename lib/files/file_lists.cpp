/*
 * Turns folder listings into lists of full paths and filters such lists. ListFiles reads one
 * folder through the platform layer and marks each folder entry with a trailing kPathSep.
 * SelectFiles and CollectSubfolders tell files from folders only by that trailing separator, so
 * they expect lists built that way. MatchPattern compares lower-cased file names piece by piece
 * between the stars. The affix and image splits put each entry into exactly one of two lists, and
 * FirstOfPair or SecondOfPair pick one of them.
 */
#include "lib/files/file_lists.h"

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/os_names.h"
#include "lib/files/paths.h"
#include "lib/messages/message_base.h"
#include "lib/text/strings.h"
#include "platform/fs.h"

using files_detail::CharLen;

namespace {

constexpr size_t npos = Text::npos;

// Position of part in s at or after from, at a character start only.
size_t FindPart(const Text& s, const Text& part, size_t from) {
  // Steps by whole characters, so a match never starts inside a multi-unit character; the loop
  // ends once fewer units than part remain.
  for (size_t i = from; i + part.size() <= s.size(); i += CharLen(s, i))
    if (s.compare(i, part.size(), part) == 0) return i;
  return npos;
}

// Walks from the start by character lengths; a pos that falls inside a character is overshot, so
// the result is false.
bool IsCharStart(const Text& s, size_t pos) {
  size_t i = 0;
  while (i < pos) i += CharLen(s, i);
  return i == pos;
}

bool EndsWith(const Text& s, const Text& part) {
  // The boundary test rejects a suffix match that begins in the middle of a character.
  return s.size() >= part.size() && s.compare(s.size() - part.size(), part.size(), part) == 0 &&
         IsCharStart(s, s.size() - part.size());
}

}  // namespace

TextList ListFiles(const Text& path, bool skipDots) {
  // A one-character path such as "/" is kept, because removing its separator would leave nothing.
  Text folder = path.size() == 1 ? path : RemoveSeparator(path);
  // A file or missing path is replaced by its folder, so "/a/b.txt" lists "/a".
  if (!F_Stat(folder).IsDir()) folder = GetFolder(folder);
  Text base = AddSeparator(folder, kPathSep);
  TextList out;
  std::vector<plat::DirEntry> entries;
  // A failed listing returns an empty list, without the dot entries as well.
  if (plat::ListFolder(plat::OsPath(folder), entries) != 0) return out;
  if (!skipDots) {
    out.push_back(base + TX(".") + kPathSep);
    out.push_back(base + TX("..") + kPathSep);
  }
  for (const plat::DirEntry& e : entries) {
    Text name;
    if (!files_detail::FromOs(e.name, name)) continue;
    out.push_back(e.isFolder ? base + name + kPathSep : base + name);
  }
  return out;
}

TextList FindFiles(const Text& path, const Text& pattern) { return SelectFiles(ListFiles(path, true), pattern); }

TextList ListSubfolders(const Text& path) { return CollectSubfolders(ListFiles(path, true)); }

#if !TW_NARROW
TextList ListSubfoldersAll(const Text& folder) {
  TextList all = ListSubfolders(folder);
  // Index loop because the list grows while it is walked; appended subfolders are visited in turn,
  // and insert would invalidate iterators.
  for (size_t i = 0; i < all.size(); ++i) {
    if (!FileExists(RemoveSeparator(all[i]), false)) continue;
    TextList more = ListSubfolders(all[i]);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}
#endif

TextList SelectFiles(const TextList& list, const Text& pattern) {
#if TW_NARROW
  std::unique_ptr<MessageBase> meter = MakeMeter(TX("Extract files ..."), static_cast<uint32_t>(list.size()));
#endif
  TextList out;
  for (const Text& entry : list) {
    if (!EndsWithSeparator(entry) && MatchPattern(entry, pattern)) out.push_back(entry);
#if TW_NARROW
    meter->Step();
#endif
  }
  return out;
}

TextList CollectSubfolders(const TextList& list) {
  TextList out;
  for (const Text& entry : list)
    if (EndsWithSeparator(entry)) out.push_back(entry);
  return out;
}

bool MatchPattern(const Text& path, const Text& pattern) {
  Text name = ToLower(GetFileName(path));
  Text pat = ToLower(pattern);
  if (pat.empty() || pat == TX("*")) return true;
  // "*.*" needs a dot somewhere in the name, e.g. "readme" fails and "a.txt" passes.
  if (pat == TX("*.*")) return files_detail::FindLast(name, '.') != npos;
  const TextList pieces = SplitTokens(pat, TX("*"));
  size_t pos = 0;
  // Each piece is searched from where the previous one ended; pattern "a*b" on "axb" finds "a" at
  // 0 and "b" at 2.
  for (const Text& p : pieces) {
    size_t k = FindPart(name, p, pos);
    if (k == npos) return false;
    pos = k + p.size();
  }
  if (pieces.empty()) return true;
  if (pat[0] != '*' && !name.starts_with(pieces.front())) return false;
  // The end is checked separately from the search: "*b" on "bab" finds "b" at 0, yet passes
  // because the name also ends in "b".
  if (LastChar(pat) != '*' && !EndsWith(name, pieces.back())) return false;
  return true;
}

#if !TW_NARROW
TextListPair SplitByAffixes(const TextList& list, const Text& prefix, const Text& suffix) {
  Text pre = ToLower(prefix);
  Text suf = ToLower(suffix);
  TextListPair pair(2);
  for (const Text& entry : list) {
    Text name = ToLower(GetFileName(entry));
    // The length test is strict, so a name equal to the prefix goes to the second list.
    bool p = pre.empty() || (pre.size() < name.size() && name.starts_with(pre));
    bool s = suf.empty() || (suf.size() < name.size() && EndsWith(name, suf));
    pair[p && s ? 0 : 1].push_back(entry);
  }
  return pair;
}

TextList FilterByAffixes(const TextList& list, const Text& prefix, const Text& suffix) {
  return FirstOfPair(SplitByAffixes(list, prefix, suffix));
}

TextList FilterOutByAffixes(const TextList& list, const Text& prefix, const Text& suffix) {
  return SecondOfPair(SplitByAffixes(list, prefix, suffix));
}

TextListPair SplitImageFiles(const TextList& list, const Text& prefix) {
  TextListPair pair(2);
  for (const Text& entry : list) {
    Text ext = GetExtLower(entry);
    bool image = ext == TX("png") || ext == TX("jpg") || ext == TX("bmp") || ext == TX("svg");
    // The extension is compared lower-cased, but the prefix test keeps the case of both the name
    // and the prefix.
    pair[image && GetFileName(entry).starts_with(prefix) ? 0 : 1].push_back(entry);
  }
  return pair;
}

// A pair with fewer than two lists yields an empty list.
TextList FirstOfPair(const TextListPair& pair) { return pair.size() > 1 ? pair[0] : TextList(); }

TextList SecondOfPair(const TextListPair& pair) { return pair.size() > 1 ? pair[1] : TextList(); }
#endif
