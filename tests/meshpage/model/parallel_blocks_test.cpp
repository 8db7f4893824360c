#include "meshpage/model/parallel_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sanitizers.h"

namespace {

class ParallelBlocksTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { SetWorkerThreads(GetParam()); }
  void TearDown() override { SetWorkerThreads(0); }
};

TEST_P(ParallelBlocksTest, EveryItemOnceAndTextsInOrder) {
  // Counts around the block size and the waves of blocks.
  for (size_t count : {0u, 1u, 6u, 7u, 8u, 700u, 7001u}) {
    std::vector<std::atomic<int>> seen(count);
    ParallelFor(count, 7, [&](size_t begin, size_t end) {
      EXPECT_LE(end - begin, 7u);
      for (size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], 1) << count << " items, item " << i;

    std::string joined, expected;
    for (size_t i = 0; i < count; ++i) expected += std::to_string(i) + ",";
    ParallelTextBlocks(
        count, 7,
        [](size_t begin, size_t end, TextBlock& text) {
          std::string s;
          for (size_t i = begin; i < end; ++i) s += std::to_string(i) + ",";
          char* p = text.Room(s.size());
          std::copy(s.begin(), s.end(), p);
          text.SetEnd(p + s.size());
        },
        [&](std::string_view text) { joined += text; });
    EXPECT_EQ(joined, expected) << count << " items";
  }
}

// Blocks that take longer than later ones: the texts still come in order,
// each once, on the calling thread, and no slot is made over before it was taken.
TEST_P(ParallelBlocksTest, SlowBlocksStillComeInOrderOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  const size_t count = 3000;
  std::vector<std::string> taken;
  ParallelTextBlocks(
      count, 10,
      [](size_t begin, size_t, TextBlock& text) {
        static std::atomic<unsigned> spin{0};
        if ((begin / 10) % 7 == 0)
          for (int i = 0; i < 200000; ++i) spin.fetch_add(1, std::memory_order_relaxed);
        const std::string s = std::to_string(begin);
        char* p = text.Room(s.size());
        std::copy(s.begin(), s.end(), p);
        text.SetEnd(p + s.size());
      },
      [&](std::string_view text) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        taken.emplace_back(text);
      });
  ASSERT_EQ(taken.size(), count / 10);
  for (size_t b = 0; b < taken.size(); ++b) ASSERT_EQ(taken[b], std::to_string(b * 10)) << b;
}

// Stages run inside a stage's blocks while every helper may be busy with the
// outer one: each inner stage still does all its items once, and its texts
// come in order, many times over (the helpers are kept between stages).
TEST_P(ParallelBlocksTest, StagesInsideStagesFinish) {
  for (int round = 0; round < 20; ++round) {
    std::vector<std::atomic<int>> seen(64 * 50);
    std::vector<std::string> texts(64);
    ParallelFor(64, 1, [&](size_t outer, size_t) {
      ParallelFor(50, 3, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) ++seen[outer * 50 + i];
      });
      ParallelTextBlocks(
          40, 2,
          [](size_t begin, size_t, TextBlock& text) {
            const std::string s = std::to_string(begin) + ",";
            char* p = text.Room(s.size());
            std::copy(s.begin(), s.end(), p);
            text.SetEnd(p + s.size());
          },
          [&](std::string_view text) { texts[outer] += text; });
    });
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << "round " << round << ", item " << i;
    std::string expected;
    for (size_t b = 0; b < 40; b += 2) expected += std::to_string(b) + ",";
    for (const std::string& text : texts) ASSERT_EQ(text, expected) << "round " << round;
  }
}

// Makers that take a small first room and grow it piece by piece: every
// text comes whole and in order, the slots' grown rooms serving later
// blocks, in stages nested in a stage too.
TEST_P(ParallelBlocksTest, TextsLongerThanTheirFirstRoomComeWhole) {
  // Item i is i letters; a block may run far past its first room of 8 bytes.
  auto piece = [](size_t i) { return std::string(i % 97 == 0 ? 5000 : i % 13, static_cast<char>('a' + i % 26)) + ";"; };
  auto makeBlock = [&](size_t begin, size_t end, TextBlock& text) {
    char* p = text.Room(8);
    for (size_t i = begin; i < end; ++i) {
      const std::string s = piece(i);
      p = text.Fit(p, s.size());
      p = std::copy(s.begin(), s.end(), p);
    }
    text.SetEnd(p);
  };
  auto expected = [&](size_t count) {
    std::string all;
    for (size_t i = 0; i < count; ++i) all += piece(i);
    return all;
  };
  for (size_t count : {0u, 1u, 97u, 3001u}) {
    std::string joined;
    ParallelTextBlocks(count, 11, makeBlock, [&](std::string_view text) { joined += text; });
    ASSERT_TRUE(joined == expected(count)) << count << " items";
  }
  std::vector<std::string> texts(24);
  ParallelFor(texts.size(), 1, [&](size_t outer, size_t) {
    ParallelTextBlocks(500 + outer, 7, makeBlock, [&](std::string_view text) { texts[outer] += text; });
  });
  for (size_t outer = 0; outer < texts.size(); ++outer) ASSERT_TRUE(texts[outer] == expected(500 + outer)) << outer;
}

// Items made on any thread and taken in order on the calling one: each made
// once, before it is taken, and never more than `ahead` past the last taken
// (the caller's ring of slots is safe).
TEST_P(ParallelBlocksTest, ItemsInOrderNeverMoreThanAheadPastTheTaken) {
  struct Case {
    size_t count, ahead;
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{2, 1}, Case{50, 1}, Case{50, 3}, Case{500, 16}, Case{40, 100}}) {
    std::vector<std::atomic<int>> made(c.count);
    std::atomic<size_t> taken{0};
    std::vector<size_t> order;
    ParallelInOrder(
        c.count, c.ahead,
        [&](size_t i) {
          EXPECT_GE(taken.load() + c.ahead, i + 1) << c.count << " items, " << c.ahead << " ahead, item " << i;
          if (i % 7 == 0)
            for (int k = 0; k < 20000; ++k) made[i].fetch_add(0);  // a slow one
          ++made[i];
        },
        [&](size_t i) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(made[i].load(), 1) << "item " << i;
          order.push_back(i);
          ++taken;
        });
    ASSERT_EQ(order.size(), c.count);
    for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(order[i], i);
  }
}

TEST_P(ParallelBlocksTest, ListsTouchedOnAllCoresAreThoseOfTheirSize) {
  // Empty, within one page, across a page, and over several stretches of
  // 2 MiB that are not whole (the last page partly the list's).
  for (const size_t n : {size_t{0}, size_t{1}, size_t{300}, size_t{5000}, (size_t{5} << 20) / 24 + 7}) {
    const std::vector<std::array<double, 3>> list = ListTouchedOnAllCores<std::array<double, 3>>(n);
    ASSERT_EQ(list.size(), n);
    EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](const auto& p) { return p == std::array<double, 3>{}; }))
        << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelBlocksTest, ::testing::Values(1, 2, 8));

// Blocks follow the list's length alone: a list of some tens of thousands of
// items (one part among many) is split into enough blocks to keep many
// threads busy, a long one into blocks of the most, and no block is empty
// or larger than the most.
TEST(BlockForTest, BlocksFollowTheLength) {
  struct Case {
    size_t count, most, least, greatest;  // the block lies in [least, greatest]
  };
  const Case cases[] = {
      {0, 8192, 1, 8192},         {1, 8192, 1, 8192},           {20000, 8192, 256, 1024},
      {65535, 8192, 256, 2048},   {262144, 8192, 8192, 8192},   {3000000, 8192, 8192, 8192},
      {100, 7, 1, 7},             {20000, 100, 100, 100},
  };
  for (const Case& c : cases) {
    SetWorkerThreads(1);
    const size_t block = BlockFor(c.count, c.most);
    EXPECT_GE(block, c.least) << c.count << " items";
    EXPECT_LE(block, c.greatest) << c.count << " items";
    SetWorkerThreads(8);
    EXPECT_EQ(BlockFor(c.count, c.most), block) << c.count << " items";
  }
  SetWorkerThreads(0);
  // A part of 21,800 faces: at least 16 blocks.
  EXPECT_GE(21800 / BlockFor(21800, 8192), 16u);
}

// ---- A failure on a worker thread ----

// A request no allocator grants (more than the whole user address space)
// fails with std::bad_alloc. A sanitizer's allocator ends the program
// instead, so there it is thrown as an allocator throws it.
void FailedAllocation() {
  if (testsupport::kSanitizerAllocator) throw std::bad_alloc();
  static void* volatile kept;
  kept = ::operator new(size_t{1} << 47);
  ::operator delete(kept);
}

// Waits until done(), for at most this long (a stage that never lets it
// come then fails its checks instead of waiting for ever).
void WaitUntil(const std::function<bool()>& done, long ms = 10000) {
  const auto now = [] {
    std::timespec t{};
    std::timespec_get(&t, TIME_UTC);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
  };
  const long end = now() + ms;
  while (!done() && now() < end) std::this_thread::yield();
}

// Every item of a stage once, on however many threads.
void ExpectAWholeStage() {
  std::vector<std::atomic<int>> seen(1000);
  ParallelFor(seen.size(), 1, [&](size_t i, size_t) { ++seen[i]; });
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; }));
}

class ParallelFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { SetWorkerThreads(4); }
  void TearDown() override { SetWorkerThreads(0); }
};

// A failed allocation of a worker thread reaches the thread that waits for
// the stage, and only once no other thread works for it (none waits for an
// item that will never come); the stages after it run whole. Each kind of
// stage, and a stage inside a stage's block: the first item a worker thread
// begins fails, and the caller's own items wait until it has.
TEST_F(ParallelFailureTest, AWorkersFailedAllocationReachesTheCaller) {
  constexpr size_t kItems = 20000;
  using Item = std::function<void(size_t)>;
  struct Stage {
    const char* name;
    std::function<void(const Item&)> run;
  };
  const Stage stages[] = {
      {"ParallelFor", [](const Item& item) { ParallelFor(kItems, 1, [&](size_t i, size_t) { item(i); }); }},
      {"ParallelInOrder", [](const Item& item) { ParallelInOrder(kItems, 4, item, [](size_t) {}); }},
      {"ParallelTextBlocks",
       [](const Item& item) {
         ParallelTextBlocks(
             kItems, 1,
             [&](size_t b, size_t, TextBlock& text) {
               item(b);
               text.SetEnd(text.Room(1));
             },
             [](std::string_view) {});
       }},
      {"inside a stage",
       [](const Item& item) {
         ParallelFor(8, 1, [&](size_t outer, size_t) {
           ParallelFor(kItems, 1, [&](size_t i, size_t) { item(outer * kItems + i); });
         });
       }},
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    std::atomic<bool> failed{false};
    std::atomic<int> running{0};
    const Item item = [&](size_t) {
      const bool onCaller = std::this_thread::get_id() == caller;
      if (!onCaller && !failed.exchange(true)) FailedAllocation();
      ++running;
      if (onCaller) WaitUntil([&] { return failed.load(); });
      --running;
    };
    EXPECT_THROW(stage.run(item), std::bad_alloc);
    EXPECT_TRUE(failed);
    EXPECT_EQ(running.load(), 0);
    ExpectAWholeStage();
  }
}

// A take that fails on the calling thread while a worker makes an item and
// another waits for room to make the next: the failure comes out once the
// item under way is made, and nothing is made after it.
TEST_F(ParallelFailureTest, ATakeThatFailsWaitsForTheMakerAndLetsTheWaitingOneGo) {
  // Items up to 4 may be made before item 2 is taken; item 5 waits for room.
  constexpr size_t kAhead = 3, kFailingTake = 2, kLastMade = kFailingTake + kAhead - 1;
  std::atomic<bool> thrown{false}, returned{false};
  std::atomic<int> making{0};
  std::atomic<size_t> made{0};
  EXPECT_THROW(ParallelInOrder(
                   1000, kAhead,
                   [&](size_t i) {
                     ++making;
                     if (i == kLastMade) {
                       // Still under way after the failure: the stage must wait for it. A
                       // stage that does not returns at once, and is seen so.
                       WaitUntil([&] { return thrown.load(); });
                       WaitUntil([&] { return returned.load(); }, 300);
                     }
                     ++made;
                     --making;
                   },
                   [&](size_t i) {
                     if (i != kFailingTake) return;
                     WaitUntil([&] { return made == kLastMade && making == 1; });
                     thrown = true;
                     FailedAllocation();
                   }),
               std::bad_alloc);
  EXPECT_EQ(making.load(), 0);
  returned = true;
  EXPECT_EQ(made.load(), kLastMade + 1);
  ExpectAWholeStage();
}

TEST(WorkerThreadsTest, SetAndBackToTheCores) {
  const int cores = WorkerThreads();
  EXPECT_GE(cores, 1);
  SetWorkerThreads(3);
  EXPECT_EQ(WorkerThreads(), 3);
  SetWorkerThreads(0);
  EXPECT_EQ(WorkerThreads(), cores);
}

}  // namespace
