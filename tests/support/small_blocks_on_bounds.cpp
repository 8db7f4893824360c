/*
 * Replaces malloc, free, calloc and realloc for the whole program. While armed, requests up to a
 * size bound take a 2 MiB-aligned slot from one reserved mapping; free and realloc recognise slot
 * pointers by address range and send everything else to the C library's __libc_ functions. Slot
 * bookkeeping is a spin lock, a per-slot size table and a free list threaded through the freed
 * slots themselves. Under a sanitizer only stubs are built, which report that nothing is ever
 * placed.
 */
#include "tests/support/small_blocks_on_bounds.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature, GCC through the macros below. Either one turns
// the replacement off.
#define TW_OWN_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TW_OWN_MALLOC 1
#endif

#if defined(TW_OWN_MALLOC)

namespace testsupport {
// armed_ is false here, so the destructor has nothing to undo.
SmallBlocksOnBounds::SmallBlocksOnBounds(size_t) : armed_(false) {}
SmallBlocksOnBounds::~SmallBlocksOnBounds() = default;
bool SmallBlocksOnBounds::Available() { return false; }
size_t SmallBlocksOnBounds::Placed() { return 0; }
size_t SmallBlocksOnBounds::Freed() { return 0; }
size_t SmallBlocksOnBounds::Missed() { return 0; }
bool SmallBlocksOnBounds::IsPlaced(const void*) { return false; }
}  // namespace testsupport

#else

#include <sched.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>

// The C library's own entry points, which the replacements below call.
extern "C" {
void* __libc_malloc(size_t) noexcept;
void __libc_free(void*) noexcept;
void* __libc_calloc(size_t, size_t) noexcept;
void* __libc_realloc(void*, size_t) noexcept;
}

namespace {

constexpr size_t kSlotBytes = size_t{2} << 20;
// Address room only: a slot's memory is made when its block is first
// written, one page for a small block (and one page of page tables).
constexpr size_t kSlots = size_t{1} << 14;

// Nothing here may allocate: it runs inside malloc.
std::atomic<char*> g_slots{nullptr};
// Once mmap has failed it is not retried on every later malloc.
std::atomic<bool> g_reserveFailed{false};
// A count rather than a flag, so nested scopes keep placement on until the last one ends.
std::atomic<int> g_armed{0};
std::atomic<size_t> g_mostBytes{0};
std::atomic<size_t> g_placed{0}, g_freed{0}, g_missed{0};

// Guarded by g_busy: the bytes asked of each slot plus one (0: free), the
// slots never used yet, and the freed ones (each holds the next one's index).
std::atomic_flag g_busy = ATOMIC_FLAG_INIT;
// Storing the size plus one lets a zero-byte request still mark its slot as used.
uint32_t g_bytes[kSlots];
// Slots below g_fresh have been handed out at least once; slots from g_fresh on have never been
// touched.
size_t g_fresh = 0;
size_t g_freeList = SIZE_MAX;

// A spin lock on an atomic flag that yields while it waits, so taking it needs no allocation.
class Busy {
 public:
  Busy() {
    while (g_busy.test_and_set(std::memory_order_acquire)) sched_yield();
  }
  ~Busy() { g_busy.clear(std::memory_order_release); }
};

char* Slots() { return g_slots.load(std::memory_order_acquire); }

bool Reserve() {
  if (Slots()) return true;
  if (g_reserveFailed.load()) return false;
  // One extra slot of room guarantees kSlots whole slots after rounding up to a 2 MiB bound.
  // MAP_NORESERVE asks for address room without committing memory.
  const size_t bytes = (kSlots + 1) * kSlotBytes;
  void* raw = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) {
    g_reserveFailed = true;
    return false;
  }
  // Rounds up to the next 2 MiB multiple: raw 0x7f0000100000 becomes 0x7f0000200000, and a raw
  // address already on a bound stays unchanged.
  const auto at = (reinterpret_cast<uintptr_t>(raw) + kSlotBytes - 1) & ~(uintptr_t{kSlotBytes} - 1);
  char* expected = nullptr;
  // When two threads race here, the loser unmaps its own mapping and uses the winner's. Either way
  // slots now exist, so it returns true.
  if (!g_slots.compare_exchange_strong(expected, reinterpret_cast<char*>(at))) munmap(raw, bytes);
  return true;
}

// The slot index of a block placed here, else SIZE_MAX.
size_t SlotOf(const void* p) {
  char* const slots = Slots();
  const auto* c = static_cast<const char*>(p);
  // The range spans every byte of every slot, so a pointer anywhere inside a slot maps to that
  // slot. C-library pointers fall outside the mapping.
  if (!slots || c < slots || c >= slots + kSlots * kSlotBytes) return SIZE_MAX;
  return static_cast<size_t>(c - slots) / kSlotBytes;
}

void* TakeSlot(size_t bytes) {
  char* const slots = Slots();
  if (!slots) return nullptr;
  size_t slot;
  {
    const Busy busy;
    if (g_freeList != SIZE_MAX) {
      slot = g_freeList;
      // Pops the head of the free list: a freed slot's first bytes hold the index of the next free
      // slot. Once the slot is handed out, the caller's data overwrites them.
      std::memcpy(&g_freeList, slots + slot * kSlotBytes, sizeof g_freeList);
    } else if (g_fresh < kSlots) {
      slot = g_fresh++;
    } else {
      // Counts a miss when every slot is in use; the caller then falls back to the C library.
      ++g_missed;
      return nullptr;
    }
    g_bytes[slot] = static_cast<uint32_t>(bytes + 1);
  }
  // The counters are atomic, so they can be updated outside the lock.
  ++g_placed;
  return slots + slot * kSlotBytes;
}

void GiveSlot(size_t slot) {
  char* const slots = Slots();
  const Busy busy;
  g_bytes[slot] = 0;
  // Pushes the slot: the old head index is stored in the slot's first bytes, which a 2 MiB slot
  // always has room for.
  std::memcpy(slots + slot * kSlotBytes, &g_freeList, sizeof g_freeList);
  g_freeList = slot;
  ++g_freed;
}

}  // namespace

extern "C" {

void* malloc(size_t bytes) noexcept {
  // Example with a bound of 64: malloc(64) is placed on a bound, while malloc(65) goes to the C
  // library.
  if (g_armed.load(std::memory_order_relaxed) > 0 && bytes <= g_mostBytes.load(std::memory_order_relaxed))
    if (void* p = TakeSlot(bytes)) return p;
  return __libc_malloc(bytes);
}

void free(void* p) noexcept {
  // A null pointer lies outside the mapping, so it goes to __libc_free like any other outside
  // pointer.
  const size_t slot = SlotOf(p);
  if (slot == SIZE_MAX)
    __libc_free(p);
  else
    GiveSlot(slot);
}

// calloc is never placed, so its blocks always come from the C library and free sends them back
// there by address.
void* calloc(size_t count, size_t bytes) noexcept { return __libc_calloc(count, bytes); }

// A slot block is never resized in place. A new block is taken, which is another slot only if
// armed and small enough. For example, a 16-byte slot block grown to 100 bytes with a bound of 64
// moves to a C-library block, its 16 bytes are copied, and the slot is freed.
void* realloc(void* p, size_t bytes) noexcept {
  const size_t slot = SlotOf(p);
  if (slot == SIZE_MAX) return __libc_realloc(p, bytes);
  void* moved = malloc(bytes);
  // If the new block cannot be had, the old block and its slot stay as they were.
  if (!moved) return nullptr;
  const size_t had = g_bytes[slot] - 1;
  std::memcpy(moved, p, had < bytes ? had : bytes);
  GiveSlot(slot);
  return moved;
}

}  // extern "C"

namespace testsupport {

// The slots are reserved before arming. If that fails, armed_ is false and malloc behaves as
// before.
SmallBlocksOnBounds::SmallBlocksOnBounds(size_t mostBytes) : armed_(Reserve()) {
  if (!armed_) return;
  // The bound is global: a later scope's value replaces an earlier one's for every thread.
  g_mostBytes = mostBytes;
  ++g_armed;
}

SmallBlocksOnBounds::~SmallBlocksOnBounds() {
  // Blocks already placed stay in their slots. free still returns them to the list after
  // disarming, because it goes by address and not by g_armed.
  if (armed_) --g_armed;
}

bool SmallBlocksOnBounds::Available() { return Reserve(); }
size_t SmallBlocksOnBounds::Placed() { return g_placed; }
size_t SmallBlocksOnBounds::Freed() { return g_freed; }
size_t SmallBlocksOnBounds::Missed() { return g_missed; }

bool SmallBlocksOnBounds::IsPlaced(const void* p) {
  const size_t slot = SlotOf(p);
  // Only a slot's start address counts, so a pointer into the middle of a placed block is not
  // placed.
  if (slot == SIZE_MAX || static_cast<const char*>(p) != Slots() + slot * kSlotBytes) return false;
  const Busy busy;
  // The lock keeps this read from racing with a TakeSlot or GiveSlot on another thread.
  return g_bytes[slot] != 0;
}

}  // namespace testsupport

#endif
