#include "pagelift/app/upload_driver.h"

#include <cerrno>
#include <map>
#include <set>
#include <utility>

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

constexpr const char16_t* kNoFile = u"No file to upload.";

// Listed folders are not uploaded (nothing of them is copied): each is said on
// the error stream, under the name the list shows.
TextList SayFoldersLeftOut(const TextList& files) {
  TextList lines;
  for (const Text& path : files) {
    if (!FileExists(path, false) || !F_Stat(path).IsDir()) continue;
    const Text name = GetFileName(RemoveSeparator(path));
    lines.push_back(u"folders are not uploaded: " + (name.empty() ? path : name));
    TellUser(lines.back());
  }
  return lines;
}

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
// others. Listed folders are not gone: SayFoldersLeftOut says those.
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

UploadNames PlanUploadNames(const TextList& files, const Text& page, bool safe) {
  UploadNames plan;
  std::vector<Text> own;
  for (const Text& path : files) own.push_back(safe ? ToSafeName(GetFileName(path)) : GetFileName(path));
  // index.html before index.htm, as web servers look for them.
  size_t index = files.size();
  for (const char16_t* wanted : {u"index.html", u"index.htm"})
    for (size_t i = 0; i < files.size() && index == files.size(); ++i)
      if (own[i] == wanted) index = i;
  plan.pageDropped = index < files.size();

  // Who holds each name (lower case); the page first, then the files that
  // keep their own names, then the ones that must take another.
  std::set<Text> taken = {ToLower(page)};
  std::map<Text, Text> holder = {{ToLower(page), u"the index page"}};
  std::vector<Text> names(files.size());
  if (plan.pageDropped) names[index] = page;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i == index || !taken.insert(ToLower(own[i])).second) continue;
    names[i] = own[i];
    holder[ToLower(own[i])] = files[i];
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!names[i].empty()) continue;
    names[i] = TakeDistinctName(own[i], taken);
    plan.notes.push_back(files[i] + u": uploaded as " + names[i] + u", the name " + own[i] + u" is taken by " +
                         holder[ToLower(own[i])]);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    plan.files.push_back({files[i], names[i]});
    if (plan.pageDropped && i != index && (own[i] == u"index.html" || own[i] == u"index.htm") && names[i] == own[i])
      plan.notes.push_back(files[i] + u": uploaded as " + names[i] + u", not as the index page " + page +
                           u": that is " + files[index]);
  }
  return plan;
}

namespace {

// The index page in the upload folder: a copy of the dropped page, else one
// built for the folder. Empty when it is there; else the line that says it
// is not, said on the error stream.
Text WriteIndexPage(const Text& folder, const Text& page, const Text& dropped) {
  const Text pagePath = AddSeparator(folder) + page;
  Text cause;
  if (!dropped.empty()) {
    if (!CopyFileTo(dropped, pagePath, false)) cause = u"Can't copy " + dropped;
  } else {
    SetIndexPageSettings({&GetResultUrl, &GetPathLinkHtml});
    if (!MakeIndexPage(folder, page)) cause = u"Can't write " + pagePath;
  }
  if (cause.empty()) return cause;
  const Text line = u"The index page " + page + u" was not written: " + cause;
  TellUser(line);
  return line;
}

UploadResult UploadListedFiles(const TextList& files, const Text& indexPageName, const Text& scheme,
                               const Text& server, const Text& scriptPath) {
  const bool safe = GetNameTo7bit() == u"1";
  const Text page = GetIndexPageName(indexPageName);

  // With nothing to upload, an empty index page must not replace the server's.
  bool anyFile = false;
  for (const Text& path : files) anyFile = anyFile || IsFileToUpload(path);
  if (!anyFile) {
    UploadResult result = WithMissingFiles(NothingPosted(files, kNoFile), files);
    TellUser(kNoFile);
    return result;
  }

  const Text dated = GetDateFolder();
  QueueFolderTreeForCleanup(dated);
  const FreshName taken = NewTimeFolder(dated);
  if (taken.path.empty()) {
    // Every name of this second in use names the date folder; else the name refused, and why.
    const Text why = taken.error == EEXIST
                         ? u"Can't create " + dated + u": every folder name of this second is in use"
                         : u"Can't create " + taken.refused + u": " + FreshNameReason(taken.error);
    TellUser(why);
    return WithMissingFiles(NothingPosted(files, why), files);
  }
  const Text& folder = taken.path;

  TextList toCopy;
  for (const Text& path : files)
    if (IsFileToUpload(path)) toCopy.push_back(path);
  const UploadNames plan = PlanUploadNames(toCopy, page, safe);
  // A dropped page is copied after the other files: like a built one, it
  // does not keep them from going up.
  const UploadName* droppedPage = nullptr;
  for (const UploadName& file : plan.files) {
    if (plan.pageDropped && file.name == page) {
      droppedPage = &file;
      continue;
    }
    if (!CopyFileTo(file.path, AddSeparator(folder) + file.name, false)) {
      TellUser(u"Can't copy " + file.path);
      return WithMissingFiles(NothingPosted(files, u"Can't copy " + file.path), files);
    }
  }
  for (const Text& note : plan.notes) TellUser(note);
  const Text pageFailure = WriteIndexPage(folder, page, droppedPage ? droppedPage->path : Text());

  const TextList entries = ListFiles(folder, true);
  UploadResult result = UploadFiles(entries, scheme, server, scriptPath);
  result.notes = plan.notes;
  if (!pageFailure.empty()) {
    // The files go up without their page rather than not at all; the upload
    // is not done all the same, and which files went is said.
    result.ok = false;
    result.pageNotWritten = pageFailure;
    if (result.why.empty()) result.why = pageFailure;
    const std::set<Text> failed(result.notDelivered.begin(), result.notDelivered.end());
    for (const Text& entry : entries)
      if (!failed.count(GetFileName(entry))) result.sent.push_back(GetFileName(entry));
  }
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

}  // namespace

UploadResult UploadDriver(const TextList& files, const Text& indexPageName, const Text& scheme, const Text& server,
                          const Text& scriptPath) {
  // Said first, whatever becomes of the files; they do not fail the upload.
  TextList folders = SayFoldersLeftOut(files);
  UploadResult result = UploadListedFiles(files, indexPageName, scheme, server, scriptPath);
  // The upload folder is filled by now: no other run's tidying takes it.
  ReleaseTakenFolders();
  result.foldersLeftOut = std::move(folders);
  return result;
}
