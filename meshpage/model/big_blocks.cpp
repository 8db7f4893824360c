#include "meshpage/model/big_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "platform/huge_blocks.h"

namespace {

// A request beyond this is refused (and then fails in the caller's own way).
constexpr size_t kLargest = size_t{1} << 46;
constexpr size_t kSmallPage = 4096;

// The pool's own lists take their memory straight from malloc. Through
// operator new and delete, which serve big blocks, a node freed while the
// pool's lock is held would come back here: malloc places one small block in
// 131,072 on a huge page bound, where it passes for a big block and its
// delete would lock the lock its own caller holds.
template <class T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <class U>
  MallocAllocator(const MallocAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  template <class U>
  bool operator==(const MallocAllocator<U>&) const noexcept {
    return true;
  }
};

struct Pool {
  std::mutex mutex;
  // address -> bytes
  std::map<uintptr_t, size_t, std::less<>, MallocAllocator<std::pair<const uintptr_t, size_t>>> taken;
  // bytes -> address
  std::multimap<size_t, uintptr_t, std::less<>, MallocAllocator<std::pair<const size_t, uintptr_t>>> kept;
  size_t takenBytes = 0, keptBytes = 0;

  void Keep(uintptr_t block, size_t bytes) {
    kept.emplace(bytes, block);
    keptBytes += bytes;
  }
  void Unkeep(decltype(kept)::iterator it) {
    keptBytes -= it->first;
    kept.erase(it);
  }
};

// Never destroyed: blocks may be given back while statics are torn down.
Pool& ThePool() {
  static Pool* const pool = new Pool;
  return *pool;
}

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) & ~(unit - 1); }

// A block's size: whole small pages. Its whole huge pages start on huge
// page bounds; the rest past the last of them keeps small pages, so that a
// list a little longer than some huge pages (a part's among many) does not
// make one more of them whole.
size_t BlockBytes(size_t bytes) { return RoundUp(bytes, kSmallPage); }

}  // namespace

void* TakeBigBlock(size_t bytes) {
  if (bytes < kBigBlockMin || bytes > kLargest) return nullptr;
  size_t need = BlockBytes(bytes);
  Pool& pool = ThePool();
  const std::lock_guard lock(pool.mutex);
  uintptr_t block = 0;
  // The smallest kept block that is large enough; what it has past the
  // huge page bound after the request stays kept (every block starts on
  // such a bound: that tells blocks from malloc's memory).
  if (const auto fit = pool.kept.lower_bound(need); fit != pool.kept.end()) {
    const size_t have = fit->first, cut = RoundUp(need, plat::kHugePageBytes);
    block = fit->second;
    pool.Unkeep(fit);
    need = std::min(have, cut);
    if (have > cut) pool.Keep(block + cut, have - cut);
  } else {
    void* fresh = plat::MapHugeBlock(need, need >= plat::kHugePageBytes);
    if (!fresh) return nullptr;
    block = reinterpret_cast<uintptr_t>(fresh);
    // Every kept block is smaller: the largest ones that still fit fill the
    // new block from its start, so only the rest of it is fresh memory.
    // Blocks of whole huge pages come first and stay on huge page bounds.
    for (size_t at = 0; at < need;) {
      auto largest = pool.kept.upper_bound(need - at);
      if (largest == pool.kept.begin()) break;
      --largest;
      const size_t size = largest->first;
      void* from = reinterpret_cast<void*>(largest->second);
      pool.Unkeep(largest);
      if (!plat::MoveHugeBlock(from, size, reinterpret_cast<void*>(block + at))) {
        plat::UnmapHugeBlock(from, size);
        break;
      }
      at += size;
    }
  }
  pool.taken.emplace(block, need);
  pool.takenBytes += need;
  return reinterpret_cast<void*>(block);
}

bool GiveBigBlock(void* block) {
  const auto address = reinterpret_cast<uintptr_t>(block);
  if (address % plat::kHugePageBytes != 0) return false;
  Pool& pool = ThePool();
  const std::lock_guard lock(pool.mutex);
  const auto it = pool.taken.find(address);
  if (it == pool.taken.end()) return false;
  const size_t bytes = it->second;
  pool.taken.erase(it);
  pool.takenBytes -= bytes;
  if (pool.keptBytes + bytes > kMostBigBytesKept)
    plat::UnmapHugeBlock(block, bytes);
  else
    pool.Keep(address, bytes);
  return true;
}

void ReleaseBigBlocks() {
  Pool& pool = ThePool();
  const std::lock_guard lock(pool.mutex);
  for (const auto& [bytes, address] : pool.kept) plat::UnmapHugeBlock(reinterpret_cast<void*>(address), bytes);
  pool.kept.clear();
  pool.keptBytes = 0;
}

BigBlockBytes CountBigBlocks() {
  Pool& pool = ThePool();
  const std::lock_guard lock(pool.mutex);
  return {pool.takenBytes, pool.keptBytes};
}
