/*
 * Finds and takes fresh folders for files made during a conversion, and shortens paths for
 * captions. TakeFreshFolder reserves a folder by creating it, falling back to numbered names, and
 * GetConvertFolder builds a time-stamped path for it. On its first call of a run, GetConvertFolder
 * also queues every folder under the work folder's parent for cleanup. The path helpers scan
 * through FindCharPos, which steps over code page 932 double-byte characters so that a trail byte
 * is never taken for a backslash.
 */
#include "meshpage/archive/convert_folder.h"

#include <cerrno>
#include <memory>

#include "lib/filelists/filelists.h"
#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log/tell_user.h"
#include "lib/messages/message_base.h"
#include "lib/text/strings.h"
#include "platform/text_codec.h"

namespace {

// Cleared by the first GetConvertFolder of the run.
bool g_tidyPending = true;

// The first backslash at or after start, else the first slash; -1 for neither.
long FindSeparatorFrom(const Text& text, size_t start) {
  const long k = FindCharPos(text, '\\', start);
  return k >= 0 ? k : FindCharPos(text, '/', start);
}

}  // namespace

FreshName TakeFreshFolder(const Text& path, const Text& what, const Text& modelPath) {
  const Text folder = GetFolder(path);
  const FreshName taken = TakeInFolder(folder, [&] { return TakeNumberedPath(path, FreshKind::kFolder); });
  if (!taken.path.empty()) return taken;
  const Text model = modelPath.empty() ? Text() : ": " + modelPath;
  // EEXIST means every numbered name is in use; any other error means the folder could not be made
  // at all.
  if (taken.error == EEXIST)
    TellUser("meshpage", what + ": every folder name from " + GetFileName(path) + " to " +
                             GetFileName(NumberedPath(path, kNumberedNames - 1)) + " is in use in " + folder + model);
  else
    TellUser("meshpage",
             what + ": no folder can be made in " + folder + " (" + FreshNameReason(taken.error) + ")" + model);
  return taken;
}

Text MakeUniqueName(const Text& path, const std::function<bool(const Text&)>& taken, int* next) {
  // The plain name is tried first on every call. With next at 3, the numbers start at 3 and *next
  // ends one past the name returned.
  if (!taken(path)) return path;
  for (int n = next ? *next : 0; n < kNumberedNames; ++n) {
    const Text candidate = NumberedPath(path, n);
    if (next) *next = n + 1;
    if (!taken(candidate)) return candidate;
  }
  // Every name is taken: handing back the path would put new files in or over old ones.
  return Text();
}

Text GetConvertFolder(const Text& name, const Text& modelPath) {
  // The flag is cleared even when the parent is missing, so the tidy-up is tried once per run.
  if (g_tidyPending) {
    const Text parent = GetFolder(RemoveSeparator(GetWorkFolderPath()));
    if (FileExists(parent, false)) {
      for (const Text& folder : EnumerateFolders(parent)) QueueForCleanup(folder);
      QueueForCleanup(parent);
    }
    g_tidyPending = false;
  }
  const Text ext = GetExtLower(name);
  Text f = GetFolder(RemoveSeparator(GetWorkFolder()));
  f = AddSeparator(f) + "convert/" + ext;
  // Two calls in the same second build the same path, and TakeFreshFolder then gives the second a
  // numbered neighbour.
  f = AddSeparator(f) + FormatNow("%y%m%d/%H%M%S");
  return TakeFreshFolder(NormalizeSeparators(f, kPathSep), "files made from the model not written", modelPath).path;
}

TextList EnumerateFolders(const Text& folder) {
  // The library lists a file's folder in its place: a path that is no folder has none.
  TextList list = FolderExists(folder) ? ListSubfolders(folder) : TextList();
  std::unique_ptr<MessageBase> meter =
      MakeMeter(ShortenPath(folder, 20) + " Enumerate folders ...", static_cast<uint32_t>(list.size()));
  // The list grows inside the loop: each folder's subfolders go to the end, so A and B, with C in
  // A, gives A, B, C.
  for (size_t i = 0; i < list.size(); ++i) {
    // The total follows the growing list once it has 10 or more entries.
    if (list.size() >= 10) meter->SetTotal(static_cast<uint32_t>(list.size()));
    meter->Step();
    if (!FileExists(RemoveSeparator(list[i]), false)) continue;
    TextList more = ListSubfolders(list[i]);
    list.insert(list.end(), more.begin(), more.end());
  }
  return list;
}

Text ShortenPath(const Text& path, size_t limit) {
  const Text name = GetFileName(path);
  if (limit >= path.size()) return path;
  if (limit < name.size()) return name;
  Text head = PathRoot(path);
  if (path.size() - name.size() > 3) {
    const long k = FindSeparatorFrom(path, head.size() + 1);
    if (k >= 0) head = path.substr(0, static_cast<size_t>(k));
  }
  if (limit < head.size() + name.size() + 5) return name;
  Text tail = head.size() + 1 < path.size() ? path.substr(head.size() + 1) : Text();
  // Example: "C:\data\models\x.obj" with limit 18 gives head "C:\data" and tail "models\x.obj",
  // which needs 24, so "models\" is dropped, giving "C:\data\...\x.obj".
  while (tail.size() + head.size() + 5 > limit) {
    const long k = FindSeparatorFrom(tail, 0);
    if (k < 0) break;
    tail.erase(0, static_cast<size_t>(k) + 1);
  }
  // The separator the path itself uses.
  const Char sep = FindCharPos(path, '\\', 0) >= 0 ? Char('\\') : Char('/');
  return head + sep + "..." + sep + tail;
}

Text PathRoot(const Text& path) {
  if (path.size() < 2) return Text();
  if (path[1] == ':') return path.substr(0, 2);
  const bool twoBackslashes = path[0] == '\\' && path[1] == '\\';
  const bool twoSlashes = path[0] == '/' && path[1] == '/';
  if (!twoBackslashes && !twoSlashes) return Text();
  const long k = FindSeparatorFrom(path, 2);
  return k < 0 ? Text() : path.substr(0, static_cast<size_t>(k));
}

long FindCharPos(const Text& text, Char c, size_t start) {
  // Scanning from 0, not from start, keeps the steps in line with character boundaries before
  // start.
  for (size_t i = 0; i < text.size(); ++i) {
    if (i >= start && text[i] == c) return static_cast<long>(i);
    // A trail byte can look like '\': step over the whole character.
    if (plat::IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
  }
  return -1;
}
