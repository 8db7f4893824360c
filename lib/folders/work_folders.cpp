// The work folder, its dated subfolder and the rescue copies.
#include "lib/filelists/filelists.h"
#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folder_notes.h"
#include "lib/folders/folders.h"
#include "lib/folders/fresh_names.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "platform/clock.h"

namespace {

Text Today() { return FormatTime(plat::GetClock().Now(), TX("%Y%m%d")); }

// The pieces of a path split at '/', ':' and '%' (after NormalizeSeparators
// every separator is kPathSep), with "." dropped and ".." taking back the
// piece before it, so that the mirror stays below its root. Quotes are plain
// characters here: a quoted run must not carry ".." past the split.
TextList MirrorPieces(const Text& normalized) {
  TextList pieces;
  Text piece;
  auto flush = [&]() {
    if (piece == TX("..")) {
      if (!pieces.empty()) pieces.pop_back();
    } else if (!piece.empty() && piece != TX(".")) {
      pieces.push_back(piece);
    }
    piece.clear();
  };
  for (Char c : normalized) {
    if (c == kPathSep || c == TX(':') || c == TX('%'))
      flush();
    else
      piece += c;
  }
  flush();
  return pieces;
}

}  // namespace

Text GetWorkFolderPath() {
  const Text program = get_arv();
  const Text title = program.empty() ? Today() : GetFileTitle(program);
  return AddSeparator(AddSeparator(GetTempFolder()) + TX("Tarnwell.tmp") + kPathSep + title);
}

Text GetWorkFolder() {
  Text folder = GetWorkFolderPath();
  std::string refused;
  if (!CreateFolderOrRefusal(folder, refused)) {
    folder = RemoveSeparator(GetSpecialFolder(plat::kCsidlCommonDocuments)) + TX("/Temp/Temp/Tarnwell.tmp/") +
             GetFileTitle(GetModulePath());
    SayFolderReplaced("the work folder cannot be made", {refused}, AddSeparator(folder));
    DumpLine(folder);
  }
  return AddSeparator(folder);
}

Text GetDateFolder() {
  const Text work = GetWorkFolder();
  const Text dated = work + Today();
  std::string refused;
  if (CreateFolderOrRefusal(dated, refused)) return AddSeparator(dated);
  SayFolderReplaced("the date folder cannot be made", {refused}, work);
  return work;
}

Text GetRescuePath(const Text& path, bool create) {
  Text folder = path;
  if (!F_Stat(path).IsDir()) folder = GetFolder(path);
  const Text mirror = Join(MirrorPieces(NormalizeSeparators(folder, kPathSep)), kPathSep);
  const Text rescue = NormalizeSeparators(AddSeparator(GetTempFolder()) + TX("Rescue") + kPathSep + mirror, kPathSep);
  // Not checked: the rescue copy into it reports its own failure.
  if (create && !FolderExists(rescue)) (void)CreateFolder(rescue);
  return rescue;
}

Text RescueCopy(const Text& path, bool numbered) {
  if (!FileExists(path, false)) return Text();
  const Text plain = AddSeparator(GetRescuePath(path, true)) + GetFileName(path);
  // The numbered name is taken (made empty) before the copy goes over it, so
  // a rescue of the same page by another run takes the next one.
  const Text numberedName =
      numbered ? TakeFirstFree(kNumberedNames, FreshKind::kFile, [&](int n) { return NumberedPath(plain, n); }).path
               : Text();
  // With every numbered name in use, the plain one is the target.
  const Text target = numberedName.empty() ? plain : numberedName;
  if (CopyFileTo(path, target, false)) return target;
  if (!numberedName.empty()) RemoveFile(numberedName);
  return Text();
}

#if !TW_NARROW
bool RescueCopyIfExists(const Text& path, bool numbered) {
  if (!FileExists(path, false)) return false;
  return !RescueCopy(path, numbered).empty();
}

bool CleanWorkFolder() {
  const Text work = GetWorkFolderPath();
  if (!FolderExists(work)) return true;
  QueueListForCleanup(ListSubfoldersAll(work));
  return QueueForCleanup(work);
}
#endif
