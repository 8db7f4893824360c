// Whole folder trees that another program filled (an archive tool's output):
// counting them, keeping only plain files and folders in them, removing them.
// Paths are UTF-8 OS paths. Links are never followed: a link is an entry of
// its own, never the folder or file it names.
//
//   plat::TreeCount c = plat::CountTree(staging);   // while a tool runs
//   plat::KeepFilesAndFolders(staging);             // after it ran
//   plat::RemoveTree(staging);
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct TreeCount {
  uint64_t entries = 0;  // everything below the root, folders included
  uint64_t bytes = 0;    // sizes of the regular files
};

// What lies below root (root itself not counted); nothing when root is not a folder.
TreeCount CountTree(const std::string& root);

// Leaves only folders and regular files below root: links, devices, FIFOs and
// sockets are removed; folders get owner read, write and search rights and
// files owner read and write, so the program can read, move and delete them.
// The number of entries removed; root itself must be a real folder (else 0).
uint64_t KeepFilesAndFolders(const std::string& root);

// Removes root and everything below it (a link as root: the link only).
// 0, or the errno of the first entry that could not be removed.
int RemoveTree(const std::string& root);
// Removes everything below the folder root, which stays: 0, ENOTDIR when
// root is no folder (a link neither), or the errno of the first entry that
// could not be removed.
int RemoveBelow(const std::string& root);

}  // namespace plat
