// The index page of an upload folder: an HTML page that lists the folder's
// files, written into the folder under the page name.
//
//   MakeIndexPage(folder, u"kim.htm");   // folder/kim.htm
#pragma once
#include "lib/text/text.h"

// True when the page file was written.
bool MakeIndexPage(const Text& uploadFolder, const Text& pageName);
