// Folders a run has taken and not yet filled, held so that no other run's
// tidying removes them: the runs of both programs share the work area, and
// each removes the empty folders it finds there when it ends. An empty folder
// of a live run (an unpack target while the tool runs, an output folder
// before the model is written) looks just like one that an ended run left.
//
// A hold is an exclusive flock on the folder, taken without waiting, kept
// open in a process-wide table until the run is done with its folders; the
// system drops it when the process ends, however it ends. Removals that tidy
// up after other runs take the same lock without waiting and leave a folder
// that someone holds. The run's own removals of its own folders stay plain
// (RemoveFolder, RemoveTree): a hold keeps out other runs, not this one.
// Descriptors are opened close-on-exec: a tool the program starts never
// inherits a hold. Paths are UTF-8 OS paths.
//
//   if (plat::MakeFolder(path) == 0 && plat::HoldFolder(path) == ESTALE) ...  // tidied away meanwhile: take again
//   plat::RemoveFolderUnlessHeld(path);   // at exit: EBUSY while a run holds it
//   plat::ReleaseFolderHolds();           // the conversion is done
#pragma once
#include <string>

namespace plat {

// Holds the folder at path, which the caller has just made. The lock is not
// waited for: a folder someone else holds by then is another run's (made
// again after a tidy removed the caller's) or being removed, and a hold that
// waited would get it once that run is done with it, filled. 0 when held;
// ESTALE when the path no longer names the folder the lock was taken on
// (another run's tidying removed it between its making and the hold);
// EWOULDBLOCK when someone else holds it (another run took the name after a
// tidy removed it, or a tidy is removing it now): either way it is not the
// caller's. EMFILE or ENFILE when no descriptor is left: the folder is then
// not held. Else the error of the open (ENOENT: gone already).
int HoldFolder(const std::string& path);
// Whether this process holds the folder at path (the path as it was held).
bool HoldsFolder(const std::string& path);
// Gives up every hold of this process.
void ReleaseFolderHolds();

// Removes the folder when it is empty and nobody holds it, this process
// included. 0 when removed; EBUSY when it is held; ESTALE when the path
// changed while it was looked at; else the errno of the open (ENOENT;
// ENOTDIR for a file or a link, which is never followed) or of the removal
// (ENOTEMPTY).
int RemoveFolderUnlessHeld(const std::string& path);

// Removes root and everything below it when nobody holds root (RemoveTree's
// rules), and with it the file marker, which tells that root was to be so
// removed: the marker goes while root is held here, after everything below
// root and before root itself, so that no run can take root's name again
// before its own marker is made. When root is gone, its name is taken (made
// and held) for that moment. 0 when both are gone; EBUSY when root is held
// (nothing is removed); EEXIST when another run took root's name meanwhile;
// ENOTDIR when root is no folder (a file, a link: left, the marker removed);
// else the first error met.
int RemoveTreeUnlessHeld(const std::string& root, const std::string& marker = std::string());

}  // namespace plat
