#include "lib/folders/fresh_names.h"

#include <cerrno>
#include <cstdio>

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/folder_holds.h"
#include "platform/folders.h"
#include "platform/fs.h"

namespace {

// How many time folders one second can have: the name and _1 .. _9999.
constexpr int kTimeFolders = 10000;

// How often a name is made again after another run's tidying removed it
// before it was held, and a folder before a name in it was taken.
constexpr int kTidiedTries = 3;

// The folder made and held: 0, EEXIST when it is in use (or becomes another
// run's before it is held), else why it cannot be made.
int TakeFolder(const Text& path, const std::string& os) {
  for (int tries = 0; tries < kTidiedTries; ++tries) {
    if (const int made = plat::MakeFolder(os)) return made;
    const int held = plat::HoldFolder(os);
    if (held == 0) return 0;
    // Removed before it was held: the name may be made again.
    if (held == ESTALE || held == ENOENT) continue;
    // Made again by another run meanwhile, and held by it (or being removed).
    if (held == EWOULDBLOCK) return EEXIST;
    // Ours, though nothing keeps another run's tidying from it while it is empty.
    DumpLine(TX("folder not held (") + FreshNameReason(held) + TX("): ") + path);
    return 0;
  }
  return EEXIST;
}

}  // namespace

int TakeName(const Text& path, FreshKind kind) {
  const std::string os = plat::OsPath(path);
  if (kind == FreshKind::kFolder) return TakeFolder(path, os);
  int error = 0;
  // "x": created here or not at all, never opened when it is there.
  std::FILE* file = plat::OpenFile(os, "wbx", &error);
  if (!file) return error != 0 ? error : EIO;
  return std::fclose(file) == 0 ? 0 : EIO;
}

void ReleaseTakenFolders() { plat::ReleaseFolderHolds(); }

Text FreshNameReason(int error) { return FromUtf8(plat::RefusalWords({plat::FolderRefusal::kError, error, {}})); }

FreshName TakeFirstFree(int count, FreshKind kind, const std::function<Text(int)>& name) {
  FreshName out;
  out.error = EEXIST;
  for (int n = 0; n < count; ++n) {
    const Text candidate = name(n);
    const int error = TakeName(candidate, kind);
    if (error == 0) return {candidate, n, 0};
    out.number = n;
    if (error != EEXIST) {
      out.error = error;
      out.refused = candidate;
      break;
    }
  }
  return out;
}

FreshName TakeInFolder(const Text& folder, const std::function<FreshName()>& take) {
  FreshName taken;
  for (int tries = 0; tries < kTidiedTries; ++tries) {
    if (!CreateFolder(folder)) {
      // Made after all when another process made the same levels meanwhile.
      plat::FolderRefusal why;
      if (!plat::MakeFolders(plat::OsPath(folder), &why)) {
        taken.error = why.error != 0 ? why.error : ENOTDIR;
        taken.refused = folder;
        return taken;
      }
    }
    taken = take();
    if (taken.error != ENOENT) break;
  }
  return taken;
}

Text NumberedPath(const Text& path, int n) {
  const Text ext = GetExt(path);
  return RemoveExt(path) + TX(".") + ToRadixStringPad(n, 10, 3) + (ext.empty() ? Text() : TX(".") + ext);
}

FreshName TakeNumberedPath(const Text& path, FreshKind kind) {
  FreshName taken =
      TakeFirstFree(kNumberedNames + 1, kind, [&](int n) { return n == 0 ? path : NumberedPath(path, n - 1); });
  --taken.number;
  return taken;
}

FreshName NewTimeFolder(const Text& parent) {
  const Text base = AddSeparator(parent) + FormatNow(TX("%H%M%S"));
  return TakeInFolder(RemoveSeparator(parent), [&] {
    return TakeFirstFree(kTimeFolders, FreshKind::kFolder,
                         [&](int n) { return n == 0 ? base : base + TX("_") + ToRadixStringSigned(n, 10); });
  });
}

Text NumberedName(const Text& name, int n) {
  const Text ext = GetExt(name);
  return RemoveExt(name) + TX("_") + ToRadixStringSigned(n, 10) + (ext.empty() ? Text() : TX(".") + ext);
}

Text TakeDistinctName(const Text& name, std::set<Text>& taken) {
  Text chosen = name;
  for (int n = 1; !taken.insert(ToLower(chosen)).second; ++n) chosen = NumberedName(name, n);
  return chosen;
}
