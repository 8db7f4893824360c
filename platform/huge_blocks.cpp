#include "platform/huge_blocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace plat {

void* MapHugeBlock(size_t bytes, bool hugePages) {
  // Over-mapped by one huge page, then cut to the aligned part.
  const size_t mapped = bytes + kHugePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(uintptr_t{kHugePageBytes} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + bytes, end = start + mapped;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Not checked: without huge pages the block still works with small ones.
  if (hugePages) (void)madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

bool MoveHugeBlock(void* from, size_t bytes, void* to) {
  return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
}

void UnmapHugeBlock(void* block, size_t bytes) { munmap(block, bytes); }

}  // namespace plat
