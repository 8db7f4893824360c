// Work over a long list split into blocks of a fixed number of items and done
// by several threads. The blocks do not depend on the number of threads, and
// their results are handed on in block order, so a stage made parallel this
// way gives the same bytes on one core as on many.
// What a block throws on any thread (memory that runs out) ends its stage:
// no block begins after it, those under way finish, and it is thrown again on
// the calling thread once no other thread works for the stage. A thread that
// cannot be started leaves the work to those there are.
//
//   ParallelTextBlocks(lines.size(), 16384,
//       [&](size_t begin, size_t end, TextBlock& text) { ... lines begin..end ... },
//       [&](std::string_view text) { out.Write(text); });
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// One block's text, made in place: room is taken without clearing it (the
// maker writes every byte it keeps), then the end of what was written is set.
// The room taken first may be a guess of the usual size: before each piece
// the maker asks Fit for the most that piece can need, and the room grows
// when the guess falls short. A block keeps its room for the next text.
class TextBlock {
 public:
  // At least n bytes of room at the start; what the block held is dropped.
  char* Room(size_t n);
  // At least n bytes of room from p (the end of what was written so far, in
  // the room): p, or the same place in a larger room that holds the bytes
  // written before it.
  char* Fit(char* p, size_t n) {
    return static_cast<size_t>(data_.get() + capacity_ - p) >= n ? p : Grow(p, n);
  }
  void SetEnd(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  char* Grow(char* p, size_t n);

  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// An allocator whose new items are left unset, for working lists whose every
// item a parallel pass writes before it is read: the memory is first touched
// by the threads that fill it, not cleared by the one that makes the list.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U*) noexcept {}  // left unset
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

// Writes a byte in each page of [begin, begin + bytes) on several threads:
// the system makes and clears fresh memory (the room a big list reserves)
// on all cores at once, instead of on the one thread that writes it first.
// What the bytes hold afterwards is unset.
void TouchPages(void* begin, size_t bytes);

// std::vector<T>(n) with its fresh memory touched on several threads first:
// the items are then made on the calling thread in memory that is there.
template <class T>
std::vector<T> ListTouchedOnAllCores(size_t n) {
  std::vector<T> list;
  list.reserve(n);
  TouchPages(list.data(), n * sizeof(T));
  list.resize(n);
  return list;
}

// The threads the parallel stages use: the machine's cores unless set.
int WorkerThreads();
// Sets the thread count (tests compare 1, 2 and 8); 0 goes back to the cores.
void SetWorkerThreads(int count);

// The items per block of a list of count items: `most` for a long list, fewer
// for a shorter one (down to a few hundred), so that a list of some tens of
// thousands of items, one part among many, still keeps many threads busy. It
// follows the count alone, never the thread count.
size_t BlockFor(size_t count, size_t most);

// Calls work(begin, end) for the blocks [0, block), [block, 2 block), ... of
// count items, on up to WorkerThreads() threads; returns when all are done.
// Blocks may run in any order and at the same time: each writes only its own
// items.
void ParallelFor(size_t count, size_t block, const std::function<void(size_t, size_t)>& work);

// Calls make(i) for i in [0, count) on the other threads, and take(i) on the
// calling thread in order, each after its make(i), while later items are
// being made. make(i) begins only after take(i - ahead) has returned, so a
// caller may keep the items in a ring of ahead slots (i % ahead). On one
// thread each item is made and taken in turn.
void ParallelInOrder(size_t count, size_t ahead, const std::function<void(size_t)>& make,
                     const std::function<void(size_t)>& take);

// Calls make(begin, end, text) for each block on the other threads, and
// take(text) for the blocks' texts one after the other in block order, on the
// calling thread, while later blocks are being made. Only two blocks per
// thread are held at a time, and their room is used again for the next ones.
// On one thread each block is made and taken in turn.
void ParallelTextBlocks(size_t count, size_t block,
                        const std::function<void(size_t, size_t, TextBlock&)>& make,
                        const std::function<void(std::string_view)>& take);
