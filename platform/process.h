// Starting other programs: the opener that shows files, folders and web
// addresses on the desktop (which may outlive us: it starts the file
// manager), and the command-line tools a conversion runs (which may not).
// Programs run from an argument vector, never
// through a shell; a bare program name is looked up on PATH only (never in
// the current folder, and empty or relative PATH entries are skipped).
// Standard input comes from /dev/null. Every child is reaped: one that is
// still running after the wait is left to a reaper. A child whose status
// cannot be read (the kernel reaped it, as it does while SIGCHLD is ignored:
// InstallSignalCleanup sets it back) has an unknown outcome, which is neither
// an exit nor a signal: callers take it as a failure.
#pragma once
#include <cstdint>
#include <functional>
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
  bool unknown = false;   // ended, but its status was lost (reaped elsewhere): never a success
};

// Starts argv[0] (a bare name from PATH, plat::FindOnPath) with argv and waits up to waitMs for it to end.
SpawnOutcome SpawnAndWait(const std::vector<std::string>& argv, uint32_t waitMs);

struct ToolOutcome {
  int startError = 0;      // errno of a start that failed (ENOENT when not found); 0 when started
  bool exited = false;     // ended by itself
  int exitCode = 0;        // its exit status
  bool signalled = false;  // ended by a signal it did not get from us
  bool timedOut = false;   // still running at the time limit: ended by us
  bool stopped = false;    // the watch said stop: ended by us
  bool unknown = false;    // ended, but its status was lost (reaped elsewhere): never a success
};

// Runs a command-line tool to its end. argv[0] is found as SpawnAndWait finds
// it; standard input is /dev/null and the tool's standard output goes to our
// standard error stream. The tool runs in a session of its own, so it has no
// terminal to ask questions on, and ending it ends whatever it started too.
// Every watchMs (and once it has ended) the watch, when given, is asked whether
// it may go on; when it says no, or limitMs pass, the tool is killed and waited for.
// Nothing of it outlives the run, nor the program: when the tool has ended,
// what it started is killed; the tool is killed when the program dies, even by
// SIGKILL; and its group is held for the handlers of signal_cleanup.h, which
// kill it on an interrupt.
ToolOutcome RunTool(const std::vector<std::string>& argv, uint32_t limitMs, const std::function<bool()>& watch,
                    uint32_t watchMs);

}  // namespace plat
