/*
 * Existence tests, copying, moving, deleting and folder creation on top of F_Stat and the platform
 * calls. Paths with a UNC prefix are tested with plat::Exists, and every other path with F_Stat.
 * Copy and move first run CopyPreconditions, which makes the target's folder through CreateFolder.
 * CreateFolder and CreateFolderCs build the levels from the outermost inward, pass each one
 * through SkipLevel and create it with MakeLevel.
 */
#include "lib/files/file_ops.h"

#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "platform/clock.h"
#include "platform/fs.h"

using plat::OsPath;

namespace {

// One trailing separator removed, but a root ("/") stays.
Text WithoutTrailingSeparator(const Text& path) { return path.size() == 1 ? path : RemoveSeparator(path); }

// A folder that cannot be listed counts as empty.
bool ListIsEmpty(const Text& folder) {
  std::vector<plat::DirEntry> entries;
  return plat::ListFolder(OsPath(folder), entries) != 0 || entries.empty();
}

// The skip rules of folder creation for one partial path.
bool SkipLevel(const Text& partial) {
  // A root or a drive cannot be created, so it is passed over.
  if (partial.empty() || partial == TX("/") || partial == TX("\\")) return true;
  if (LastChar(partial) == ':') return true;  // a drive
  for (Char sep : {Char('\\'), Char('/')}) {
    // The server and the share of a network path.
    if (partial.size() >= 2 && partial[0] == sep && partial[1] == sep) {
      // Counts separators after the leading pair: "\\srv\share" has one and is skipped,
      // "\\srv\share\dir" has two and is made.
      size_t more = 0;
      for (size_t i = 2; i < partial.size(); ++i) more += partial[i] == sep;
      if (more <= 1) return true;
    }
  }
  return FolderExists(partial);
}

// A level another process made since the check (two programs started at
// once) is there all the same.
bool MakeLevel(const Text& partial) { return plat::MakeFolder(OsPath(partial)) == 0 || FolderExists(partial); }

bool CopyPreconditions(const Text& source, const Text& target, bool failIfExists) {
  if (!FileExists(source, false)) return false;
  if (failIfExists && FileExists(target, false)) return false;
  Text folder = GetFolder(target);
  // The target's folder is made here, before any copy starts.
  return FolderExists(folder) || CreateFolder(folder);
}

}  // namespace

bool FileExists(const Text& path, bool emptyIsMissing) {
  if (HasUncPrefix(path)) return plat::Exists(OsPath(path));
  F_Stat st(path);
  if (st.HasError()) return false;
  // Only a non-folder of size 0 counts as missing, and only with the flag set.
  return !(emptyIsMissing && !st.IsDir() && st.Size() == 0);
}

bool FolderExists(const Text& path) {
  Text p = WithoutTrailingSeparator(path);
  if (HasUncPrefix(p)) return plat::Exists(OsPath(p));
  F_Stat st(p);
  return !st.HasError() && st.IsDir();
}

bool IsFolderEmpty(const Text& path) {
  Text p = WithoutTrailingSeparator(path);
  if (!F_Stat(p).IsDir()) p = GetFolder(p);
  return ListIsEmpty(p);
}

#if !TW_NARROW
bool IsFolderEmptyCs(const Text& path) { return ListIsEmpty(path); }

uint32_t GetPathAttributes(const Text& path) {
  uint32_t a = plat::GetAttributes(OsPath(WithoutTrailingSeparator(path)));
  // An unreadable path maps to 0, the same value as a path with no bits set.
  return a == kFileAttrInvalid ? 0 : a;
}
#endif

bool CopyFileTo(const Text& source, const Text& target, bool failIfExists) {
  if (!CopyPreconditions(source, target, failIfExists)) return false;
  return plat::CopyFile(OsPath(source), OsPath(target), failIfExists) == 0;
}

#if !TW_NARROW
bool MoveFileTo(const Text& source, const Text& target, bool failIfExists) {
  if (!CopyPreconditions(source, target, failIfExists)) return false;
  // Rename first; the fallback runs the preconditions again inside CopyFileTo.
  if (plat::MoveFile(OsPath(source), OsPath(target)) == 0) return true;
  // The source goes only once its copy is in place.
  if (!CopyFileTo(source, target, failIfExists)) return false;
  return RemoveFile(source);
}

bool DeleteIfOutdated(const Text& file, const Text& reference) {
  int64_t a = F_Stat(file).MTime();
  int64_t b = F_Stat(reference).MTime();
  // The file is kept only when both times are equal or fall in the same 4-second step: 100 and 103
  // give 25 and 25 (kept), while 103 and 104 give 25 and 26 (deleted). The result of RemoveFile is
  // ignored.
  if (a != b && a / 4 != b / 4) RemoveFile(file);
  return true;
}

bool SetModifiedTime(const Text& path, int64_t time) {
  if (time == 0) time = plat::GetClock().Now();
  F_Time t(path);
  // The access time is the one F_Time read when it was built.
  return t.SetTimes(t.ATime(), time);
}
#endif

bool CreateFolder(const Text& path) {
  if (FolderExists(path)) return true;
  TextList pieces = Split(RemoveSeparator(NormalizeSeparators(path)), kPathSep);
  Text partial;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) partial += kPathSep;
    partial += pieces[i];
    if (SkipLevel(partial)) continue;
    if (!MakeLevel(partial)) {
      // The walk stops at the first failing level; the levels made before it remain.
      DumpLine(TX("Can't create ") + partial);
      return false;
    }
  }
  return true;
}

#if !TW_NARROW
bool CreateFolderCs(const Text& path) {
  TextList levels;
  for (Text p = path; !p.empty() && !(p.size() == 1 && IsSeparator(p[0]));) {
    levels.push_back(p);
    Text parent = GetFolder(p);
    // Stops when GetFolder no longer shortens the path, so the walk cannot loop forever.
    if (parent.size() >= p.size()) break;
    p = parent;
  }
  // The levels were gathered from the inside out, so walking them in reverse creates parents
  // first.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (SkipLevel(*it)) continue;
    if (!MakeLevel(*it)) {
      DbgLog(TX("フォルダが作成できません") + *it);
      return false;
    }
  }
  return true;
}
#endif

bool RemoveFile(const Text& path) { return plat::RemoveFile(OsPath(path)) == 0; }

bool RemoveFolder(const Text& path) { return plat::RemoveFolder(OsPath(WithoutTrailingSeparator(path))) == 0; }
