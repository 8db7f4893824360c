// Blocks of many megabytes straight from the kernel, aligned to the huge page
// and marked for transparent huge pages: a list of 50 MB is then first touched
// in 25 faults instead of 12,800. Where the kernel gives no huge pages the
// blocks work the same with small ones.
//
//   void* block = plat::MapHugeBlock(64 << 20, true);  // nullptr when refused
//   plat::MoveHugeBlock(old, 8 << 20, block);    // old's pages now start block
//   plat::UnmapHugeBlock(block, 64 << 20);
#pragma once
#include <cstddef>

namespace plat {

constexpr size_t kHugePageBytes = size_t{2} << 20;

// A fresh block of bytes (a multiple of the page size) at an address
// aligned to kHugePageBytes, readable and writable, its pages still untouched
// and, with hugePages, marked for huge pages (a touch then makes a whole huge
// page); nullptr when the kernel refuses.
void* MapHugeBlock(size_t bytes, bool hugePages);
// Moves the pages of from (bytes long, a multiple of the page size; from
// and to on page bounds) to the place to inside another block, whose pages there are dropped; from
// is unmapped. The bytes keep their values and need not be touched again.
// False when the kernel refuses (both blocks are then as they were).
bool MoveHugeBlock(void* from, size_t bytes, void* to);
// Gives the block's pages back to the kernel.
void UnmapHugeBlock(void* block, size_t bytes);

}  // namespace plat
