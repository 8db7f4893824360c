// Model dumps: a model as a ".qmo" file (OBJ text with its materials in the
// same file) in the dated work folder, so that every intermediate model a
// reader builds can be looked at. The COLLADA reader dumps each mesh it
// reads, each placed part before and after its placement, and the model it
// gives.
//
//   DumpQMO(model);   // <work folder>/<%Y%m%d>/<%H%M>_0007.3.qmo
//
// The files are numbered by one counter for the whole run: "%H%M_", the
// counter with at least four digits, "." and the part count for a model of
// more than one part, ".qmo". A name that is in use (another run dumps into
// the same folder) is skipped: the counter goes on to the next number, and
// the file's name is taken before it is written. When the preference
// is_open_dump_qmo is set, the first dump of the run opens the folder in the
// file explorer (or, when the desktop cannot, says where it is).
#pragma once
#include <cstdint>

#include "lib/text/text.h"
#include "meshpage/model/gons.h"

// Writes the model; false when it has no parts (nothing happens then, the
// counter stays) or when the file cannot be written (the counter moved on).
bool DumpQMO(const GonsA& model);
// The same for a model made of that one part; its name never has a part count.
bool DumpQMO(const Gons& part);
// The same as DumpQMO (part) without copying it: the part is lent to a
// one-part model for the write and given back.
bool DumpPart(Gons& part);

// The preference "is_" + key read as a whole number (as strtol does, then
// narrowed to 16 bits) is not 0.
bool IsPreferenceSet(const Text& key);

// The number the next dump gets.
uint64_t DumpCounter();

// What writes a dump (Export_OBJ unless replaced): tests and the fuzz target
// put their own in place, which take no names on disk. Returns the previous writer.
using DumpWriter = bool (*)(const GonsA& model, const Text& path);
DumpWriter SetDumpWriter(DumpWriter writer);
// Sets the counter (tests).
void SetDumpCounterForTest(uint64_t counter);
