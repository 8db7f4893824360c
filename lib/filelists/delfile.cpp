#include "lib/filelists/filelists.h"

#if !TW_NARROW
#include <algorithm>
#include <set>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/messages/status_progress.h"
#include "lib/text/strings.h"
#include "platform/folder_holds.h"
#include "platform/fs.h"

// The destructor only copies and deletes: the process-wide lists run it at
// exit, when neither the window nor the settings may be used any more.
DelFileE::~DelFileE() {
  DelFileE::CopyAll();
  Delete(false);
}

int DelFileE::Add(const Text& path) {
  paths_.push_back(RemoveSeparator(path));
  return 1;
}

int DelFileE::AddList(const TextList& paths) {
  paths_.insert(paths_.end(), paths.begin(), paths.end());
  return 1;
}

int DelFileE::AddWithCopy(const Text& path, const Text& target) {
  paths_.push_back(path);
  targets_.resize(paths_.size());
  targets_.back() = target;
  return 1;
}

int DelFileE::CopyAll() {
  size_t n = std::min(paths_.size(), targets_.size());
  for (size_t i = 0; i < n; ++i) {
    if (paths_[i].empty() || targets_[i].empty() || !FileExists(paths_[i], false)) continue;
    // Unlike DelFF_E the target's folder is not made here.
    if (plat::CopyFile(plat::OsPath(paths_[i]), plat::OsPath(targets_[i]), false) != 0) paths_[i].clear();
  }
  targets_.clear();
  return 1;
}

namespace {
// Repeated entries dropped (exact comparison), the first of each kept; a
// progress message steps once per entry.
void DropRepeated(TextList& list, StatusProgress* progress) {
  TextList unique;
  unique.reserve(list.size());
  std::set<Text> seen;
  for (Text& entry : list) {
    if (seen.insert(entry).second) unique.push_back(std::move(entry));
    if (progress) progress->Step();
  }
  list = std::move(unique);
}

// Only when no run holds it: a live run's folder not yet filled stays.
void RemoveUnlessHeld(const Text& folder) { (void)plat::RemoveFolderUnlessHeld(plat::OsPath(folder)); }

void RemoveIfEmptyFolder(const Text& folder) {
  if (!folder.empty() && FolderExists(folder) && IsFolderEmptyCs(folder)) RemoveUnlessHeld(folder);
}
}  // namespace

int DelFileE::DeleteAll() { return Delete(true); }

int DelFileE::Delete(bool showProgress) {
  if (paths_.size() > 1) {
    if (showProgress)
      RemoveDuplicates(paths_);
    else
      DropRepeated(paths_, nullptr);
  }
  TextList leftOver;
  for (const Text& path : paths_) {
    if (path.empty() || !FileExists(path, false)) continue;
    if (GetPathAttributes(path) & kFileAttrFolder) {
      Text folder = RemoveSeparator(path);
      if (IsFolderEmptyCs(folder))
        RemoveUnlessHeld(folder);
      else
        leftOver.push_back(folder);
    } else {
      RemoveFile(path);  // a read-only file stays
    }
  }
  paths_.clear();
  // A folder emptied by a later removal is caught in either nesting order.
  for (const Text& folder : leftOver) RemoveIfEmptyFolder(folder);
  for (auto it = leftOver.rbegin(); it != leftOver.rend(); ++it) RemoveIfEmptyFolder(*it);
  return 1;
}

int RemoveDuplicates(TextList& list) {
  // A long check shows its progress in the status bar (the program's kind).
  const std::unique_ptr<StatusProgress> status = MakeStatusProgress();
  const int32_t count = static_cast<int32_t>(list.size());
  status->Start(list.size() < 1000 ? Text() : ToText(count) + u" 個をチェック中...", count, 0x8000);
  DropRepeated(list, status.get());
  return 1;
}
#endif
