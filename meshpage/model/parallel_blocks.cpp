#include "meshpage/model/parallel_blocks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_threads{0};

// Runs job(i) for i in [0, jobs) on up to threads threads (the caller is one of them).
void RunJobs(size_t jobs, int threads, const std::function<void(size_t)>& job) {
  const size_t helpers = std::min(jobs, static_cast<size_t>(std::max(threads, 1))) - (jobs > 0 ? 1 : 0);
  std::atomic<size_t> next{0};
  auto loop = [&] {
    for (size_t i = next++; i < jobs; i = next++) job(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) pool.emplace_back(loop);
  loop();
  for (std::thread& t : pool) t.join();
}

}  // namespace

char* TextBlock::Room(size_t n) {
  if (n > capacity_) {
    data_.reset(new char[n]);  // not cleared: the maker writes what it keeps
    capacity_ = n;
  }
  size_ = 0;
  return data_.get();
}

int WorkerThreads() {
  const int set = g_threads.load();
  if (set > 0) return set;
  // Asked once: the count is read from a system file, and a model of many
  // small parts asks for every part.
  static const int cores = [] {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
  }();
  return cores;
}

void SetWorkerThreads(int count) { g_threads = std::max(count, 0); }

void ParallelFor(size_t count, size_t block, const std::function<void(size_t, size_t)>& work) {
  block = std::max<size_t>(block, 1);
  const size_t blocks = (count + block - 1) / block;
  RunJobs(blocks, WorkerThreads(), [&](size_t i) { work(i * block, std::min(count, (i + 1) * block)); });
}

void ParallelTextBlocks(size_t count, size_t block,
                        const std::function<void(size_t, size_t, TextBlock&)>& make,
                        const std::function<void(std::string_view)>& take) {
  block = std::max<size_t>(block, 1);
  const size_t blocks = (count + block - 1) / block;
  const int threads = WorkerThreads();
  auto bounds = [&](size_t b, TextBlock& text) { make(b * block, std::min(count, (b + 1) * block), text); };
  if (threads <= 1 || blocks <= 1) {
    TextBlock text;
    for (size_t b = 0; b < blocks; ++b) {
      bounds(b, text);
      take(text.View());
    }
    return;
  }
  // The other threads make the blocks into a ring of two slots per thread,
  // each waiting for its slot to be handed on; the calling thread hands them
  // on in order as they are done, so taking and making overlap.
  const size_t ring = std::min(blocks, static_cast<size_t>(threads) * 2);
  std::vector<TextBlock> texts(ring);
  std::vector<std::atomic<size_t>> done(ring);  // the block a slot holds, plus one; 0 for none yet
  std::atomic<size_t> next{0}, taken{0};
  auto makeBlocks = [&] {
    for (size_t b = next++; b < blocks; b = next++) {
      for (size_t t = taken.load(); t + ring <= b; t = taken.load()) taken.wait(t);
      bounds(b, texts[b % ring]);
      done[b % ring].store(b + 1);
      done[b % ring].notify_all();
    }
  };
  std::vector<std::thread> makers;
  const size_t makerCount = std::min(blocks, static_cast<size_t>(threads - 1));
  makers.reserve(makerCount);
  for (size_t t = 0; t < makerCount; ++t) makers.emplace_back(makeBlocks);
  for (size_t b = 0; b < blocks; ++b) {
    std::atomic<size_t>& slot = done[b % ring];
    for (size_t v = slot.load(); v != b + 1; v = slot.load()) slot.wait(v);
    take(texts[b % ring].View());
    taken.store(b + 1);
    taken.notify_all();
  }
  for (std::thread& t : makers) t.join();
}
