// Work over a long list split into blocks of a fixed number of items and done
// by several threads. The blocks do not depend on the number of threads, and
// their results are handed on in block order, so a stage made parallel this
// way gives the same bytes on one core as on many.
//
//   ParallelTextBlocks(lines.size(), 16384,
//       [&](size_t begin, size_t end, TextBlock& text) { ... lines begin..end ... },
//       [&](std::string_view text) { out.Write(text); });
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

// One block's text, made in place: room is taken without clearing it (the
// maker writes every byte it keeps), then the end of what was written is set.
class TextBlock {
 public:
  // At least n bytes of room at the start; what the block held is dropped.
  char* Room(size_t n);
  void SetEnd(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// The threads the parallel stages use: the machine's cores unless set.
int WorkerThreads();
// Sets the thread count (tests compare 1, 2 and 8); 0 goes back to the cores.
void SetWorkerThreads(int count);

// Calls work(begin, end) for the blocks [0, block), [block, 2 block), ... of
// count items, on up to WorkerThreads() threads; returns when all are done.
// Blocks may run in any order and at the same time: each writes only its own
// items.
void ParallelFor(size_t count, size_t block, const std::function<void(size_t, size_t)>& work);

// Calls make(begin, end, text) for each block on the other threads, and
// take(text) for the blocks' texts one after the other in block order, on the
// calling thread, while later blocks are being made. Only two blocks per
// thread are held at a time, and their room is used again for the next ones.
// On one thread each block is made and taken in turn.
void ParallelTextBlocks(size_t count, size_t block,
                        const std::function<void(size_t, size_t, TextBlock&)>& make,
                        const std::function<void(std::string_view)>& take);
