// What an interrupt must clean up before the program ends: the temporary
// files being written (a model text, a page, a copy, a settings file under
// its temporary name) and the process groups of the tools it runs. With the
// handlers installed, SIGINT, SIGTERM, SIGHUP, SIGPIPE (a reader of our output
// that went away) and SIGQUIT kill every held tool group, remove every held
// temporary file and then end the program with the signal's own status (the
// default action, raised again). SIGXFSZ is ignored, so that a write past the
// file-size limit fails as a write instead of ending the program; SIGCHLD
// gets its default action, so that the status of every tool we wait for is
// there to be read (when it is ignored, as some launchers leave it, the
// kernel reaps our children and their statuses are lost).
//
// Held things live in fixed slots and the handler only reads them, so it
// does no allocation and calls only async-signal-safe functions. Holding can
// fail (all slots taken, a path too long): the thing then just is not
// cleaned up by a signal.
//
//   InstallSignalCleanup();                   // once, by the program's front end
//   const int slot = HoldTemporaryPath(tmp);  // before the file may exist
//   ... write, rename or remove it ...
//   ReleaseTemporaryPath(slot);               // after it is gone under that name
#pragma once
#include <string>

namespace plat {

// Installs the handlers (again is harmless; a signal that is ignored stays
// ignored, as nohup and background jobs want it), ignores SIGXFSZ and sets
// SIGCHLD to its default. Each program calls it first thing at its start.
void InstallSignalCleanup();

// A path for the handler to remove; the slot, or -1 when it cannot be held.
int HoldTemporaryPath(const std::string& path);
// Gives the slot back (-1 is ignored). Call it after the file is renamed or
// removed: until then a signal removes it.
void ReleaseTemporaryPath(int slot);

// A process group for the handler to kill (SIGKILL), its leader included; the slot or -1.
int HoldProcessGroup(int group);
// Gives the slot back; false when a signal handler has taken the group
// meanwhile: the program is ending, and the caller must not reap the group's
// leader, whose id the handler is using.
bool ReleaseProcessGroup(int slot);

}  // namespace plat
