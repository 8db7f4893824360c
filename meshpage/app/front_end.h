// The console front end of meshpage: ask for a model file, convert it, ask
// again; Cancel ends the program. Files named on the command line are only
// stored (get_arv), not converted. The exit status is 1 when a file chosen
// in the run gave no output (its line on the error stream says why), else 0.
//
// A typed answer names the file it names as typed; else it is read as the
// shell reads one word, the forms in which a terminal pastes a dropped file
// ("'/a/My models/b.obj' ", "/a/My\ models/b.obj", "file:///a/My%20models/b.obj").
// A name that names nothing, or that code page 932 cannot hold, gets its line
// ("meshpage: not found, nothing written: <name>"), with the name in double
// quotes when a blank stands at its end.
#pragma once
#include "lib/text/text.h"

// The dialog's title and filter.
extern const char kModelDialogTitle[];
extern const char kModelDialogFilter[];

// The program: installs the interrupt cleanup (platform/signal_cleanup.h),
// keeps the arguments, then the dialog loop. Returns the exit status: 0 when
// every file chosen was written, else 1.
int MeshpageMain(int argc, char** argv);

// One dialog: the path chosen (it may name nothing), or empty text on Cancel.
// Remembers the path so the next dialog opens in its folder.
Text SelectModelFile(const Text& title, const Text& filter);
// The dialog itself; an empty filter means "All Files (*.*)|*.*||".
Text OpenFileDlg(const Text& initialPath, const Text& filter, const Text& title);
// A path on a mapped network drive as its network name; Linux has no mapped
// drives, so every path stays as it is.
Text ToUncPath(const Text& path);
// Every byte equal to `from` replaced by `to` (bytes compared one by one).
Text ReplaceChar(const Text& text, char from, char to);
// Forgets the path of the last dialog (tests).
void ResetLastChosenPath();
