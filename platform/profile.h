// The Windows profile calls: read and write one key of an INI file.
//
// Every reader and writer of INI files in the tool set (these calls, the
// library's own INI reader, the typed settings store on top of them) goes by
// one grammar, so that a file gives one answer whoever reads or writes it:
//   - CR LF, a lone CR and a lone LF each end a line;
//   - a header is a line "[" name "]" (text after "]" ignored); its section
//     runs to the next header;
//   - a key line holds "=" and is neither a comment (";") nor a header; the
//     key is the text before the first "=", the value the text after it, less
//     one pair of enclosing quotes ('"' or '\'');
//   - names and values lose the blanks around them (the C white space and
//     the Unicode space characters); names compare without regard to case;
//   - a section written more than once counts at its last header (a value
//     in an earlier one is never read nor written; deleting the section
//     takes them all), a key written more than once at its first line in
//     that section.
// Files are read as UTF-16LE/BE with a byte-order mark, UTF-8 (with or
// without the mark) or code page 932; bytes that do not decode read as U+FFFD.
//
// A write changes only the lines it writes, in the file's own encoding and
// line end (a new file is UTF-8 with CR LF): every other byte of the file
// stays as it was, an odd last byte of a UTF-16 file too. A write that the
// file's encoding cannot hold (a character beyond code page 932, a key that
// does not decode) is refused and leaves the file alone.
//
// Texts and paths are UTF-8; a path may use '\' or '/' as separators.
// Writes take a lock on the file's folder, write a temporary file and rename
// it over the original (a link stays, the file it names is replaced); a write
// that changes nothing leaves the file alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- The grammar, for readers that hold the lines themselves ----

// The lines of a UTF-8 text.
std::vector<std::string> CutProfileLines(const std::string& utf8);
// The text without the blanks around it.
std::string TrimProfileBlanks(std::string_view s);
// The section that counts: its header line and one past its last line.
bool FindProfileSection(const std::vector<std::string>& lines, const std::string& section, size_t& head,
                        size_t& end);
// The key line that counts between head and end, and its value when asked for.
bool FindProfileKey(const std::vector<std::string>& lines, size_t head, size_t end, const std::string& key,
                    size_t& at, std::string* value);
// The value of the key in the section; false when either is missing or empty.
bool FindProfileValue(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
                      std::string& value);

// ---- The calls ----

// GetPrivateProfileString: the value, or the default (trailing blanks of the
// default removed) when the file, section or key is missing. The result is
// cut to maxUnits - 1 UTF-16 units, as the Windows call cuts to its buffer.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path, size_t maxUnits = 1024);
// True and the value when the key exists.
bool FindPrivateProfileValue(const std::string& section, const std::string& key, const std::string& path,
                             std::string& value);
// GetPrivateProfileInt: a missing or empty value gives the default; otherwise
// the leading number (blanks, sign, decimal digits or "0x" hex), 0 when there
// is none; wraps to 32 bits as the Windows call does.
int32_t GetPrivateProfileInt(const std::string& section, const std::string& key, int32_t def,
                             const std::string& path);
// WritePrivateProfileString: key == nullptr deletes the section, value ==
// nullptr deletes the key. A value goes where a read finds it: into the key
// line that counts, else after the last line of the section that counts. A
// delete takes every line a read could fall back on (every line of the key in
// that section, every section of the name), so the key reads as missing.
// False on an empty section, on names or values that
// would break the file's line structure (line breaks, '=' in a key, ']' in a
// section), on text the file's encoding cannot hold, on a file that cannot be
// read or written.
[[nodiscard]] bool WritePrivateProfileString(const std::string& section, const std::string* key, const std::string* value,
                               const std::string& path);
[[nodiscard]] bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path);

// --- Shared by the profile and registry files ---

// Reads a whole file (UTF-8 path, '\' taken as '/'); false when it cannot be
// opened or is larger than maxBytes. A missing file sets *missing.
bool ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes, bool* missing = nullptr);

// Read-modify-write under an exclusive lock on the file's folder (of the file
// a link names: see WriteTarget, which also says where a dangling link writes).
// update gets the current bytes (exists == false: no file) and fills out; it
// returns false to abort without writing. When out equals the current bytes
// nothing is written (nor when there is no file and out is empty). The new
// file is a temporary file in the same folder, flushed and renamed over the
// old one; it keeps the old file's mode, or
// gets newMode. createFolder makes a missing folder (mode 0700).
[[nodiscard]] bool UpdateFileLocked(const std::string& path,
                      const std::function<bool(const std::string& current, bool exists, std::string& out)>& update,
                      unsigned newMode, bool createFolder, size_t maxBytes);

// Case fold for names that compare without regard to case (ASCII, Latin-1,
// Greek, Cyrillic and full-width Latin letters).
std::string FoldCaseUtf8(const std::string& s);
bool EqualsNoCaseUtf8(const std::string& a, const std::string& b);

}  // namespace plat
