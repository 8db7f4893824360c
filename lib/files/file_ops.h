// Existence tests and file operations: copy and move with the target folder
// made on the way, folder creation with every missing level, deletion with the
// Windows rules (a read-only file stays).
//
//   if (CopyFileTo(src, AddSeparator(dir) + GetFileName(src), false)) ...
#pragma once
#include "lib/text/text.h"

// With emptyIsMissing set, an empty file (not a folder) counts as missing.
// A network path (two leading backslashes) is tested with the access test.
bool FileExists(const Text& path, bool emptyIsMissing);
bool FolderExists(const Text& path);
// True when the folder (the path's folder when the path is not a folder) holds
// no entry; a folder that cannot be listed counts as empty.
bool IsFolderEmpty(const Text& path);

#if !TW_NARROW
// The folder as given (not its parent when it is a file).
bool IsFolderEmptyCs(const Text& path);
// Attribute bits after removing one trailing separator; 0 when unreadable.
uint32_t GetPathAttributes(const Text& path);
#endif

// Copies source onto target, creating the target's folder. False without
// touching anything when the source is missing, when failIfExists and the
// target exists, or when the folder cannot be made. Keeps mode and mtime.
[[nodiscard]] bool CopyFileTo(const Text& source, const Text& target, bool failIfExists);
#if !TW_NARROW
// As CopyFileTo; a move that cannot rename copies and then deletes the source,
// only after the copy succeeded.
[[nodiscard]] bool MoveFileTo(const Text& source, const Text& target, bool failIfExists);
// Deletes file when its modification time and the reference's fall in
// different 4-second steps; always true.
bool DeleteIfOutdated(const Text& file, const Text& reference);
// Sets the modification time (0 means now), keeping the access time.
bool SetModifiedTime(const Text& path, int64_t time);
#endif

// Creates the folder with every missing level; logs "Can't create " + the
// level that failed and stops there.
[[nodiscard]] bool CreateFolder(const Text& path);
#if !TW_NARROW
// The string-class form: its log text is "フォルダが作成できません" + the path.
[[nodiscard]] bool CreateFolderCs(const Text& path);
#endif

// Deletes a file as the C library's remove does on Windows: false for a
// read-only file, a folder or a missing path.
bool RemoveFile(const Text& path);
// Removes an empty folder; false when it holds anything or is missing.
bool RemoveFolder(const Text& path);
