// The memory of the big lists (a model's vertices, faces and normals, the
// working lists of the normals and the packing, a file's bytes), kept when a
// list is freed and handed to the next big one. A big model's conversion
// then touches fresh memory about once per byte of its peak instead of once
// per list of every stage, and fresh memory comes in huge pages where the
// system gives them. meshpage's operator new serves every request of
// kBigBlockMin bytes or more from here.

//
//   void* p = TakeBigBlock(n);   // nullptr: below kBigBlockMin, or refused
//   ...
//   GiveBigBlock(p);              // false: p is no big block
#pragma once
#include <cstddef>

// The smallest request served (the size from which malloc maps memory of its
// own, and gives it back when freed). Blocks are counted in whole small
// pages: their whole huge pages come as huge pages, the rest past them (and
// a block of less than a huge page) keeps small ones, so that only what its
// list touches is made.
constexpr size_t kBigBlockMin = size_t{128} << 10;
// Kept blocks beyond this are given back at once: a bound for a run of many
// conversions, far above what one model of a few million faces keeps.
constexpr size_t kMostBigBytesKept = size_t{4} << 30;

// A block of at least bytes, aligned to the huge page: a kept one that is
// large enough (its pages touched already), else a fresh one that starts with
// the kept ones (their pages moved in, not copied); its bytes are unset.
// nullptr when bytes is below kBigBlockMin or no memory is left.
void* TakeBigBlock(size_t bytes);
// Keeps a block that TakeBigBlock gave for the next request; false, and
// nothing done, for a pointer that is not such a block.
bool GiveBigBlock(void* block);
// Gives every kept block back to the system.
void ReleaseBigBlocks();

// Bytes in blocks handed out, and in blocks kept for reuse.
struct BigBlockBytes {
  size_t taken = 0;
  size_t kept = 0;
};
BigBlockBytes CountBigBlocks();
