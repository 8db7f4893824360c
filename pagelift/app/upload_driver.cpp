#include "pagelift/app/upload_driver.h"

#include <set>

#include "lib/filelists/filelists.h"
#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/folders/fresh_names.h"
#include "lib/log/tell_user.h"
#include "lib/text/strings.h"
#include "pagelift/app/index_page.h"
#include "pagelift/app/upload_request.h"
#include "pagelift/app/upload_settings.h"

namespace {

// The copies and the folder of the last successful upload; what it still
// holds at exit is deleted then.
DelFF_E& PreviousUploadQueue() {
  static DelFF_E queue;
  return queue;
}

bool IsFileToUpload(const Text& path) { return FileExists(path, false) && F_Stat(path).IsFile(); }

// Nothing was posted: every file to upload is not delivered, for this reason.
UploadResult NothingPosted(const TextList& files, const Text& why) {
  UploadResult result;
  result.why = why;
  for (const Text& path : files)
    if (IsFileToUpload(path)) result.notDelivered.push_back(GetFileName(path));
  return result;
}

// Listed paths that are gone (deleted or moved since they were dropped): each
// is said on the error stream and joins the files not delivered, ahead of the
// others. Listed folders are passed over as before.
UploadResult WithMissingFiles(UploadResult result, const TextList& files) {
  TextList missing;
  for (const Text& path : files) {
    if (FileExists(path, false)) continue;
    const Text why = path + u": not uploaded, the file is not there any more";
    TellUser(why);
    if (missing.empty() && result.ok) result.why = why;
    missing.push_back(GetFileName(path));
  }
  if (missing.empty()) return result;
  result.ok = false;
  result.notDelivered.insert(result.notDelivered.begin(), missing.begin(), missing.end());
  return result;
}

}  // namespace

UploadResult UploadDriver(const TextList& files, const Text& indexPageName, const Text& scheme, const Text& server,
                          const Text& scriptPath) {
  const bool safe = GetNameTo7bit() == u"1";
  const Text page = GetIndexPageName(indexPageName);

  // With nothing to upload, an empty index page must not replace the server's.
  bool anyFile = false;
  for (const Text& path : files) anyFile = anyFile || IsFileToUpload(path);
  if (!anyFile) return WithMissingFiles(NothingPosted(files, u"No file to upload."), files);

  const Text dated = GetDateFolder();
  QueueFolderTreeForCleanup(dated);
  const Text folder = NewTimeFolder(dated);
  if (!CreateFolder(folder)) {
    TellUser(u"Can't create " + folder);
    return WithMissingFiles(NothingPosted(files, u"Can't create " + folder), files);
  }

  std::set<Text> taken;
  for (const Text& path : files) {
    if (!IsFileToUpload(path)) continue;
    const Text own = GetFileName(path);
    const Text name = TakeDistinctName(safe ? ToSafeName(own) : own, taken);
    if (!CopyFileTo(path, AddSeparator(folder) + name, false)) {
      TellUser(u"Can't copy " + path);
      return WithMissingFiles(NothingPosted(files, u"Can't copy " + path), files);
    }
  }

  bool pagePresent = false;
  for (const Text& entry : ListFiles(folder, true)) {
    const Text name = GetFileName(entry);
    if (name == u"index.htm" || name == u"index.html") {
      // A page that keeps its own name is no page: one is made below instead.
      if (MoveFileTo(entry, AddSeparator(folder) + page, false))
        pagePresent = true;
      else
        TellUser(u"Can't rename " + entry);
    }
  }
  if (!pagePresent) {
    SetIndexPageSettings({&GetResultUrl, &GetPathLinkHtml});
    // The files go up without their page rather than not at all.
    if (!MakeIndexPage(folder, page)) TellUser(u"Can't write " + AddSeparator(folder) + page);
  }

  const TextList entries = ListFiles(folder, true);
  const UploadResult result = UploadFiles(entries, scheme, server, scriptPath);
  if (!result.ok) return WithMissingFiles(result, files);

  DelFF_E& previous = PreviousUploadQueue();
  previous.DeleteAll();
  previous.AddList(entries);
  previous.Add(folder);
  CleanWorkFolder();
  const Text aboveWork = GetFolder(RemoveSeparator(GetWorkFolderPath()));
  if (FolderExists(aboveWork)) QueueFolderTreeForCleanup(aboveWork);
  return WithMissingFiles(result, files);
}
