// ZIP extraction: an archive becomes a folder of plain files that the readers
// search for the file they want.
//
// The archive's directory is read in process first (ZipArchive): an archive
// that cannot be read, has more entries or declares more bytes than the
// conversion's unpacking budget has left (unpack_budget.h) is not unpacked at
// all. Then the first extraction tool on PATH ("unzip", else "7z") unpacks it
// into a staging folder under the work folder, watched and with a time limit,
// and what it unpacked moves to the target <work folder>/zip_func/<archive
// name>. Both folders are taken by making them (TakeFreshFolder), the next
// numbered name when one is in use, so runs side by side never share one.
// Without a tool, when the tool fails or runs past its time limit, or
// when the archive holds anything a tool should not be given (names it would
// spell otherwise or that get another name, links, devices, encrypted or
// escaping entries, or an archive name the tools read as a pattern), libzip
// unpacks it in process (ExtractZipInto). The two command lines are
// printed on the error stream before a tool runs, as users know them, with
// the target folder the files end up in; the tool itself runs from an
// argument vector, never through a command interpreter.
//
//   Text folder = ExtractZip(path);   // empty: not a ZIP archive, or not unpacked
#pragma once
#include <string>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/model_source.h"

// The folder holding the archive's files (a new one per call; it stays on
// disk), or empty when the file is not a ZIP archive or could not be unpacked.
// When no folder can be taken for it, that is said on the error stream and
// noted as why no model was read (NoteWhyNoModel).
Text ExtractZip(const Text& archive);
// The same for a model file being read: the signature test uses its bytes
// (the unpacking itself opens the archive again).
Text ExtractZip(ModelSource& archive);

enum class ToolResult {
  kDone,     // unpacked
  kFailed,   // no tool, or it failed or ran too long: another way may try
  kStopped,  // too big or too many entries: nothing else tries
};

// Prints the two command lines (with target), unpacks with a tool into a
// staging folder, then moves the files to target, a folder the caller took
// for them (TakeFreshFolder).
ToolResult ExtractZipByTools(const Text& archive, const Text& target);
// The staging folder <work folder>/<archive name> (taken) after a tool
// unpacked into it; empty unless kDone (what a tool left is removed then).
ToolResult ExtractToTemp(const Text& archive, Text& staging);
// Runs the first tool found on the archive, into folder. Afterwards only
// plain files and folders stay there.
ToolResult RunUnzipTools(const Text& archive, const Text& folder);
// The tool is found on PATH.
bool IsCommandAvailable(const Text& tool);
// The two lines as printed: "unzip   "<archive>"   -d "<folder>"" and
// "7z x "<archive>" -y -o"<folder>"".
TextList UnzipCommandLines(const Text& archive, const Text& folder);
// What runs: the argument vector for "unzip" or "7z" (OS paths).
std::vector<std::string> ToolArguments(const Text& tool, const Text& archive, const Text& folder);
// False for an archive path holding "*", "?", "[" or "]", which both tools
// would read as a pattern of archive names.
bool ToolsTakeName(const Text& archive);

// What interrupted runs left in their staging folders, removed: each staging
// folder a tool unpacks into is marked while the tool runs (a file
// ".<staging name>.unpacking" beside it in the work folder), and a marked
// folder that no live run holds is removed with everything in it, then its
// marker. For the start of a run; only lists the work folder when it exists.
void SweepUnpackLeftovers();

// Moves every file of the folder tree source to the same relative place under
// target (a rename, else a copy and a delete); source folders stay. A source
// that is no folder is read as a file pattern ("dir/*.obj"). False for an
// empty, missing or same source and target; else true, whatever single files did.
bool CopyFolderFiles(const Text& source, const Text& target);
