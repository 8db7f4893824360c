/*
 * Keeps one budget in a function-local static, shared by every archive unpacked while a
 * UnpackBudgetScope is alive. Callers take UnpackRoom for what is left, test trees with
 * ExceedsRoom, record what they unpacked with ChargeUnpacked, and call StopUnpacking when an
 * archive does not fit. UnpackingStopped then stays true until the owning scope ends.
 */
#include "meshpage/archive/unpack_budget.h"

#include <string>

#include "lib/files/file_records.h"
#include "lib/log/tell_user.h"
#include "lib/text/encoding.h"
#include "meshpage/archive/archive_report.h"

namespace {

struct Budget {
  bool open = false;
  uint64_t bytes = 0;    // the whole budget
  uint64_t entries = 0;
  uint64_t usedBytes = 0;
  uint64_t usedEntries = 0;
  bool stopped = false;
};

Budget& Open() {
  static Budget budget;
  return budget;
}

// The budget of a file of this path alone.
Budget BudgetFor(const Text& path) {
  // A size of 0 or below counts as 0, leaving minTotalBytes as the whole byte budget.
  const int64_t size = F_Stat(path).Size();
  const ZipLimits& limits = GetZipLimits();
  Budget b;
  b.bytes = UnpackedSizeLimit(size > 0 ? static_cast<uint64_t>(size) : 0, limits);
  b.entries = limits.maxEntries;
  return b;
}

uint64_t Left(uint64_t all, uint64_t used) { return used < all ? all - used : 0; }

}  // namespace

UnpackBudgetScope::UnpackBudgetScope(const Text& chosen) {
  // A nested scope leaves owner_ false, so only the outermost one resets the budget.
  if (Open().open) return;
  Open() = BudgetFor(chosen);
  Open().open = owner_ = true;
}

UnpackBudgetScope::~UnpackBudgetScope() {
  if (owner_) Open() = Budget();
}

ZipLimits UnpackRoom(const Text& archive) {
  const Budget b = Open().open ? Open() : BudgetFor(archive);
  ZipLimits room = GetZipLimits();
  // Example: a 4 GiB budget with 3 GiB used leaves 1 GiB; once use passes the budget, Left gives
  // 0, never a wrapped value.
  room.minTotalBytes = Left(b.bytes, b.usedBytes);
  room.sizeRatio = 0;
  room.maxEntries = Left(b.entries, b.usedEntries);
  return room;
}

bool ExceedsRoom(const plat::TreeCount& count, const ZipLimits& room) {
  return count.entries > room.maxEntries || count.bytes > UnpackedSizeLimit(0, room);
}

bool UnpackingStopped() { return Open().open && Open().stopped; }

void ChargeUnpacked(const plat::TreeCount& count) {
  Budget& b = Open();
  if (!b.open) return;
  b.usedBytes += count.bytes;
  b.usedEntries += count.entries;
}

void StopUnpacking(const Text& archive, const Text& reason) {
  ReportZip(reason, archive);
  Budget& b = Open();
  if (b.open) {
    // Only the first stop of an open budget reaches the user; with no budget open, every call
    // does.
    if (b.stopped) return;
    b.stopped = true;
  }
  const Budget whole = b.open ? b : BudgetFor(archive);
  TellUserUtf8("meshpage", "unpacking stopped, the archives of one model file may unpack to " +
                               std::to_string(whole.bytes) + " bytes and " + std::to_string(whole.entries) +
                               " files and folders (" + TextToUtf8(reason) +
                               "); what this archive unpacked is removed and no other archive is unpacked: " +
                               TextToUtf8(archive));
}
