// What the archive code says: a debug dump line for every step that goes
// wrong, and a line on the error stream for what the user must know (an entry
// left out or unpacked under another name, unpacking stopped).
//
//   ReportZip("not a readable ZIP archive", path);   // "ExtractZip   not a ...   <path>"
//   TellUserUtf8(TextToUtf8(path) + ": \"" + entry.shown + "\" left out (link)");
#pragma once
#include <string>

#include "lib/text/text.h"

// "ExtractZip   " + what + "   " + name in the debug dump.
void ReportZip(const Text& what, const Text& name);
// A line on the error stream, flushed. UTF-8, so that names code page 932
// cannot hold reach the user whole.
void PrintErrorUtf8(const std::string& line);
// "meshpage: " + line on the error stream, and the line in the debug dump.
void TellUserUtf8(const std::string& line);
