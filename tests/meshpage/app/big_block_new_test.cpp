// meshpage's operator new: big requests come from the big blocks, and what
// a freed list leaves is served again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "meshpage/model/big_blocks.h"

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

}  // namespace
