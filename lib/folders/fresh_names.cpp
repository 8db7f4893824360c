#include "lib/folders/fresh_names.h"

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/text/strings.h"

Text NewTimeFolder(const Text& parent) {
  const Text base = AddSeparator(parent) + FormatNow(TX("%H%M%S"));
  Text folder = base;
  for (int n = 1; FileExists(folder, false) && n < 10000; ++n) folder = base + TX("_") + ToRadixStringSigned(n, 10);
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
