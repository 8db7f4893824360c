#include "pagelift/app/thumb_links.h"

#if !TW_NARROW

#include <optional>

#include "lib/filelists/filelists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/settings/ini.h"
#include "lib/text/strings.h"
#include "lib/web/web_roots.h"

namespace {

ThumbnailMaker& Maker() {
  static ThumbnailMaker maker = nullptr;
  return maker;
}

// The path with "/" for every backslash (an absolute path stays absolute).
Text ForwardSlashes(Text path) {
  for (Char& c : path) {
    if (c == Char('\\')) c = Char('/');
  }
  return path;
}

// The folders of folder below root ("" for the root itself), or nothing when
// folder does not lie at or below root.
std::optional<Text> FoldersBelow(const Text& root, const Text& folder) {
  if (root.empty()) return std::nullopt;
  const Text base = NormalizeSeparators(root);
  const Text norm = NormalizeSeparators(folder);
  if (norm == base) return Text();
  const Text prefix = AddSeparator(base);
  if (norm.size() <= prefix.size() || norm.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return norm.substr(prefix.size());
}

}  // namespace

Text GetThumbPath(const Text& file) {
  const Text root = GetSiteRoot(file);
  const Text ext = GetCommonStr(TX("FilePath"), TX("htm_out_thumb_ext"), TX("jpg"));
  // file + ".jpg" with its extension set to ext, spelled out: the path
  // helpers read a name holding "?" as having no title.
  Text name = GetFileName(file);
  if (!ext.empty()) name += ext[0] == Char('.') ? ext : Char('.') + ext;
  name = ReplaceUnsafeChars(name);
  const std::optional<Text> below = FoldersBelow(root, GetFolder(file));
  Text thumb;
  if (below) {
    thumb = AddSeparator(AddSeparator(root) + TX("images") + Char(kPathSep) + *below) + name;
  } else {
    // Outside any site root the "images" folder sits beside the file and is not made here.
    thumb = AddSeparator(GetFolder(file)) + TX("images") + Char(kPathSep) + name;
  }
  // Debug dumps of the thumbnail maker beside it: the thumbnail with ".dib"
  // added (what the maker writes) or with the extension "dib" or "dib.jpg".
  for (const Text& dump : {ChangeExt(thumb, TX("dib")), ChangeExt(thumb, TX("dib.jpg")), thumb + TX(".dib")}) {
    if (FileExists(dump, false)) QueueForCleanup(dump);
  }
  // Not checked: the thumbnail's write into it reports its own failure.
  if (below) (void)CreateFolder(GetFolder(thumb));
  return thumb;
}

Text GetExistingThumbPath(const Text& file) {
  const Text thumb = GetThumbPath(file);
  for (const Text& candidate : {thumb, ChangeExt(thumb, TX("jpg")), ChangeExt(thumb, TX("png"))}) {
    if (FileExists(candidate, false)) return candidate;
  }
  return thumb;
}

bool HasThumbnail(const Text& file) { return FileExists(GetExistingThumbPath(file), false); }

Text MakeThumbLink(const Text& file, const Text& from) {
  if (!HasThumbnail(file)) return Text();
  return GetRelativeUrl(from.empty() ? file : from, GetExistingThumbPath(file));
}

Text GetRelativeUrl(const Text& from, const Text& to) {
  const Text root = GetSiteRoot(to);
  const std::optional<Text> below = FoldersBelow(root, to);
  if (!below || below->empty()) return ForwardSlashes(to);
  return ForwardSlashes(GetUpPath(from) + *below);
}

Text GetUpPath(const Text& path) {
  const Text folder = F_Stat(path).IsFile() ? GetFolder(path) : path;
  const std::optional<Text> below = FoldersBelow(GetSiteRoot(path), folder);
  if (!below || below->empty()) return TX("./");
  Text up;
  for (const Text& part : Split(*below, Char(kPathSep))) {
    if (!part.empty()) up += TX("../");
  }
  return up;
}

ThumbnailMaker SetThumbnailMaker(ThumbnailMaker maker) {
  const ThumbnailMaker previous = Maker();
  Maker() = maker;
  return previous;
}

ThumbnailMaker GetThumbnailMaker() { return Maker(); }

#endif
