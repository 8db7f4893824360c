// Taking paths apart and putting them together, and the system paths.
//
// Both '\' and '/' separate parts when a path is taken apart; paths built here
// use kPathSep ('/'). The POSIX root "/" is kept as a root part; the network
// path rules apply only to paths that start with two backslashes. In the narrow
// build every scan steps over double-byte characters, so a trail byte 0x5C is
// never taken for a separator.
//
//   GetFolder(TX("a/b/c.txt"))  -> "a/b"
//   GetFileTitle(TX("a.tar.gz")) -> "a.tar",  GetExt -> "gz"
//   ChangeExt(TX("d/a.txt"), TX("htm")) -> "d/a.htm"
#pragma once
#include "lib/text/text.h"

// The separator that built paths use.
constexpr Char kPathSep = '/';

// True for '\' and '/'.
inline bool IsSeparator(Char c) { return c == '\\' || c == '/'; }
// True when the path starts with two backslashes.
bool HasUncPrefix(const Text& path);

// The path with c appended unless it is empty or already ends in a separator.
Text AddSeparator(const Text& path, Char c = kPathSep);
// The path without one trailing separator.
Text RemoveSeparator(const Text& path);
bool EndsWithSeparator(const Text& path);
bool StartsWithSeparator(const Text& path);
#if !TW_NARROW
// The path without one leading separator.
Text RemoveLeadingSeparator(const Text& path);
#endif

// The text before the last backslash, else before the last slash; a single
// kPathSep when there is neither.
Text GetFolder(const Text& path);
// The text after the last backslash, else after the last slash; the whole path
// when there is neither.
Text GetFileName(const Text& path);
// Empty for a name that is empty, a single blank or holds "?"; else the text
// after the last "." of the name (empty without one).
Text GetExt(const Text& path);
Text GetExtLower(const Text& path);
// The name before its last "."; the whole name without one.
Text GetFileTitle(const Text& path);
// The folder and title; a path without folder keeps no separator in front.
Text RemoveExt(const Text& path);
// RemoveExt + "." + extension ("." not doubled; an empty extension removes it).
Text ChangeExt(const Text& path, const Text& ext);

// Splits at both separators, drops empty parts (the first two, which hold a
// network prefix, are kept) and joins with separator; no trailing separator.
// A path that was only a root stays that root.
Text NormalizeSeparators(const Text& path, Char separator = kPathSep);

#if !TW_NARROW
// The forms that the string class of the wide program had, with its rules for
// a path without any separator.
constexpr Char kNoFileName[] = u"????????.???";
Text GetFileNameCs(const Text& path);   // "????????.???" without a separator
Text GetExtCs(const Text& path);        // that name itself for an empty/blank/"????????.???" name
Text GetFileTitleCs(const Text& path);  // "????????" for such a name
#endif

// ---- System paths ----
// The long form of a path (Linux has no short names: the path unchanged).
Text GetLongPath(const Text& path);
// The program file's path; empty when the system cannot give it.
Text GetModulePath();
// Empty when the system cannot give it or the name cannot be held.
Text GetCurrentFolder();
// The variable's value; empty when it is not set or cannot be held.
Text GetEnv(const Text& name);
// A bare program name looked up on PATH only (never in the current folder);
// the full path, or empty when it is not found.
Text FindOnPath(const Text& name);
