#include "lib/files/paths.h"

#include "lib/files/os_names.h"
#include "lib/text/strings.h"
#include "platform/fs.h"

using files_detail::FindLast;

namespace {

constexpr size_t npos = Text::npos;

// The position of the separator that ends the folder part: the last
// backslash, else the last slash; npos when there is neither.
size_t FolderEnd(const Text& path) {
  size_t k = FindLast(path, '\\');
  return k != npos ? k : FindLast(path, '/');
}

bool IsNoName(const Text& name) { return name.empty() || name == TX(" ") || FindLast(name, '?') != npos; }

}  // namespace

bool HasUncPrefix(const Text& path) { return path.size() >= 2 && path[0] == '\\' && path[1] == '\\'; }

Text AddSeparator(const Text& path, Char c) {
  if (path.empty() || IsSeparator(LastChar(path))) return path;
  return path + c;
}

Text RemoveSeparator(const Text& path) {
  if (path.empty() || !IsSeparator(LastChar(path))) return path;
  return path.substr(0, path.size() - 1);
}

bool EndsWithSeparator(const Text& path) { return !path.empty() && IsSeparator(LastChar(path)); }

// A path's first byte is never a trail byte, in either build.
bool StartsWithSeparator(const Text& path) { return !path.empty() && IsSeparator(path[0]); }

#if !TW_NARROW

Text RemoveLeadingSeparator(const Text& path) { return StartsWithSeparator(path) ? path.substr(1) : path; }
#endif

Text GetFolder(const Text& path) {
  size_t k = FolderEnd(path);
  if (k == npos) return Text(1, kPathSep);
  // The root stays a root: the folder of "/a" is "/".
  if (k == 0) return path.substr(0, 1);
  return path.substr(0, k);
}

Text GetFileName(const Text& path) {
  size_t k = FolderEnd(path);
  return k == npos ? path : path.substr(k + 1);
}

Text GetExt(const Text& path) {
  Text name = GetFileName(path);
  if (IsNoName(name)) return Text();
  size_t dot = FindLast(name, '.');
  return dot == npos ? Text() : name.substr(dot + 1);
}

Text GetExtLower(const Text& path) { return ToLower(GetExt(path)); }

Text GetFileTitle(const Text& path) {
  Text name = GetFileName(path);
  if (IsNoName(name)) return Text();
  size_t dot = FindLast(name, '.');
  return dot == npos ? name : name.substr(0, dot);
}

Text RemoveExt(const Text& path) {
  // A bare name stays bare: a separator in front would name the root folder.
  if (FolderEnd(path) == npos) return GetFileTitle(path);
  return AddSeparator(GetFolder(path), kPathSep) + GetFileTitle(path);
}

Text ChangeExt(const Text& path, const Text& ext) {
  Text base = RemoveExt(path);
  if (ext.empty() || ext[0] == '.') return base + ext;
  return base + Char('.') + ext;
}

Text NormalizeSeparators(const Text& path, Char separator) {
  Text s = Join(Split(path, Char('\\')), Char('\\'));
  s = Join(Split(s, Char('/')), Char('\\'));
  TextList pieces = Split(s, Char('\\'));
  // Only a network path keeps its empty second piece (the second backslash).
  bool unc = HasUncPrefix(path);
  TextList kept;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (i == 0 || (i == 1 && unc) || !pieces[i].empty()) kept.push_back(pieces[i]);
  Text out = Join(kept, separator);
  // A path that was only a root ("/", "\") stays that root.
  if (out.empty() && !path.empty() && IsSeparator(path[0])) out = Text(1, separator);
  return out;
}

#if !TW_NARROW
Text GetFileNameCs(const Text& path) { return FolderEnd(path) == npos ? Text(kNoFileName) : GetFileName(path); }

Text GetExtCs(const Text& path) {
  Text name = GetFileNameCs(path);
  if (name.empty() || name == TX(" ") || name == kNoFileName) return name;
  size_t dot = FindLast(name, '.');
  return dot == npos ? Text() : name.substr(dot + 1);
}

Text GetFileTitleCs(const Text& path) {
  Text name = GetFileNameCs(path);
  if (name.empty() || name == TX(" ") || name == kNoFileName) return TX("????????");
  size_t dot = FindLast(name, '.');
  return dot == npos ? name : name.substr(0, dot);
}
#endif

// ---- System paths ----

Text GetLongPath(const Text& path) { return path; }

Text GetModulePath() {
  Text out;
  files_detail::FromOs(plat::ModulePath(), out);
  return out;
}

Text GetCurrentFolder() {
  Text out;
  files_detail::FromOs(plat::CurrentFolder(), out);
  return out;
}

Text GetEnv(const Text& name) {
  std::string n, v;
  Text out;
  if (files_detail::ToUtf8Exact(name, n) && plat::GetEnv(n, v)) files_detail::FromUtf8Exact(v, out);
  return out;
}

Text FindOnPath(const Text& name) {
  std::string n;
  Text out;
  if (files_detail::ToUtf8Exact(name, n)) files_detail::FromOs(plat::FindOnPath(n), out);
  return out;
}

// ---- Scans shared inside the module ----

namespace files_detail {

size_t FindLast(const Text& s, Char c) {
  size_t found = npos;
  for (size_t i = 0; i < s.size(); i += CharLen(s, i))
    if (s[i] == c) found = i;
  return found;
}

}  // namespace files_detail
