#include "lib/folders/fresh_names.h"

#include <cerrno>
#include <cstdio>

#include "lib/files/paths.h"
#include "lib/text/strings.h"
#include "platform/fs.h"

namespace {

// How many time folders one second can have: the name and _1 .. _9999.
constexpr int kTimeFolders = 10000;

}  // namespace

int TakeName(const Text& path, FreshKind kind) {
  const std::string os = plat::OsPath(path);
  if (kind == FreshKind::kFolder) return plat::MakeFolder(os);
  int error = 0;
  // "x": created here or not at all, never opened when it is there.
  std::FILE* file = plat::OpenFile(os, "wbx", &error);
  if (!file) return error != 0 ? error : EIO;
  return std::fclose(file) == 0 ? 0 : EIO;
}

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
      break;
    }
  }
  return out;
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

Text NewTimeFolder(const Text& parent) {
  const Text base = AddSeparator(parent) + FormatNow(TX("%H%M%S"));
  const FreshName taken = TakeFirstFree(kTimeFolders, FreshKind::kFolder, [&](int n) {
    return n == 0 ? base : base + TX("_") + ToRadixStringSigned(n, 10);
  });
  if (!taken.path.empty()) return taken.path;
  // Every name in use: none of them is this run's.
  return taken.error == EEXIST ? Text() : base;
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
