// meshpage's operator new: big requests come from the big blocks, and what
// a freed list leaves is served again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/app/convert_driver.h"
#include "meshpage/model/big_blocks.h"
#include "tests/support/binary_stl.h"
#include "tests/support/env_var.h"
#include "tests/support/scratch.h"
#include "tests/support/small_blocks_on_bounds.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReplaced = false;  // the sanitizer keeps its own
#else
constexpr bool kReplaced = true;
#endif

TEST(BigBlockNew, BigListsUseTheBigBlocksAndSmallOnesDoNot) {
  if (!kReplaced) GTEST_SKIP() << "operator new is the sanitizer's";
  ReleaseBigBlocks();
  const BigBlockBytes before = CountBigBlocks();
  const void* first = nullptr;
  {
    std::vector<double> list(kBigBlockMin / sizeof(double) + 1, 1.5);
    first = list.data();
    EXPECT_EQ(CountBigBlocks().taken, before.taken + kBigBlockMin + 4096);
    auto small = std::make_unique<char[]>(kBigBlockMin - 1);
    EXPECT_EQ(CountBigBlocks().taken, before.taken + kBigBlockMin + 4096);
  }
  EXPECT_EQ(CountBigBlocks().taken, before.taken);
  // The next list of that size gets the same memory.
  std::vector<char> again(kBigBlockMin);
  EXPECT_EQ(static_cast<const void*>(again.data()), first);
}

// A conversion's lists use the big blocks, and it gives all of them back:
// a session of many conversions keeps no memory between them.
TEST(BigBlockNew, AConversionKeepsNoBlocksAfterIt) {
  if (!kReplaced) GTEST_SKIP() << "operator new is the sanitizer's";
  testsupport::Scratch s;
  testsupport::EnvVar opener("TARNWELL_OPENER", "true");
  ScopedLogSink quiet([](const Text&) { return true; });
  std::string obj;
  constexpr int kSide = 200;  // 40,000 vertices, 79,202 triangles
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const int a = y * kSide + x + 1, b = a + 1, c = a + kSide, d = c + 1;
      obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + "\n";
      obj += "f " + std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
    }
  s.Write("grid.obj", obj);
  ReleaseBigBlocks();
  const size_t taken = CountBigBlocks().taken;
  ConvertFile(s.Join("grid.obj"));
  EXPECT_EQ(CountBigBlocks().taken, taken);
  EXPECT_EQ(CountBigBlocks().kept, 0u);
}

// ---- Small blocks on a huge page bound ----
//
// The pool tells its blocks from malloc's memory by the huge page bound, and
// malloc places a small block there now and then. The tests below make it do
// so every time for small requests, so that every such block meets the pool
// on its way back, the pool's own bookkeeping included.

constexpr size_t kHuge = size_t{2} << 20;
constexpr size_t kNodeBytes = 64;  // a map node of the pool's is 48 bytes

bool OnBound(const void* p) { return reinterpret_cast<uintptr_t>(p) % kHuge == 0; }

// Waiting for itself, a run sleeps for ever; the alarm turns that into an
// exit the test sees.
void EndWhenStuckFor(unsigned seconds) {
  std::signal(SIGALRM, [](int) {
    static const char kSaid[] = "still running: waiting for itself?\n";
    (void)!write(2, kSaid, sizeof kSaid - 1);
    _exit(3);
  });
  alarm(seconds);
}

// Counts what failed in a death test's child, where the test's own checks
// do not reach the parent.
struct ChildChecks {
  int failed = 0;
  void operator()(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "failed: %s\n", what);
    ++failed;
  }
};

class SmallBlocksOnBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kReplaced) GTEST_SKIP() << "operator new is the sanitizer's";
    if (!testsupport::SmallBlocksOnBounds::Available()) GTEST_SKIP() << "malloc is not replaced in this build";
    // Each death test runs in a fresh process of its own: no pool state and
    // no helper threads from the tests before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(SmallBlocksOnBoundsTest, ASmallBlockOnABoundIsFreedByFreeAndNeverTakenForABigBlock) {
  ReleaseBigBlocks();
  const BigBlockBytes before = CountBigBlocks();
  const size_t freed = testsupport::SmallBlocksOnBounds::Freed();
  void* fromMalloc = nullptr;
  char* fromNew = nullptr;
  {
    const testsupport::SmallBlocksOnBounds placed(kNodeBytes);
    fromMalloc = std::malloc(48);
    fromNew = new char[48];
  }
  ASSERT_TRUE(OnBound(fromMalloc) && OnBound(fromNew));
  ASSERT_TRUE(testsupport::SmallBlocksOnBounds::IsPlaced(fromMalloc));
  ASSERT_TRUE(testsupport::SmallBlocksOnBounds::IsPlaced(fromNew));
  std::memset(fromNew, 0x5A, 48);
  // The pool does not take it for one of its own.
  EXPECT_FALSE(GiveBigBlock(fromMalloc));
  // operator delete hands it to free, and the pool keeps nothing of it.
  const void* const newAt = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(fromNew));
  delete[] fromNew;
  EXPECT_FALSE(testsupport::SmallBlocksOnBounds::IsPlaced(newAt));
  EXPECT_EQ(testsupport::SmallBlocksOnBounds::Freed(), freed + 1);
  EXPECT_EQ(CountBigBlocks().taken, before.taken);
  EXPECT_EQ(CountBigBlocks().kept, before.kept);
  // A big request is served from the pool's own memory, never from it.
  void* big = TakeBigBlock(kBigBlockMin);
  EXPECT_NE(big, newAt);
  EXPECT_FALSE(testsupport::SmallBlocksOnBounds::IsPlaced(big));
  EXPECT_TRUE(GiveBigBlock(big));
  std::free(fromMalloc);
  EXPECT_EQ(testsupport::SmallBlocksOnBounds::Freed(), freed + 2);
  ReleaseBigBlocks();
}

// Every way a block goes in and out of the pool, with the pool's bookkeeping
// on huge page bounds: each node it frees under its lock passes the pool's
// test for a big block.
TEST_F(SmallBlocksOnBoundsTest, TakeAndGiveEndWithThePoolsNodesOnBounds) {
  EXPECT_EXIT(
      {
        EndWhenStuckFor(60);
        ChildChecks check;
        const testsupport::SmallBlocksOnBounds placed(kNodeBytes);
        const size_t placedBefore = testsupport::SmallBlocksOnBounds::Placed();
        ReleaseBigBlocks();
        // Kept, then reused.
        void* a = TakeBigBlock(4 * kHuge);
        check(a != nullptr, "take");
        check(GiveBigBlock(a), "give: kept");
        check(TakeBigBlock(4 * kHuge) == a, "take: the kept block again");
        check(GiveBigBlock(a), "give: kept again");
        // Cut: a small request takes the kept block's first huge page, the
        // rest stays kept.
        void* head = TakeBigBlock(kBigBlockMin);
        check(head == a && CountBigBlocks().kept == 3 * kHuge, "take: cut");
        // Moved: a request larger than every kept block starts with them.
        void* b = TakeBigBlock(2 * kHuge);
        check(b != nullptr && GiveBigBlock(b), "take and give another");
        check(GiveBigBlock(head), "give: the head");
        void* large = TakeBigBlock(16 * kHuge);
        check(large != nullptr && CountBigBlocks().kept == 0, "take: kept blocks moved into a fresh one");
        check(GiveBigBlock(large), "give: the large one");
        // Given back past the bound of what is kept: unmapped at once.
        void* most = TakeBigBlock(kMostBigBytesKept);
        void* past = TakeBigBlock(kBigBlockMin);
        check(most && past, "take: up to the bound");
        check(GiveBigBlock(most) && GiveBigBlock(past), "give: past the bound");
        check(CountBigBlocks().kept == kMostBigBytesKept && CountBigBlocks().taken == 0,
              "the bound kept, the block past it unmapped");
        // The same from many threads at once.
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
          threads.emplace_back([] {
            for (int round = 0; round < 50; ++round) {
              std::vector<char> list(kBigBlockMin + static_cast<size_t>(round % 5) * kHuge);
              list.back() = 1;
            }
          });
        for (std::thread& t : threads) t.join();
        ReleaseBigBlocks();
        check(CountBigBlocks().taken == 0 && CountBigBlocks().kept == 0, "all given back");
        // The pool took and gave its nodes with small blocks placed on bounds.
        check(testsupport::SmallBlocksOnBounds::Placed() > placedBefore, "small blocks placed on bounds");
        check(testsupport::SmallBlocksOnBounds::Missed() == 0, "every small block placed");
        _exit(check.failed == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A conversion of a big model, every small block of it on a bound: its
// lists take, cut, move and give back big blocks on every stage.
TEST_F(SmallBlocksOnBoundsTest, ABigConversionEndsWithSmallBlocksOnBounds) {
  EXPECT_EXIT(
      {
        EndWhenStuckFor(120);
        testsupport::Scratch s;
        testsupport::EnvVar opener("TARNWELL_OPENER", "true");
        constexpr int kSide = 708;  // 999,698 facets
        s.Write("field.stl", testsupport::HeightFieldStl(kSide));
        ChildChecks check;
        ScopedLogSink quiet([](const Text&) { return true; });
        ReleaseBigBlocks();
        const size_t placedBefore = testsupport::SmallBlocksOnBounds::Placed();
        bool written = false;
        {
          const testsupport::SmallBlocksOnBounds placed(kNodeBytes);
          written = ConvertFile(s.Join("field.stl"));
        }
        check(written, "the conversion wrote its output");
        check(CountBigBlocks().taken == 0 && CountBigBlocks().kept == 0, "every block given back");
        check(testsupport::SmallBlocksOnBounds::Placed() > placedBefore, "small blocks placed on bounds");
        check(testsupport::SmallBlocksOnBounds::Missed() == 0, "every small block placed");
        _exit(check.failed == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
