// Makes malloc place small blocks on 2 MiB bounds, as it does by chance for
// one small block in 131,072: code that tells memory apart by that bound
// then meets such blocks every time, not once in a long run. Linked into a
// test program, this replaces malloc, free, calloc and realloc for the whole
// program; while no scope is armed they are the C library's own.
//
//   {
//     testsupport::SmallBlocksOnBounds placed(64);  // requests of up to 64 bytes
//     ... every malloc(n <= 64) now starts on a 2 MiB bound ...
//   }
//
// Not built with the address or thread sanitizer (they keep their own
// malloc): Available() is then false.
#pragma once
#include <cstddef>

namespace testsupport {

class SmallBlocksOnBounds {
 public:
  // While the object lives, malloc serves each request of at most mostBytes
  // bytes at the start of a 2 MiB slot of its own (from any thread), as long
  // as free slots last. Blocks placed stay valid after the scope ends.
  explicit SmallBlocksOnBounds(size_t mostBytes);
  ~SmallBlocksOnBounds();
  SmallBlocksOnBounds(const SmallBlocksOnBounds&) = delete;
  SmallBlocksOnBounds& operator=(const SmallBlocksOnBounds&) = delete;

  // False when malloc cannot be replaced in this build or the slots' room
  // could not be reserved: nothing is then placed.
  static bool Available();
  // Blocks placed on a bound, and those of them given back to free, since
  // the program started.
  static size_t Placed();
  static size_t Freed();
  // Requests that found no free slot (then served by the C library).
  static size_t Missed();
  // Whether p is a block this placed and has not been freed.
  static bool IsPlaced(const void* p);

 private:
  bool armed_;
};

}  // namespace testsupport
