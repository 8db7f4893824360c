// Turning a file reference inside a model file (a texture, a material
// library) into the path of an existing file.
//
// A reference may be relative, an absolute path of another machine, use
// either separator, name the file in another letter case than the disk has
// (Windows compares names without case), or point to a place that no longer
// holds the file. FindReferencedFile tries a full reference as it stands,
// then the model's own folder (never the current folder: a relative
// reference is the model's), and finally the folder tree below the model's
// folder.
//
//   Text tex = FindReferencedFile(modelPath, TX("maps\\Wood.PNG"));
//
// The lookups of one conversion share what they list: while a
// ReferencedFilesScope lives (the driver holds one over each conversion,
// reader selection one for each file it reads), every folder is listed at
// most once, and a name is found in a tree through an index of the names
// listed so far, the walk going on only as far as a lookup needs. A model
// naming a thousand missing textures walks its tree once, not a thousand
// times. The answers are those of the plain walk over the folders as they
// were when first listed: nothing a conversion writes lies in a tree it looks
// names up in (archives unpack into fresh folders of the work folder, the
// output goes to a fresh folder).
#pragma once
#include <vector>

#include "lib/text/text.h"
#include "meshpage/model/gons.h"

// Scopes nest: one made while another lives joins it. Made and ended on the
// thread that runs the conversion, while no lookup runs.
class ReferencedFilesScope {
 public:
  ReferencedFilesScope();
  ~ReferencedFilesScope();
  ReferencedFilesScope(const ReferencedFilesScope&) = delete;
  ReferencedFilesScope& operator=(const ReferencedFilesScope&) = delete;

 private:
  bool outermost_;
};

// The folder of a model path with a separator appended; empty (the current
// folder) for a path without any folder part.
Text ModelFolder(const Text& modelPath);

// The path itself when it exists, else the entry of its folder whose name
// equals the path's file name without regard to case (the first in listing
// order); empty when neither exists.
Text FindExistingPath(const Text& path);

// The full path of an existing file for the texture reference (a relative
// answer is joined to the current folder, so it never depends on where the
// program stands later); the scope keeps which reference of which model gave
// it (ReferencesTo). When none is found: KeptTextureName of the reference,
// and "texture not found: <reference>: <model path>" on the error stream,
// once per reference and model while the outermost scope lives (once per
// conversion). A file that is there under a name code page 932 cannot hold
// (decoding gave the reference a "_" for each character it lacks; listings
// leave such names out) is said so in its place: "the texture name cannot be
// held in code page 932: <reference with the OS name, in UTF-8>: <model
// path>". An empty reference gives the empty text.
Text FindReferencedFile(const Text& modelPath, const Text& reference);
// The path FindReferencedFile finds for the reference, the same way; empty
// when none is found. Nothing is said and the scope keeps nothing of it: a
// reference only tried (an entry of a texture's url list).
Text LookUpReferencedFile(const Text& modelPath, const Text& reference);

// The same for a reference made inside an unpacked archive at root, where
// nothing outside root may be named: the reference is read from base (a
// folder inside root, else root itself), a leading separator included, and
// ".." never climbs above root. Tried: the path it names, then its file name
// in the tree below base. When none is found, the reference kept and said
// as above, naming the model at modelPath (the file the user knows, such as
// the package itself).
Text FindReferencedFileInside(const Text& modelPath, const Text& root, const Text& base, const Text& reference);
// The path the reference names so, whether anything is there or not: root
// (without its trailing separator), then "/" and each part below it; root
// itself when the reference names no part below it.
Text PathNamedInside(const Text& root, const Text& base, const Text& reference);

// What a part keeps for a texture that is not found or cannot be used: the
// reference as the model wrote it, a full path (of some machine) by its file
// name only, so that no folder of this machine goes to the web with the page.
Text KeptTextureName(const Text& reference);

// A reference as a model wrote it, and the path of that model.
struct FileReference {
  Text reference;
  Text modelPath;
  bool operator==(const FileReference&) const = default;
};

// The references that the lookups resolved to this found path while the
// outermost scope lives, distinct, in the order first looked up; empty
// without a scope or for a path no lookup gave. Several references may lead
// to one file ("wood.png", "maps/../wood.png"), from one model or several.
std::vector<FileReference> ReferencesTo(const Text& found);

// "meshpage: <line>: <model path>" on the error stream (and in the debug
// dump), once per line and model while the outermost scope lives, as the
// lookups say what they do not find (textures, the OBJ reader's material
// library) and readers say what a file holds less of than it declares or
// what they leave out (reader selection may hand one file to the same reader
// twice within its scope); every time without a scope. The same name said of
// two models is two lines.
void TellOnce(const Text& line, const Text& modelPath);

// Drops the folder listings the scope holds, for a conversion whose lookups
// are over; what was found and said stays. A later lookup lists afresh.
void ForgetFolderListings();

// Whether a texture path is a full path (it starts with a separator): every
// file the lookups found is one, and no name they kept for a file not found
// is. Such a name is never looked for again: least of all against the
// current folder, where a file of that name is not the model's.
bool IsFullPath(const Text& path);

// Every file and subfolder below the folder, breadth-first, subfolders with a
// trailing separator. Links are listed, never entered.
TextList ListFolderTree(const Text& folder);

// The files of ListFolderTree whose names match the pattern (MatchPattern).
TextList EnumerateFiles(const Text& folder, const Text& pattern);

// The model with its texture paths resolved against its name (the path of
// the file it was read from) by FindReferencedFile, each distinct name looked
// up once; unchanged when the model has no name. A model the caller gives up is reused:
// model = ResolveTexturePaths(std::move(model)).
GonsA ResolveTexturePaths(GonsA model);
