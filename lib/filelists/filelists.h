// Deferred copy and delete lists.
//
// Temporary files and folders are not deleted where they are made: they go on
// a list, which deletes them when its owner ends (or DeleteAll is called), and
// the process-wide lists at program exit. An entry may carry a copy target:
// the file is copied there first, and kept when that copy fails (a deferred
// move). Folders are removed only when empty, after their contents, and
// only when no run holds them (platform/folder_holds.h: a live run's folder
// not yet filled); a file whose owner has no write bit stays, as Windows
// keeps a read-only file.
//
//   DelFF_E scratch;                 // runs when scratch goes out of scope
//   scratch.Add(tmpFile);
//   scratch.AddWithCopy(result, AddSeparator(outDir) + GetFileName(result));
//   QueueForCleanup(tmpFolder);      // runs at exit
#pragma once
#include "lib/text/text.h"

// A list of paths to delete, each optionally copied to a target first.
class DelFF_E {
 public:
  DelFF_E() = default;
  // Runs CopyAll, then DeleteAll.
  virtual ~DelFF_E();
  DelFF_E(const DelFF_E&) = delete;
  DelFF_E& operator=(const DelFF_E&) = delete;

  virtual bool Add(const Text& path);
  // Appends the path unchanged.
  virtual bool Add(const Char* path);
  virtual bool AddList(TextList paths);
  virtual bool AddWithCopy(const Text& path, const Text& target);
  // Copies every entry with a target onto it (creating the target's folder);
  // an entry whose copy fails is blanked so DeleteAll keeps the file. The
  // targets are forgotten.
  virtual bool CopyAll();
  // Deepest first (reverse text order, duplicates once): files are deleted,
  // folders removed when empty and held by no run; failures are ignored. The
  // list is emptied.
  virtual bool DeleteAll();

  const TextList& Paths() const { return paths_; }
  const TextList& Targets() const { return targets_; }

 private:
  TextList paths_;
  TextList targets_;  // index-aligned with paths_, may be shorter; "" means no copy
};

// Appends the path to the list that runs at program exit.
bool QueueForCleanup(const Text& path);

// Queues the files of pattern's folder (not its subfolders) that match
// <title>*.<ext> of pattern and were last modified at least days ago, for
// deletion at exit. Read-only files and the file keep (the one being written
// now) stay. True when nothing was queued.
bool PurgeOldDumps(const Text& pattern, int days, const Text& keep = Text());

#if !TW_NARROW
// The list of the wide program's string-array code: a folder that is not yet
// empty when its turn comes is tried again after all the others.
class DelFileE {
 public:
  DelFileE() = default;
  // Runs CopyAll, then deletes as DeleteAll does but without showing progress
  // (the process-wide lists run it at exit).
  virtual ~DelFileE();
  DelFileE(const DelFileE&) = delete;
  DelFileE& operator=(const DelFileE&) = delete;

  // Appends the path without one trailing separator.
  virtual int Add(const Text& path);
  virtual int AddList(const TextList& paths);
  virtual int AddWithCopy(const Text& path, const Text& target);
  // Copies each entry with a target onto it; the target's folder is not made.
  virtual int CopyAll();
  virtual int DeleteAll();

  const TextList& Paths() const { return paths_; }

 private:
  int Delete(bool showProgress);

  TextList paths_;
  TextList targets_;
};

// Removes repeated entries (exact comparison), keeping the first of each.
int RemoveDuplicates(TextList& list);

// Appends each path, in order, to the exit list.
bool QueueListForCleanup(const TextList& paths);
// Queues the "Thumbs.db" files of the folder's subfolders (every depth), the
// subfolders and the folder itself on the exit list.
bool QueueFolderTreeForCleanup(const Text& folder);
#endif
