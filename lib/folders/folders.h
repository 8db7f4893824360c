// Where the tool set keeps things: the temp folder, the program's work folder
// and its dated subfolder, the rescue folder that keeps a copy of a page
// before it is overwritten, the settings folders under the common documents
// folder, the special folders, the program's path and arguments, and a
// program found by name. Paths are built with kPathSep.
//
//   Text out = GetDateFolder();                 // <temp>/Tarnwell.tmp/<title>/<%Y%m%d>/
//   RescueCopy(page, true);                     // <temp>/Rescue/<page folder>/<title>.000.<ext>
//   Text ini = AddSeparator(GetIniFolder()) + TX("Tarnwell.ini");
#pragma once
#include "lib/text/text.h"
#include "platform/folders.h"

// ---- System folders ----
// The system's temp path in its long form; a path with "Windows" in it
// becomes <common documents>/Temp/Temp; failing that the first of TMP,
// TMPDIR, TEMP; failing that a per-user folder that is made here. Ends in a
// separator only when the system gave one. A temp folder refused on the way
// (a link, another user's, a name the program cannot hold) is said to the
// user once a run, with the one used instead (NoteToUser).
Text GetTempFolder();
// The rule behind GetTempFolder, with the system's temp path and the shared
// temp root ("/tmp") given, and why the system's own folder was refused
// ("<words>: <path>"; empty when it was not).
Text GetTempFolderFrom(const Text& systemTemp, const Text& sharedTemp, const std::string& systemRefused = {});
// The logged-on user's name; empty when unknown.
Text GetUserNameText();
// A special folder (plat::kCsidl...) without trailing separator; empty when
// the system has none.
Text GetSpecialFolder(int csidl);

// ---- The program ----
// The program's arguments as the front end saved them, program path first.
TextList GetSavedArguments();
void SetSavedArguments(const TextList& arguments);
// The program's path. When the saved first argument names another file than
// the module, both are written to the error stream; an empty argument list is
// reported there once a run.
Text get_arv();

// ---- Work, date and rescue folders ----
// <temp>/Tarnwell.tmp/<program title>/ (the date "%Y%m%d" without a program
// path); not made.
Text GetWorkFolderPath();
// The work folder, made; with trailing separator. When it cannot be made,
// <common documents>/Temp/Temp/Tarnwell.tmp/<module title>/ (logged, not
// made), and the user is told once a run which folder refused it and why.
Text GetWorkFolder();
// <work folder>/<today "%Y%m%d">/, made; the work folder when that fails
// (told as the work folder's fallback is).
Text GetDateFolder();
// <temp>/Rescue/<the path's folder with ":" and "%" as separators>, without
// trailing separator; "." and ".." are resolved first, so it never leaves Rescue.
Text GetRescuePath(const Text& path, bool create);
// Copies an existing file into its rescue folder, with numbered set under the
// first free <title>.000.<ext> .. <title>.999.<ext>, taken by making it, so
// runs side by side never copy over each other's (with all of them in use,
// under the plain name); the copy's path, or empty.
Text RescueCopy(const Text& path, bool numbered);

// ---- Settings folders ----
// <common documents>/Temp/Tarnwell
Text GetCommonTempFolder();
// <common documents>/Temp/Tarnwell/_Setting
Text GetCommonSettingsFolder();
// The library INI's folder: GetCommonSettingsFolder.
Text GetIniFolder();

// The full path of a program: in the program files folder, else (for an
// ".exe" name) in the Windows or system folder; else the name unchanged.
Text FindProgram(const Text& name);

#if !TW_NARROW
// True when the file existed and a rescue copy was made.
[[nodiscard]] bool RescueCopyIfExists(const Text& path, bool numbered);
// Tarnwell/_Setting
Text GetSettingsSubfolder();
// <common documents>/Tarnwell/_Setting when it exists, else
// <common documents>/Temp/Tarnwell/_Setting, made when missing; the levels
// made here are removed at exit when they are empty by then.
Text GetSettingsFolder();
// The two texts joined with one separator (run together when one is empty).
Text JoinPath(const Text& a, const Text& b);
// The text without leading and trailing separators.
Text TrimSeparators(const Text& text);
// Queues the work folder's subfolders (every depth) and the work folder on
// the exit list, so those that are empty at exit go.
bool CleanWorkFolder();
#endif
