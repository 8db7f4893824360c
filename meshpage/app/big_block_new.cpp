// meshpage's operator new and delete: requests of kBigBlockMin bytes or more
// (the lists of a big model) take their memory from the big blocks, so that a
// list freed by one stage of a conversion serves the next; smaller ones go to
// malloc as the library's own would. Linked into the program and the tests of
// the pipeline. The address sanitizer keeps its own (it checks every block).
#if !defined(__SANITIZE_ADDRESS__)
#include <cstdlib>
#include <new>

#include "meshpage/model/big_blocks.h"

namespace {

void* Allocate(std::size_t bytes) {
  if (bytes >= kBigBlockMin)
    if (void* block = TakeBigBlock(bytes)) return block;
  for (;;) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void Free(void* p) noexcept {
  if (p && !GiveBigBlock(p)) std::free(p);
}

}  // namespace

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
#endif
