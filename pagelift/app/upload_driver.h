// One press of the upload button: the listed files are copied into a fresh
// upload folder "<work folder>/<%Y%m%d>/<%H%M%S>", the folder gets its index
// page (a dropped "index.htm" or "index.html" under the page name, else one
// built by MakeIndexPage), and every file of the folder is posted
// (UploadFiles). After a successful upload the copies of the one before are
// deleted, and this upload's copies are kept until the next success or the
// end of the program; a failed upload keeps its copies.
//
// Every file goes up under a name of its own (UploadNames): none is replaced
// by another or by the index page, also on a server that ignores letter case.
//
//   UploadResult r = UploadDriver(files, u"kim.htm", u"", u"", u"");   // scheme, server, script from the settings
//   if (!r.ok) ... show what failed ...
#pragma once
#include <vector>

#include "lib/text/text.h"
#include "pagelift/app/upload_request.h"

// ok only when every file of the upload folder was posted (UploadFiles says
// what was not). Not ok, with nothing posted, when no listed path is an
// existing file ("No file to upload."), or when the upload folder cannot be
// made or a file cannot be copied (a line on the error stream; every listed
// file is then not delivered). Folders in the list are not uploaded and do not
// fail it: each is said on the error stream and in foldersLeftOut
// ("folders are not uploaded: <name>").
// An index page that cannot be written (a full disk), or a dropped one that
// cannot be copied, keeps no file from going up, but the upload is not ok:
// pageNotWritten holds the line the error stream got ("The index page <page>
// was not written: Can't write <path>", or "Can't copy <dropped file>") and
// sent the files that went up without it.
UploadResult UploadDriver(const TextList& files, const Text& indexPageName, const Text& scheme, const Text& server,
                          const Text& scriptPath);

// The names of the files in the upload folder. The page name is the index
// page's: the first file named exactly "index.html" takes it, else the first
// named "index.htm" (a generated page when there is none). The others keep
// their (7-bit safe) names where these are free, letter case aside; a file
// whose name the page or an earlier file holds gets the first free "name_N"
// in list order. Each file not under its own name, and each further index
// file (it goes up under its own name), gets a line in notes.
struct UploadName {
  Text path;  // the file to copy
  Text name;  // its name in the upload folder
};
struct UploadNames {
  std::vector<UploadName> files;  // in list order
  bool pageDropped = false;       // a file takes the page name
  TextList notes;
};
UploadNames PlanUploadNames(const TextList& files, const Text& page, bool safe);
