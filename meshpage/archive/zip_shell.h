// Extraction without an outside tool: where the Windows program hands an
// archive to the desktop shell's ZIP folders, this one unpacks it in process
// with libzip, entry by entry, straight into the target folder, and returns
// when it is done (nothing to wait for).
//
//   if (ExtractZipByShell(archive, target)) ...             // target holds the files
//   if (ExtractZipInto(archive, TakeFreshFolder(...).path)) // the same in a folder already taken
#pragma once
#include "lib/text/text.h"

// Unpacks the archive into target, which must not exist yet: it is created
// here, so nothing below it was put there by anyone else. Entries that may not
// be unpacked (see ZipArchive) and damaged ones are left out, and entries
// under another name than the stored one are unpacked there, each said on the
// error stream. False, with target removed again, when the archive cannot be
// read, or declares or unpacks to more than the unpacking budget has left
// (unpack_budget.h); unpacking has stopped then.
bool ExtractZipByShell(const Text& archive, const Text& target);
// The same into a folder the caller has taken for it (made, empty, its own);
// left as it is when the archive cannot be read.
bool ExtractZipInto(const Text& archive, const Text& folder);
