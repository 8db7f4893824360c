// The process-wide lists. Each is a function-level static, so the C runtime
// runs it at exit, in the reverse order of creation.
#include "lib/filelists/filelists.h"
#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "platform/clock.h"

namespace {

// Each list is made on its first call. Its destructor at exit runs CopyAll, then DeleteAll.
DelFF_E& ExitCleanupList() {
  static DelFF_E list;
  return list;
}

DelFF_E& DumpPurgeList() {
  static DelFF_E list;
  return list;
}

}  // namespace

bool QueueForCleanup(const Text& path) { return ExitCleanupList().Add(path); }

bool PurgeOldDumps(const Text& pattern, int days, const Text& keep) {
  const int64_t now = plat::GetClock().Now();
  // The age limit is days times 86400 (2 days gives 172800), compared with now minus the file's
  // modification time.
  const int64_t age = int64_t{days} * 86400;
  const Text wildcard = GetFileTitle(pattern) + TX("*.") + GetExt(pattern);
  const Text kept = keep.empty() ? Text() : NormalizeSeparators(keep);
  bool none = true;
  for (const Text& file : FindFiles(GetFolder(pattern), wildcard)) {
    // Both sides are compared after normalising separators, so the kept file matches whichever
    // separators were used.
    if (!kept.empty() && NormalizeSeparators(file) == kept) continue;
    if (F_Attribute(file).IsAttr(kFileAttrReadOnly)) continue;
    F_Stat st(file);
    // A file exactly the age limit old is queued; a file that cannot be stat'ed is left.
    if (st.HasError() || now - st.MTime() < age) continue;
    DumpPurgeList().Add(file);
    none = false;
  }
  return none;
}

#if !TW_NARROW
bool QueueListForCleanup(const TextList& paths) {
  for (const Text& path : paths) ExitCleanupList().Add(path);
  return true;
}

// Thumbs.db files are queued explicitly because a folder is removed only when empty. The queueing
// order does not matter, since DeleteAll sorts paths so that contents come before their folders.
bool QueueFolderTreeForCleanup(const Text& folder) {
  TextList subfolders = ListSubfoldersAll(folder);
  TextList thumbs;
  for (const Text& sub : subfolders) {
    Text thumb = AddSeparator(sub) + TX("Thumbs.db");
    if (FileExists(thumb, false)) thumbs.push_back(thumb);
  }
  QueueListForCleanup(thumbs);
  QueueListForCleanup(subfolders);
  return QueueForCleanup(folder);
}
#endif
