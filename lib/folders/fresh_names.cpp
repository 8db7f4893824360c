#include "lib/folders/fresh_names.h"

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/text/strings.h"
#include "platform/fs.h"

Text NewTimeFolder(const Text& parent) {
  const Text base = AddSeparator(parent) + FormatNow(TX("%H%M%S"));
  Text folder = base;
  // The name is taken by making the folder, one level, which fails when the
  // name exists: runs in the same second, other processes among them, never
  // share a folder, as they would when each only looked for a free name.
  for (int n = 1; plat::MakeFolder(plat::OsPath(folder)) != 0 && FileExists(folder, false) && n < 10000; ++n)
    folder = base + TX("_") + ToRadixStringSigned(n, 10);
  return folder;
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
