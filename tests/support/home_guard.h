// Keeps every test process away from the user's real folders.
//
// CTest runs each test with HOME, the XDG folders, TMPDIR and the TARNWELL_*
// variables pointed into a scratch folder of its own (tw_isolate_test in
// cmake/Tarnwell.cmake); a test program started by hand gets the same from the
// guard, in a fresh folder under /tmp. The guard (home_guard.cpp, linked into
// every test program) makes those folders before the first test and fails the
// run when a new file or folder appears where the tool set keeps its files in
// the real home folder.
#pragma once
#include <set>
#include <string>

namespace testsupport {

// The variables that name the folders a test may write, each pointed below
// the scratch folder.
extern const char* const kIsolatedVariables[];

// The paths below a home folder where the tool set keeps files: the contents
// of ".config/Tarnwell" and ".local/share/Tarnwell" and every name holding
// "tarnwell" (any case) in the home folder, ".config", ".local/share" and
// ".cache". Links are listed, never entered.
std::set<std::string> TarnwellPathsUnder(const std::string& home);

// The paths of after that before lacks.
std::set<std::string> Appeared(const std::set<std::string>& before, const std::set<std::string>& after);

}  // namespace testsupport
