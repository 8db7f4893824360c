// Whole-file input and output with patience: another program (an editor, a
// virus scanner) may hold a file for a moment, so opens are retried every
// 100 ms for some seconds before they fail and are logged. Waits go through
// plat::GetClock(), so tests never sleep.
//
//   Bytes b = ReadFileBytes(path);             // empty on failure
//   TextList lines = ReadLines(path);          // decoded, without "\r\n"
//   if (!SaveUtf8Bom(path, text, true)) ...    // every write is checked
#pragma once
#include <cstdio>

#include "lib/text/text.h"

// fopen retried every 100 ms for seconds while another program holds the file
// (at least one try, 100 ms wait after every such failure); nullptr for an
// empty path, at once for any other failure, or when every try failed.
// The caller closes the stream with fclose.
std::FILE* Open_File(const Text& path, const char* mode, int seconds);

// Whole-file reads take regular files of at most this many bytes (4 GiB
// less one, the limit of the model readers); anything else is refused, so no
// read runs without end.
constexpr uint64_t kWholeFileLimit = (uint64_t{1} << 32) - 1;

// The whole file; empty when it cannot be opened within 10 seconds or is no
// regular file ("Can't open rb  " + path logged), or cannot be read to its
// end or holds more than maxBytes ("Can't read rb  " + path logged).
Bytes ReadFileBytes(const Text& path, uint64_t maxBytes = kWholeFileLimit);
// The file replaced by the bytes, through a temporary file beside it that is
// renamed over it (the mode kept), so a failed write leaves the old content;
// false when nothing can be opened for writing or the file is read-only
// ("Can't open wb  " + path logged), or the bytes cannot all be written
// ("Can't write wb  " + path logged).
[[nodiscard]] bool WriteFileBytes(const Text& path, const Bytes& bytes);
// The text as UTF-8, with EF BB BF in front when withMark is set.
[[nodiscard]] bool SaveUtf8Bom(const Text& path, const Text& text, bool withMark);
// The decoded text of an existing file; empty text for a missing one.
Text ReadTextFile(const Text& path);
// The decoded lines without their "\r\n".
bool ReadLines(const Text& path, TextList& out);
TextList ReadLines(const Text& path);

#if !TW_NARROW
// How long FileWait waits to open a file for reading (seconds).
// The registry value "Wait_MaxCount_sec" under the product key's "FileWait".
unsigned FileWaitSeconds();

enum class FileWaitMode {
  kRead,   // read, others may not write
  kWrite,  // create or truncate, read and write, exclusive
};
// Opens the file, waiting while another program holds it (reading: up to
// FileWaitSeconds(); writing: 10 seconds). A missing file is opened once for
// reading; any failure other than a sharing violation ends the wait at once.
// nullptr on failure; the caller closes the stream with fclose.
std::FILE* FileWait(const Text& path, FileWaitMode mode);

// A whole file's bytes as text: raw, UTF-16LE units without looking for a mark;
// otherwise by byte-order mark (FF FE, FE FF, EF BB BF), else by an XML
// declaration naming UTF-8, else by DecodeText.
Text ReadTextArchive(const Bytes& content, bool raw);
// False (out empty) when the file is missing, empty or cannot be opened.
bool LoadTextFile(const Text& path, Text& out);
// Raw: the UTF-16LE units. Otherwise code page 932 when that loses nothing,
// else FF FE and the UTF-16LE units.
Bytes WriteTextToArchive(const Text& text, bool raw);
// The file replaced by the text as WriteFileBytes replaces it (nothing
// logged); with raw, FF FE goes in front.
[[nodiscard]] bool SaveTextFile(const Text& path, const Text& text, bool raw);
// Loading: the text split at "\r\n", appended to lines.
bool SerializeLines(const Bytes& content, TextList& lines, bool raw);
// Storing: every line followed by "\r\n", through WriteTextToArchive.
Bytes SerializeLines(const TextList& lines, bool raw);
// Loading: lines resized to count (at most one more than the content has
// bytes) and filled with the content's byte lines (each byte one character;
// "\n" or "\r\n" ends a line), stopping at the end.
bool ReadLinesText(const Bytes& content, TextList& lines, size_t count);
// Storing: the first count lines, every character as its low eight bits,
// with nothing between them.
Bytes WriteLinesText(const TextList& lines, size_t count);

// True when the file starts with FF FE or FE FF.
bool IsUtf16File(const Text& path);
// Makes sure a text file is stored as UTF-16LE with FF FE, rewritten as
// SaveTextFile does; false, with the file left as it was, when it cannot be
// read or written.
[[nodiscard]] bool ConvertToUtf16File(const Text& path);
#endif
