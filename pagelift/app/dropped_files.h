// The files of a drop from a file manager.
//
// A drop carries text: a list of URIs, one a line, ending in CR LF
// ("text/uri-list"), or plain paths. Local file URIs ("file:///home/kim/a%20b.png",
// "file://localhost/...", "file:/...") become paths with their percent
// escapes decoded as UTF-8; plain absolute paths are taken as they stand.
// Comment lines ("#..."), other schemes, other hosts and names that are not
// valid UTF-8 or hold a NUL are left out (each with a line on the error
// stream, the program's only place for it).
//
//   TextList paths = GetDroppedFiles("file:///tmp/a.png\r\nfile:///tmp/%E5%86%99.jpg\r\n");
#pragma once
#include <string>
#include <string_view>

#include "lib/text/text.h"

#if !TW_NARROW
// The paths a drop names, in its order.
TextList GetDroppedFiles(std::string_view dropped);
// One line of a drop as a local path (UTF-8 bytes); false when it names none.
bool DroppedLineToPath(std::string_view line, std::string& path);
// A file URI of this machine as a path (UTF-8 bytes, escapes decoded);
// false, with a line on the error stream, for anything else.
bool FileUriToPath(std::string_view line, std::string& path);
#endif
