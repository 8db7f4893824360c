// Turning a file reference inside a model file (a texture, a material
// library) into the path of an existing file.
//
// A reference may be relative, an absolute path of another machine, use
// either separator, name the file in another letter case than the disk has
// (Windows compares names without case), or point to a place that no longer
// holds the file. FindReferencedFile tries the reference as it stands, the
// model's own folder, and finally the folder tree below the model's folder.
//
//   Text tex = FindReferencedFile(modelPath, TX("maps\\Wood.PNG"));
#pragma once
#include "lib/text/text.h"
#include "meshpage/model/gons.h"

// The folder of a model path with a separator appended; empty (the current
// folder) for a path without any folder part.
Text ModelFolder(const Text& modelPath);

// The path itself when it exists, else the entry of its folder whose name
// equals the path's file name without regard to case (the first in listing
// order); empty when neither exists.
Text FindExistingPath(const Text& path);

// The path of an existing file for the reference; when none is found, the
// model's folder joined with the reference (separators normalized).
Text FindReferencedFile(const Text& modelPath, const Text& reference);

// The same for a reference made inside an unpacked archive at root, where
// nothing outside root may be named: the reference is read from base (a
// folder inside root, else root itself), a leading separator included, and
// ".." never climbs above root. Tried: the path it names, then its file name
// in the tree below base. When none is found, the path it names inside root.
Text FindReferencedFileInside(const Text& root, const Text& base, const Text& reference);

// Every file and subfolder below the folder, breadth-first, subfolders with a
// trailing separator. Links are listed, never entered.
TextList ListFolderTree(const Text& folder);

// The files of ListFolderTree whose names match the pattern (MatchPattern).
TextList EnumerateFiles(const Text& folder, const Text& pattern);

// The model with its texture paths resolved against its name (the path of
// the file it was read from), each distinct name looked up once; unchanged
// when the model has no name. A model the caller gives up is reused:
// model = ResolveTexturePaths(std::move(model)).
GonsA ResolveTexturePaths(GonsA model);
