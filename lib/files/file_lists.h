// Listing a folder and filtering lists of paths.
//
// A listing gives full paths: folder + kPathSep + name, with kPathSep appended
// for a folder. Entries come sorted by name with ASCII letters folded (the same
// order on every run); a name the library text cannot hold is logged and left
// out. Links are listed as files and never entered.
//
//   TextList txt = FindFiles(dir, TX("*.txt"));
#pragma once
#include "lib/text/text.h"

// A pair of lists; the first two elements are meaningful.
using TextListPair = std::vector<TextList>;

// The entries of the path's folder (of its folder when the path is not one);
// with skipDots clear "." and ".." come first.
TextList ListFiles(const Text& path, bool skipDots);
// The files of ListFiles(path, true) that MatchPattern accepts.
TextList FindFiles(const Text& path, const Text& pattern);
TextList ListSubfolders(const Text& path);
#if !TW_NARROW
// The subfolders of every depth, level by level.
TextList ListSubfoldersAll(const Text& folder);
#endif

// Entries that do not end in a separator and match the pattern.
TextList SelectFiles(const TextList& list, const Text& pattern);
// Entries that end in a separator.
TextList CollectSubfolders(const TextList& list);
// The file name against a pattern, case ignored: "" and "*" match all, "*.*"
// names with a dot, otherwise the pieces between "*" in order ("?" is plain).
bool MatchPattern(const Text& path, const Text& pattern);

#if !TW_NARROW
// (names longer than a non-empty prefix/suffix that start/end with it, the others).
TextListPair SplitByAffixes(const TextList& list, const Text& prefix, const Text& suffix);
TextList FilterByAffixes(const TextList& list, const Text& prefix, const Text& suffix);
TextList FilterOutByAffixes(const TextList& list, const Text& prefix, const Text& suffix);
// (png/jpg/bmp/svg files whose name starts with prefix, the others).
TextListPair SplitImageFiles(const TextList& list, const Text& prefix);
TextList FirstOfPair(const TextListPair& pair);
TextList SecondOfPair(const TextListPair& pair);
#endif
