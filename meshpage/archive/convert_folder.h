// Fresh places for files a reader has to write before a model can be used:
// a folder of its own taken under a name and its numbered neighbours, a new
// time-stamped folder per call in the "convert" area beside the programs'
// work folders, and a short form of a long path for a console caption.
//
//   FreshName target = TakeFreshFolder(folder + "/a.zip", archive + " not unpacked");  // a.zip, a.000.zip, ...
//   if (target.path.empty()) ...                       // said on the error stream
//   Text dir = GetConvertFolder(".amf", modelPath);    // <temp>/Tarnwell.tmp/convert/amf/<yymmdd>/<hhmmss>
#pragma once
#include <functional>

#include "lib/folders/fresh_names.h"
#include "lib/text/text.h"

// The folder path, else the first free of <folder>/<title>.000[.<ext>] ..
// <title>.999[.<ext>], taken by making it (TakeNumberedPath), so no other run
// gets it too, and held until the conversion is done; the folder it goes in
// is made first (TakeInFolder). When none can be taken, one line on the
// error stream says so, what first (what the run does without it), then that
// every name from the first to the last is in use in the folder, or that no
// folder can be made in it, with the system's reason, and last ": <modelPath>"
// when one is given; no path then.
FreshName TakeFreshFolder(const Text& path, const Text& what, const Text& modelPath = Text());
// The numbering of TakeNumberedPath for names that taken says are in use. With next, the
// numbers start there and next is left after the one given, so a caller that
// asks again for the same name goes on where the last search ended.
Text MakeUniqueName(const Text& path, const std::function<bool(const Text&)>& taken, int* next = nullptr);

// A new folder, created, for files made from the model at modelPath: under
// <parent of the work folder>/convert/<lower-case extension of name>/, named
// by the local time "%y%m%d/%H%M%S" (TakeFreshFolder); empty when no free
// name is left or the folder cannot be made (said on the error stream,
// naming the model). The first call of a run queues every folder of the work
// folders' parent for removal at exit, so those still empty then go.
Text GetConvertFolder(const Text& name, const Text& modelPath);

// Every subfolder of the folder at every depth, breadth first, each with a
// trailing separator (under the caption ShortenPath(folder, 20) + " Enumerate folders ...").
TextList EnumerateFolders(const Text& folder);

// The path itself when it is not longer than limit; else the root and first
// folder, "...", and as many trailing parts as fit ("C:\data\...\x.obj"); the
// file name alone when even that does not fit.
Text ShortenPath(const Text& path, size_t limit);
// "X:" of a drive path, or two separators and the server name of a network
// path; empty otherwise.
Text PathRoot(const Text& path);
// The position of the first c at or after start (never inside a double-byte
// character); -1 when there is none.
long FindCharPos(const Text& text, Char c, size_t start);
