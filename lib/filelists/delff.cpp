#include <algorithm>

#include "lib/filelists/filelists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "platform/folder_holds.h"
#include "platform/fs.h"

DelFF_E::~DelFF_E() {
  DelFF_E::CopyAll();
  DelFF_E::DeleteAll();
}

bool DelFF_E::Add(const Text& path) { return Add(path.c_str()); }

bool DelFF_E::Add(const Char* path) {
  paths_.push_back(path ? Text(path) : Text());
  return true;
}

bool DelFF_E::AddList(TextList paths) {
  paths_.insert(paths_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
  return true;
}

bool DelFF_E::AddWithCopy(const Text& path, const Text& target) {
  paths_.push_back(path);
  targets_.resize(paths_.size());
  targets_.back() = target;
  return true;
}

bool DelFF_E::CopyAll() {
  size_t n = std::min(paths_.size(), targets_.size());
  for (size_t i = 0; i < n; ++i) {
    const Text& target = targets_[i];
    if (paths_[i].empty() || target.empty() || !FileExists(paths_[i], false)) continue;
    // CopyFileTo makes the target's folder; a failed copy keeps the file.
    if (!CopyFileTo(paths_[i], target, false)) paths_[i].clear();
  }
  targets_.clear();
  return true;
}

bool DelFF_E::DeleteAll() {
  // Reverse text order puts every path before its prefixes: contents first.
  std::sort(paths_.begin(), paths_.end());
  paths_.erase(std::unique(paths_.begin(), paths_.end()), paths_.end());
  std::reverse(paths_.begin(), paths_.end());
  for (const Text& entry : paths_) {
    if (entry.empty()) continue;
    Text path = RemoveSeparator(entry);
    F_Stat st(path);
    if (st.HasError()) continue;
    // A folder goes only when empty and no run holds it (a live run's
    // folder not yet filled); a read-only file stays.
    if (st.IsDir())
      (void)plat::RemoveFolderUnlessHeld(plat::OsPath(path));
    else
      RemoveFile(path);
  }
  paths_.clear();
  return true;
}
