// What the archive code records: a debug dump line for every step that goes
// wrong. What the user must know (an entry left out or unpacked under another
// name, unpacking stopped) goes on the error stream too, through TellUserUtf8
// (lib/log/tell_user.h).
//
//   ReportZip("not a readable ZIP archive", path);   // "ExtractZip   not a ...   <path>"
#pragma once
#include "lib/text/text.h"

// "ExtractZip   " + what + "   " + name in the debug dump.
void ReportZip(const Text& what, const Text& name);
