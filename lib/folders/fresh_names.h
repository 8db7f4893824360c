// Fresh names for what one run writes: folders and files a run makes for
// itself in folders other runs (other processes too) use at the same time,
// a folder named for the time of the run inside a given folder (meshpage's
// output folder, pagelift's upload folder), and distinct file names for the
// files copied into it.
//
// A fresh name is taken by making it, in one step that fails when the name is
// there already (mkdir, or an open with O_CREAT|O_EXCL), and then the next
// number is tried: a name that was only seen free could be taken by another
// run before this one makes it, and two runs would write into one place.
// A folder taken is also held (platform/folder_holds.h) until the run gives
// its holds up: while it is empty, no other run's tidying at exit removes it
// and so hands its name to a third run.
//
//   const FreshName out = NewTimeFolder(GetDateFolder());  // <date folder>/143005, or 143005_1 ...
//   if (out.path.empty()) ... FreshNameReason(out.error) ...
//   const FreshName unpack = TakeNumberedPath(work + TX("/a.zip"), FreshKind::kFolder);  // a.zip, a.000.zip ...
//   if (unpack.path.empty()) ...          // unpack.error: EEXIST when all 1000 names are taken
//   std::set<Text> taken;
//   const Text name = TakeDistinctName(TX("a.png"), taken);  // "a.png", next time "a_1.png"
#pragma once
#include <functional>
#include <set>
#include <utility>

#include "lib/text/text.h"

// What a fresh name is made as: a folder (one level) or an empty file.
enum class FreshKind { kFolder, kFile };

// The outcome of taking a fresh name.
struct FreshName {
  FreshName() = default;
  FreshName(Text taken, int n, int why, Text notMade = Text())
      : path(std::move(taken)), number(n), error(why), refused(std::move(notMade)) {}

  Text path;        // the name now the caller's; empty when none was taken
  int number = -1;  // which of the names tried it is (0 the first); with no path, the last one tried
  int error = 0;    // with no path: EEXIST when every name tried is in use, else why none could be made
  Text refused;     // with another error than EEXIST: the name (or the folder for it) that could not be made
};

// Takes the name by making it, failing when anything is there (a link too):
// 0 when it is the caller's now, EEXIST when it is in use, else the error
// that kept it from being made. The folder it goes in must exist. A folder
// is held as well; one that another run's tidying removed before the hold is
// made again, and one another run holds by then is in use. A hold that
// cannot be had (no descriptor left) leaves the folder taken but unheld (a
// debug dump line says so).
int TakeName(const Text& path, FreshKind kind);
// Gives up the holds of the folders TakeName made; for when the run is done
// with them (each filled or removed).
void ReleaseTakenFolders();

// The system's words for an error that kept a name from being made.
Text FreshNameReason(int error);

// take() run after its folder is made (with every missing level); run again
// when another run's tidying removed the folder in between (ENOENT). A
// folder that cannot be made is the result's error (its refused name).
FreshName TakeInFolder(const Text& folder, const std::function<FreshName()>& take);

// Takes the first free of name(0) .. name(count - 1), in that order. An error
// other than EEXIST ends the search: the names after it would fail the same way.
FreshName TakeFirstFree(int count, FreshKind kind, const std::function<Text(int)>& name);

// How many numbered neighbours a path has: .000 to .999.
constexpr int kNumberedNames = 1000;

// The path's numbered neighbour: <folder>/<title>.<n, three digits>[.<ext>]
// (a.zip -> a.007.zip, dir -> dir.007).
Text NumberedPath(const Text& path, int n);

// The path itself, else the first free of NumberedPath 000 .. 999, taken;
// number is -1 for the path itself, else the neighbour's.
FreshName TakeNumberedPath(const Text& path, FreshKind kind);

// parent + "/" + "%H%M%S" of now; when that exists already (a run in the
// same second), with "_1", "_2", ... appended (up to "_9999"). The folder is
// taken (made and held) here, so the name is the caller's own even while
// other processes take names in the same parent; the parent is made when
// missing (TakeInFolder). No path when all 10000 names are in use (EEXIST)
// or a name cannot be made for another reason (that error): a name in use is
// never handed out.
FreshName NewTimeFolder(const Text& parent);

// name.ext -> name_N.ext (name -> name_N without an extension).
Text NumberedName(const Text& name, int n);

// The name, or NumberedName for the first N that is free; the chosen name goes
// into taken (names compared lower-cased, as a server's file system may).
Text TakeDistinctName(const Text& name, std::set<Text>& taken);
