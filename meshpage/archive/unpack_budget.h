// One unpacking budget per conversion. Everything the archives of one model
// file unpack, archives inside archives included, shares the bytes and the
// entries that file may unpack to: the larger of the ZipLimits minimum and
// its ratio times the file's size, and the ZipLimits entry count (files and
// folders). ImportModel opens the budget for the file the user chose; an
// archive unpacked outside any conversion has a budget of its own. When an
// archive needs more than is left, unpacking stops for the rest of the
// conversion: what that archive unpacked is removed and no other is unpacked.
//
//   const UnpackBudgetScope budget(path);      // changes nothing while one is open
//   ZipArchive zip(archive, UnpackRoom(archive));
//   if (!zip.Refusal().empty()) StopUnpacking(archive, zip.Refusal());
#pragma once
#include "lib/text/text.h"
#include "meshpage/archive/zip_archive.h"
#include "platform/file_tree.h"

class UnpackBudgetScope {
 public:
  // Opens the budget of the chosen file unless one is open already.
  explicit UnpackBudgetScope(const Text& chosen);
  ~UnpackBudgetScope();
  UnpackBudgetScope(const UnpackBudgetScope&) = delete;
  UnpackBudgetScope& operator=(const UnpackBudgetScope&) = delete;

 private:
  bool owner_ = false;
};

// What the archive may still unpack, as limits that hold whatever its size
// (minTotalBytes the bytes left, sizeRatio 0, maxEntries the entries left):
// the rest of the open budget, else the archive's own budget.
ZipLimits UnpackRoom(const Text& archive);
// The tree holds more than the room allows.
bool ExceedsRoom(const plat::TreeCount& count, const ZipLimits& room);
// Unpacking has stopped in the open budget's conversion.
bool UnpackingStopped();
// Takes what an archive unpacked from the open budget.
void ChargeUnpacked(const plat::TreeCount& count);
// Stops unpacking for the rest of the conversion; the reason goes to the
// debug dump, and the error stream says that unpacking stopped (once).
void StopUnpacking(const Text& archive, const Text& reason);
