// Fresh names for what one run writes: a folder named for the time of the
// run inside a given folder (meshpage's output folder, pagelift's upload
// folder), and distinct file names for the files copied into it.
//
//   const Text folder = NewTimeFolder(GetDateFolder());   // <date folder>/143005, or 143005_1 ...
//   std::set<Text> taken;
//   const Text name = TakeDistinctName(TX("a.png"), taken);  // "a.png", next time "a_1.png"
#pragma once
#include <set>

#include "lib/text/text.h"

// parent + "/" + "%H%M%S" of now; when that exists already (a run in the
// same second), with "_1", "_2", ... appended (up to "_9999"). The folder is
// made here, so the name is the caller's own even while other processes take
// names in the same parent; one that cannot be made (no parent) is given as
// the first free name, for the caller to make with its parents.
Text NewTimeFolder(const Text& parent);

// name.ext -> name_N.ext (name -> name_N without an extension).
Text NumberedName(const Text& name, int n);

// The name, or NumberedName for the first N that is free; the chosen name goes
// into taken (names compared lower-cased, as a server's file system may).
Text TakeDistinctName(const Text& name, std::set<Text>& taken);
