// The settings folders under the common documents folder, and programs by name.
#include "lib/filelists/filelists.h"
#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"

namespace {
Text CommonDocuments() { return GetSpecialFolder(plat::kCsidlCommonDocuments); }
}  // namespace

Text GetCommonTempFolder() { return NormalizeSeparators(RemoveSeparator(CommonDocuments()) + TX("/Temp/Tarnwell/"), kPathSep); }

Text GetCommonSettingsFolder() { return NormalizeSeparators(GetCommonTempFolder() + kPathSep + TX("_Setting"), kPathSep); }

Text GetIniFolder() { return GetCommonSettingsFolder(); }

Text FindProgram(const Text& name) {
  // A folder this system lacks gives no candidate (not one under the root).
  auto in = [&](int csidl, const Text& file) {
    Text folder = GetSpecialFolder(csidl);
    return folder.empty() ? Text() : folder + kPathSep + file;
  };
  // A bare name is a program on PATH, never a file of the current folder.
  const bool bare = GetFileName(name) == name;
  if (bare) {
    const Text onPath = FindOnPath(name);
    if (!onPath.empty()) return onPath;
  }
  Text candidate = !bare && FileExists(name, false) ? name : in(plat::kCsidlProgramFiles, name);
  if (!candidate.empty() && FileExists(candidate, false)) return candidate;
  if (GetExtLower(name) == TX("exe")) {
    const Text file = GetFileName(name);
    for (int csidl : {plat::kCsidlWindows, plat::kCsidlSystem}) {
      candidate = in(csidl, file);
      if (!candidate.empty() && FileExists(candidate, false)) return candidate;
    }
  }
  return name;
}

#if !TW_NARROW
Text TrimSeparators(const Text& text) {
  Text out = text;
  for (int pass = 0; pass < 10000; ++pass) {
    bool changed = false;
    if (!out.empty() && IsSeparator(out.back())) {
      out.pop_back();
      changed = true;
    }
    if (!out.empty() && IsSeparator(out.front())) {
      out.erase(0, 1);
      changed = true;
    }
    if (!changed) break;
  }
  return out;
}

Text JoinPath(const Text& a, const Text& b) {
  const Text left = TrimSeparators(a);
  const Text right = TrimSeparators(b);
  if (left.empty() || right.empty()) return left + right;
  return left + kPathSep + right;
}

Text GetSettingsSubfolder() { return JoinPath(JoinPath(Text(), TX("Tarnwell")), TX("_Setting")); }

namespace {
// The settings folders made at run time; those empty at exit are removed.
DelFileE& SettingsFolderCleanupList() {
  static DelFileE list;
  return list;
}
}  // namespace

Text GetSettingsFolder() {
  const Text documents = CommonDocuments();
  const Text direct = documents + kPathSep + GetSettingsSubfolder();
  if (FolderExists(direct)) return direct;
  const Text underTemp = documents + kPathSep + TX("Temp") + kPathSep + GetSettingsSubfolder();
  if (FolderExists(underTemp)) return underTemp;
  // Not checked: a folder that cannot be made fails the settings writes, which say so.
  (void)CreateFolder(underTemp);
  DelFileE& cleanup = SettingsFolderCleanupList();
  cleanup.Add(underTemp);
  Text parent = underTemp;
  for (int level = 0; level < 10; ++level) {
    parent = GetFolder(RemoveSeparator(parent));
    if (parent == documents) break;
    cleanup.Add(parent);
  }
  return underTemp;
}
#endif
