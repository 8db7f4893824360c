// Extraction without an outside tool: where the Windows program hands an
// archive to the desktop shell's ZIP folders, this one unpacks it in process
// with libzip, entry by entry, straight into the target folder, and returns
// when it is done (nothing to wait for).
//
//   if (ExtractZipInto(archive, TakeFreshFolder(...).path)) ...  // the folder taken holds the files
//   if (ExtractZipByShell(archive, target)) ...                  // the same, target made here
#pragma once
#include "lib/text/text.h"

// Unpacks the archive into a folder the caller has taken for it (made, empty,
// its own). Entries that may not be unpacked (see ZipArchive) and damaged
// ones are left out, and entries under another name than the stored one are
// unpacked there, each said on the error stream. False when the archive
// cannot be read or declares more than the unpacking budget has left
// (unpack_budget.h), the folder left as it is; or when it unpacks to more:
// unpacking has stopped then, and the folder is removed.
bool ExtractZipInto(const Text& archive, const Text& folder);
// The same into target, which must not exist yet: it is made here, so
// nothing below it was put there by anyone else; false, with target removed
// again, when nothing could be unpacked.
bool ExtractZipByShell(const Text& archive, const Text& target);
