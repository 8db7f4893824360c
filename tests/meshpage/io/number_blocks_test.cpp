// Number lists read in blocks: the same lists as the one-piece helpers, to
// the bit, on 1, 2 and 8 threads, for texts of many blocks whose tokens and
// separators fall anywhere against the block steps.
#include "meshpage/io/number_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/parallel_blocks.h"
#include "tests/meshpage/model/model_fixtures.h"

namespace {

// About bytes of tokens (numbers, and now and then words and odd runs)
// between runs of the separators; tokens tokens in all when rest is given.
std::string NumberText(size_t bytes, std::string_view separators, uint32_t seed) {
  std::mt19937 rng(seed);
  const char* odd[] = {"1e400", "-.5", "+7", "0x1A", "abc", "2147483648", "-2147483649", "1.5e-3", "--1", "."};
  std::string text;
  while (text.size() < bytes) {
    const int run = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < run; ++k) text += separators[rng() % separators.size()];
    if (rng() % 16 == 0) {
      text += odd[rng() % std::size(odd)];
    } else {
      if (rng() % 2) text += '-';
      text += std::to_string(rng() % 100000);
      if (rng() % 2) text += "." + std::to_string(rng() % 1000000);
    }
  }
  return text;
}

TEST(NumberBlocksTest, SameListsAsInOnePieceOnOneTwoAndEightThreads) {
  for (const std::string_view separators : {kBlankSeparators, kCommaSeparators}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      // Several blocks, with an extra token or two so that a rest is left over.
      std::string text = NumberText(3 * kNumberBlockBytes + seed * 1000, separators, seed);
      for (uint32_t extra = 0; extra < seed; ++extra) text += " 9";
      const std::vector<Vec3d> v3 = ParseVec3dList(text, separators);
      const std::vector<Vec2d> v2 = ParseVec2dList(text, separators);
      const std::vector<int32_t> ints = ParseIntList(text, separators);
      ASSERT_GT(ints.size(), 50000u);
      for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, seed " << seed);
        SetWorkerThreads(threads);
        EXPECT_TRUE(SameBits(ParseVec3dBlocks(text, separators), v3));
        EXPECT_TRUE(SameBits(ParseVec2dBlocks(text, separators), v2));
        EXPECT_TRUE(SameBits(ParseIntBlocks(text, separators), ints));
      }
    }
  }
  SetWorkerThreads(0);
}

TEST(NumberBlocksTest, ShortTextsAndEdges) {
  const std::string huge(2 * kNumberBlockBytes + 5, '7');  // one token longer than a block
  const std::string cases[] = {
      "",
      "   \r\n",
      "1 2 3",
      "1,2,3,4",
      ",1,,2,,3,,",
      "1 2",
      "'1 2' 3 4 5 6",          // a quoted token holds a separator: read in one piece
      "1 \"2 3 4\" 5 6 7",
      "1 2 3 '4",
      huge + " 1 2",
      std::string(kNumberBlockBytes - 1, ' ') + "12 34 56",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_TRUE(SameBits(ParseVec3dBlocks(text, kCommaSeparators), ParseVec3dList(text, kCommaSeparators)));
    EXPECT_TRUE(SameBits(ParseVec2dBlocks(text, kCommaSeparators), ParseVec2dList(text, kCommaSeparators)));
    EXPECT_TRUE(SameBits(ParseIntBlocks(text, kCommaSeparators), ParseIntList(text, kCommaSeparators)));
  }
  // A quote far into a long text still makes the whole text one piece.
  std::string quoted = NumberText(2 * kNumberBlockBytes, kBlankSeparators, 9) + " '1 2' 3";
  EXPECT_TRUE(SameBits(ParseIntBlocks(quoted, kBlankSeparators), ParseIntList(quoted, kBlankSeparators)));
}

}  // namespace
