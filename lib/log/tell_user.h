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
//
// Each message starts a line of its own, also while a progress line (the
// console meter's, ending in "\r" so that the next one overwrites it) stands
// on the stream: on a terminal that line is blanked first, so nothing of it
// shows beside the message; in a file or a pipe it is ended with a line end.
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

// A name (UTF-8) as a message shows it: in double quotes when it begins or
// ends with a blank or holds a control character (written as an escape:
// "\t", "\x1b"), so that nothing of it hides; else as it is.
std::string VisibleName(std::string_view utf8);

// The line as the user reads it on a stream: UTF-8.
std::string UserText(const Text& line);
// UTF-8 bytes written whole to the stream, then flushed.
void PrintUtf8(std::FILE* stream, std::string_view utf8);

// ---- The progress line on the error stream ----
// Writes a progress line (bytes as they are; it ends in "\r"); it stands
// until it is blanked, ended or overwritten by the next one.
void WriteProgressLine(std::string_view line);
// Blanks a standing progress line: `width` blanks, or more when a wider line
// was written since the last blanking, then "\r". False, and nothing
// written, when no progress line stands: a message has taken its place.
bool BlankProgressLine(size_t width);
// What stands of a progress line is blanked (terminal) or ended with a line
// end (file, pipe), so that what follows starts a line of its own (a message,
// the prompt). Nothing happens when the line is clear.
void EndProgressLine();
