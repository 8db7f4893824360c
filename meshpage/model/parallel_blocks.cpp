#include "meshpage/model/parallel_blocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_threads{0};

// Threads kept between the parallel stages to help their callers. A model of
// many parts runs every stage once per part: a thread made afresh for each
// costs the first touches of its stack, and on a busy machine a wait until
// it is first scheduled, which the caller spent waiting for it.
class Helpers {
 public:
  // Runs own on the calling thread and help on up to extra helpers (those
  // free before own returns; threads are made up to extra); returns when
  // own has returned and every helper that joined has left help. The caller
  // never waits for a helper that has not begun, so work that runs this
  // again (nested) cannot wait for itself. What own or help throws (memory
  // that runs out) comes out of Run once every helper has left; own and
  // help end the step themselves when the other fails.
  void Run(size_t extra, const std::function<void()>& help, const std::function<void()>& own) {
    if (extra == 0) return own();
    Task task{&help, extra};
    {
      const std::lock_guard lock(mutex_);
      open_.push_back(&task);
      for (size_t n = std::min(extra, kMostHelpers); count_ < n; ++count_) {
        try {
          std::thread([this] { Serve(); }).detach();
        } catch (const std::system_error&) {
          break;  // no more threads: the caller does the rest itself
        } catch (const std::bad_alloc&) {
          break;  // nor memory for one
        }
      }
    }
    wake_.notify_all();
    std::exception_ptr failure;
    try {
      own();
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    Close(task);
    left_.wait(lock, [&] { return task.left == task.joined; });
    if (!failure) failure = task.failure;
    if (failure) std::rethrow_exception(failure);
  }

 private:
  static constexpr size_t kMostHelpers = 63;

  struct Task {
    const std::function<void()>* loop;
    size_t wanted;  // helpers that may still join
    size_t joined = 0, left = 0;
    std::exception_ptr failure = nullptr;  // the first a helper met
  };

  void Close(Task& task) {
    const auto it = std::find(open_.begin(), open_.end(), &task);
    if (it != open_.end()) open_.erase(it);
  }

  [[noreturn]] void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !open_.empty(); });
      Task& task = *open_.front();
      ++task.joined;
      if (--task.wanted == 0) Close(task);
      lock.unlock();
      // Thrown on a helper, it goes to the caller, which waits for it.
      std::exception_ptr failure;
      try {
        (*task.loop)();
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !task.failure) task.failure = failure;
      ++task.left;
      left_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, left_;
  std::vector<Task*> open_;  // tasks still taking helpers, oldest first
  size_t count_ = 0;
};

// Never destroyed: its threads wait in it until the program ends.
Helpers& TheHelpers() {
  static Helpers* const helpers = new Helpers;
  return *helpers;
}

// Runs job(i) for i in [0, jobs) on up to threads threads (the caller is one of them).
void RunJobs(size_t jobs, int threads, const std::function<void(size_t)>& job) {
  const size_t extra = std::min(jobs, static_cast<size_t>(std::max(threads, 1))) - (jobs > 0 ? 1 : 0);
  std::atomic<size_t> next{0};
  const std::function<void()> loop = [&] {
    try {
      for (size_t i = next++; i < jobs; i = next++) job(i);
    } catch (...) {
      next = jobs;  // a failed job ends the step: no job begins after it
      throw;
    }
  };
  TheHelpers().Run(extra, loop, loop);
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

char* TextBlock::Grow(char* p, size_t n) {
  const size_t used = static_cast<size_t>(p - data_.get());
  // Half as large again at least, so that a block of many pieces grows a few
  // times only, and one whose guess fell a little short not far past its need.
  const size_t capacity = std::max(used + n, capacity_ + capacity_ / 2);
  std::unique_ptr<char[]> grown(new char[capacity]);  // not cleared, as in Room
  if (used > 0) std::memcpy(grown.get(), data_.get(), used);
  data_ = std::move(grown);
  capacity_ = capacity;
  return data_.get() + used;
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

size_t BlockFor(size_t count, size_t most) {
  // About this many blocks for a list below most of them; a block of fewer
  // items than the least costs more to hand out than to do.
  constexpr size_t kBlocksWanted = 32, kLeast = 256;
  return std::clamp(count / kBlocksWanted, std::min(kLeast, most), most);
}

void ParallelFor(size_t count, size_t block, const std::function<void(size_t, size_t)>& work) {
  block = std::max<size_t>(block, 1);
  const size_t blocks = (count + block - 1) / block;
  RunJobs(blocks, WorkerThreads(), [&](size_t i) { work(i * block, std::min(count, (i + 1) * block)); });
}

void ParallelInOrder(size_t count, size_t ahead, const std::function<void(size_t)>& make,
                     const std::function<void(size_t)>& take) {
  const int threads = WorkerThreads();
  if (threads <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) {
      make(i);
      take(i);
    }
    return;
  }
  // The other threads make the items, each waiting until the item ahead
  // places before it was taken; the calling thread takes them in order as
  // they are done, so taking and making overlap.
  const size_t ring = std::clamp<size_t>(ahead, 1, count);
  constexpr size_t kFailedSlot = SIZE_MAX;
  std::vector<std::atomic<size_t>> done(ring);  // the item a slot holds, plus one; 0 for none yet
  std::atomic<size_t> next{0}, taken{0};
  std::atomic<bool> failed{false};
  // What a make or take throws ends the step: no item begins after it, and
  // every wait ends (the item waited for may never come). Run then carries
  // it to the caller.
  const auto fail = [&] {
    failed = true;
    next = count;
    taken.store(count + ring);
    taken.notify_all();
    for (std::atomic<size_t>& slot : done) {
      slot.store(kFailedSlot);
      slot.notify_all();
    }
  };
  auto makeItems = [&] {
    try {
      for (size_t i = next++; i < count; i = next++) {
        for (size_t t = taken.load(); t + ring <= i && !failed; t = taken.load()) taken.wait(t);
        if (failed) return;
        make(i);
        done[i % ring].store(i + 1);
        done[i % ring].notify_all();
      }
    } catch (...) {
      fail();
      throw;
    }
  };
  // The helpers make items; the calling thread takes them in order, and
  // makes an item itself when no helper has claimed it yet (they may all be
  // busy elsewhere), so it never waits for a helper that has not begun.
  auto takeItems = [&] {
    try {
      for (size_t i = 0; i < count; ++i) {
        std::atomic<size_t>& slot = done[i % ring];
        size_t unclaimed = i;
        if (next.compare_exchange_strong(unclaimed, i + 1)) {
          make(i);
          slot.store(i + 1);
        }
        for (size_t v = slot.load(); v != i + 1 && !failed; v = slot.load()) slot.wait(v);
        if (failed) return;
        take(i);
        taken.store(i + 1);
        taken.notify_all();
      }
    } catch (...) {
      fail();
      throw;
    }
  };
  TheHelpers().Run(std::min(count, static_cast<size_t>(threads - 1)), makeItems, takeItems);
}

void TouchPages(void* begin, size_t bytes) {
  constexpr size_t kPage = 4096, kStretch = size_t{2} << 20;
  char* const bytesAt = static_cast<char*>(begin);
  ParallelFor(bytes, kStretch, [bytesAt](size_t from, size_t to) {
    for (size_t at = from; at < to; at += kPage) bytesAt[at] = 0;
  });
}

void ParallelTextBlocks(size_t count, size_t block,
                        const std::function<void(size_t, size_t, TextBlock&)>& make,
                        const std::function<void(std::string_view)>& take) {
  block = std::max<size_t>(block, 1);
  const size_t blocks = (count + block - 1) / block;
  // Two slots per thread, their room used again for later blocks.
  const int threads = WorkerThreads();
  const size_t ring = threads <= 1 ? 1 : std::min(blocks, static_cast<size_t>(threads) * 2);
  std::vector<TextBlock> texts(std::max<size_t>(ring, 1));
  ParallelInOrder(
      blocks, ring,
      [&](size_t b) { make(b * block, std::min(count, (b + 1) * block), texts[b % ring]); },
      [&](size_t b) { take(texts[b % ring].View()); });
}
