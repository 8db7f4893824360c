#include "meshpage/model/big_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kHuge = 2 * kMiB;

// Each test starts with nothing taken and nothing kept.
class BigBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseBigBlocks();
    ASSERT_EQ(CountBigBlocks().taken, 0u);
  }
  void TearDown() override { ReleaseBigBlocks(); }
};

void Fill(void* block, size_t bytes, unsigned char seed) {
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < bytes; i += 4096) p[i] = static_cast<unsigned char>(seed + i / 4096);
}
bool Holds(const void* block, size_t bytes, unsigned char seed) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; i += 4096)
    if (p[i] != static_cast<unsigned char>(seed + i / 4096)) return false;
  return true;
}

TEST_F(BigBlocksTest, SmallRequestsAndForeignPointersAreNotServed) {
  EXPECT_EQ(TakeBigBlock(0), nullptr);
  EXPECT_EQ(TakeBigBlock(kBigBlockMin - 1), nullptr);
  EXPECT_EQ(TakeBigBlock(SIZE_MAX), nullptr);
  EXPECT_EQ(TakeBigBlock(SIZE_MAX - kHuge + 2), nullptr);  // would wrap when rounded
  void* small = std::malloc(64);
  EXPECT_FALSE(GiveBigBlock(small));
  EXPECT_FALSE(GiveBigBlock(nullptr));
  std::free(small);
  // An aligned address inside a taken block is no block of its own.
  void* block = TakeBigBlock(3 * kHuge);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(GiveBigBlock(static_cast<char*>(block) + kHuge));
  EXPECT_TRUE(GiveBigBlock(block));
  EXPECT_FALSE(GiveBigBlock(block));  // given twice
  EXPECT_EQ(CountBigBlocks().taken, 0u);
}

TEST_F(BigBlocksTest, AGivenBlockServesTheNextRequestWithItsPages) {
  // Rounded up to whole small pages: the bytes past the last whole huge
  // page do not make another huge page.
  const size_t bytes = 4 * kMiB + 1;
  void* a = TakeBigBlock(bytes);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % kHuge, 0u);
  EXPECT_EQ(CountBigBlocks().taken, 4 * kMiB + 4096);
  Fill(a, bytes, 7);
  ASSERT_TRUE(GiveBigBlock(a));
  EXPECT_EQ(CountBigBlocks().kept, 4 * kMiB + 4096);
  void* b = TakeBigBlock(bytes);
  EXPECT_EQ(b, a);
  EXPECT_TRUE(Holds(b, bytes, 7));  // the same pages, not fresh ones
  EXPECT_EQ(CountBigBlocks().kept, 0u);
  ASSERT_TRUE(GiveBigBlock(b));
  // A request below a huge page takes the first huge page of a kept block,
  // or a fresh block of whole small pages.
  void* small = TakeBigBlock(kBigBlockMin);
  EXPECT_EQ(small, a);
  EXPECT_EQ(CountBigBlocks().taken, kHuge);
  EXPECT_EQ(CountBigBlocks().kept, 2 * kMiB + 4096);
  EXPECT_TRUE(GiveBigBlock(small));
  ReleaseBigBlocks();
  void* fresh = TakeBigBlock(kBigBlockMin + 1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % kHuge, 0u);
  EXPECT_EQ(CountBigBlocks().taken, kBigBlockMin + 4096);
  Fill(fresh, kBigBlockMin + 1, 3);
  EXPECT_TRUE(GiveBigBlock(fresh));
}

TEST_F(BigBlocksTest, ALargerKeptBlockIsSplitAndTheSmallestFitTaken) {
  void* large = TakeBigBlock(20 * kMiB);
  void* fit = TakeBigBlock(8 * kMiB);
  ASSERT_TRUE(large && fit);
  ASSERT_TRUE(GiveBigBlock(large));
  ASSERT_TRUE(GiveBigBlock(fit));
  // The smallest kept block that is large enough.
  EXPECT_EQ(TakeBigBlock(7 * kMiB), fit);
  // Then the large one, whose rest stays kept and serves a request itself.
  void* head = TakeBigBlock(6 * kMiB);
  EXPECT_EQ(head, large);
  EXPECT_EQ(CountBigBlocks().kept, 14 * kMiB);
  void* rest = TakeBigBlock(14 * kMiB);
  EXPECT_EQ(rest, static_cast<char*>(large) + 6 * kMiB);
  EXPECT_EQ(CountBigBlocks().kept, 0u);
  // Pieces go back one by one.
  for (void* p : {fit, head, rest}) EXPECT_TRUE(GiveBigBlock(p));
  EXPECT_EQ(CountBigBlocks().taken, 0u);
  EXPECT_EQ(CountBigBlocks().kept, 28 * kMiB);
}

TEST_F(BigBlocksTest, SmallerKeptBlocksStartALargerRequest) {
  // Two kept blocks too small for the request fill its start, largest
  // first, with their bytes as they were.
  void* a = TakeBigBlock(4 * kMiB);
  void* b = TakeBigBlock(6 * kMiB);
  ASSERT_TRUE(a && b);
  Fill(a, 4 * kMiB, 1);
  Fill(b, 6 * kMiB, 2);
  ASSERT_TRUE(GiveBigBlock(a));
  ASSERT_TRUE(GiveBigBlock(b));
  auto* c = static_cast<unsigned char*>(TakeBigBlock(16 * kMiB));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(CountBigBlocks().kept, 0u);
  EXPECT_EQ(CountBigBlocks().taken, 16 * kMiB);
  EXPECT_TRUE(Holds(c, 6 * kMiB, 2));
  EXPECT_TRUE(Holds(c + 6 * kMiB, 4 * kMiB, 1));
  // The rest is fresh memory, and the whole block is usable.
  EXPECT_EQ(c[10 * kMiB], 0);
  std::memset(c, 0x5A, 16 * kMiB);
  EXPECT_EQ(c[16 * kMiB - 1], 0x5A);
  ASSERT_TRUE(GiveBigBlock(c));
}

TEST_F(BigBlocksTest, ThreadsTakeAndGiveAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int round = 0; round < 20; ++round) {
        const size_t bytes = kBigBlockMin + static_cast<size_t>((t * 7 + round) % 5) * kHuge;
        void* p = TakeBigBlock(bytes);
        ASSERT_NE(p, nullptr);
        const auto seed = static_cast<unsigned char>(t * 20 + round);
        Fill(p, bytes, seed);
        std::this_thread::yield();
        EXPECT_TRUE(Holds(p, bytes, seed));  // no other thread got it
        EXPECT_TRUE(GiveBigBlock(p));
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(CountBigBlocks().taken, 0u);
}

}  // namespace
