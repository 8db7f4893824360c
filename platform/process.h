// Starting other programs: the opener that shows files, folders and web
// addresses on the desktop. Programs run from an argument vector, never
// through a shell; a bare program name is looked up on PATH only (never in
// the current folder, and empty or relative PATH entries are skipped).
// Standard input comes from /dev/null. Every child is reaped: one that is
// still running after the wait is left to a reaper.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The opener program: $TARNWELL_OPENER when set, else "xdg-open".
std::string OpenerProgram();

struct SpawnOutcome {
  int startError = 0;     // errno of a start that failed (ENOENT when not found); 0 when started
  bool running = false;   // still running after the wait (left to the reaper)
  bool exited = false;    // ended by itself
  int exitCode = 0;       // its exit status
  bool signalled = false; // ended by a signal
};

// Starts argv[0] (a bare name from PATH, plat::FindOnPath) with argv and waits up to waitMs for it to end.
SpawnOutcome SpawnAndWait(const std::vector<std::string>& argv, uint32_t waitMs);

}  // namespace plat
