// One press of the upload button: the listed files are copied into a fresh
// upload folder "<work folder>/<%Y%m%d>/<%H%M%S>", the folder gets its index
// page (a dropped "index.htm" or "index.html" renamed to the page name, else
// one built by MakeIndexPage), and every file of the folder is posted
// (UploadFiles). After a successful upload the copies of the one before are
// deleted, and this upload's copies are kept until the next success or the
// end of the program; a failed upload keeps its copies.
//
//   UploadResult r = UploadDriver(files, u"kim.htm", u"", u"", u"");   // scheme, server, script from the settings
//   if (!r.ok) ... show what failed ...
#pragma once
#include "lib/text/text.h"
#include "pagelift/app/upload_request.h"

// ok only when every file of the upload folder was posted (UploadFiles says
// what was not). Not ok, with nothing posted, when no listed path is an
// existing file, or when the upload folder cannot be made or a file cannot be
// copied (a line on the error stream; every listed file is then not
// delivered). Folders in the list are skipped.
UploadResult UploadDriver(const TextList& files, const Text& indexPageName, const Text& scheme, const Text& server,
                          const Text& scriptPath);
