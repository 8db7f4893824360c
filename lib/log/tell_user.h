// What the user must know about a run (a file not written, an entry left
// out): one line on the error stream, besides the debug dump record.
//
// The stream gets UTF-8, so that names code page 932 cannot hold reach the
// user whole (in the UTF-16 build an OS name's '\' shows as '\'); the line
// is written whole and flushed. The dump gets the line in the build's text,
// without the program name that may stand before it on the stream.
//
//   TellUser("meshpage", TX("model not written: ") + path);   // "meshpage: model not written: <path>"
//   TellUser(TX("Can't copy ") + path);                        // "Can't copy <path>"
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "lib/text/text.h"

// The line on the error stream and in the debug dump.
void TellUser(const Text& line);
// program + ": " + the line on the error stream; the line alone in the dump.
void TellUser(std::string_view program, const Text& line);
// The same for a line that is UTF-8 already; the dump gets it in the build's text.
void TellUserUtf8(std::string_view program, const std::string& utf8Line);

// The line as the user reads it on a stream: UTF-8.
std::string UserText(const Text& line);
// UTF-8 bytes written whole to the stream, then flushed.
void PrintUtf8(std::FILE* stream, std::string_view utf8);
