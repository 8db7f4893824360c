// Number lists read in blocks: the same lists as the one-piece helpers, to
// the bit, on 1, 2 and 8 threads, for texts of many blocks whose tokens and
// separators fall anywhere against the block steps.
#include "meshpage/io/number_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/parallel_blocks.h"
#include "tests/meshpage/model/model_fixtures.h"

namespace {

// About bytes of tokens (numbers, and now and then words and odd runs), each
// followed by one of the separator runs given.
std::string NumberText(size_t bytes, const std::vector<std::string>& separators, uint32_t seed) {
  std::mt19937 rng(seed);
  const char* odd[] = {"1e400", "-1e-400", "-.5", "+7", "0x1A", "abc", "nan", "-", "-0", "2147483648",
                       "-2147483649", "1.5e-3", "--1", "."};
  std::string text;
  while (text.size() < bytes) {
    if (rng() % 16 == 0) {
      text += odd[rng() % std::size(odd)];
    } else {
      if (rng() % 2) text += '-';
      text += std::to_string(rng() % 100000);
      if (rng() % 2) text += "." + std::to_string(rng() % 1000000);
      if (rng() % 8 == 0) text += "e-1";
    }
    text += separators[rng() % separators.size()];
  }
  return text;
}

std::vector<std::string> Runs(std::string_view separators) {
  std::vector<std::string> runs;
  for (const char c : separators) runs.emplace_back(1, c);
  for (const char c : separators) runs.emplace_back(2, c);
  return runs;
}

// The first two of each whole group of stride numbers, picked from the one-piece list.
std::vector<Vec2d> PlainStridePairs(const std::vector<double>& numbers, size_t stride) {
  std::vector<Vec2d> out;
  for (size_t i = 0; stride >= 2 && numbers.size() - i >= stride; i += stride)
    out.push_back(Vec2d{numbers[i], numbers[i + 1]});
  return out;
}

constexpr size_t kStrides[] = {3, 4, 7};

// The lists of the text read in blocks on 1, 2 and 8 threads against the
// one-piece helpers.
void ExpectSameLists(const std::string& text, std::string_view separators, size_t blockBytes = kNumberBlockBytes) {
  const std::vector<Vec3d> v3 = ParseVec3dList(text, separators);
  const std::vector<Vec3d> points = ParseVec3dList(text, separators, DecimalForms::kCoordinate);
  const std::vector<Vec2d> v2 = ParseVec2dList(text, separators);
  const std::vector<int32_t> ints = ParseIntList(text, separators);
  std::vector<std::vector<Vec2d>> strided;
  for (const size_t stride : kStrides) strided.push_back(PlainStridePairs(ParseDoubleList(text, separators), stride));
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads, " << blockBytes << "-byte blocks");
    SetWorkerThreads(threads);
    EXPECT_TRUE(SameBits(ParseVec3dBlocks(text, separators, blockBytes), v3));
    EXPECT_TRUE(SameBits(ParseVec3dBlocks(text, separators, DecimalForms::kCoordinate, blockBytes), points));
    EXPECT_TRUE(SameBits(ParseVec2dBlocks(text, separators, blockBytes), v2));
    EXPECT_TRUE(SameBits(ParseIntBlocks(text, separators, blockBytes), ints));
    for (size_t k = 0; k < std::size(kStrides); ++k)
      EXPECT_TRUE(SameBits(ParseVec2dStrideBlocks(text, separators, kStrides[k], blockBytes), strided[k]))
          << "stride " << kStrides[k];
  }
  SetWorkerThreads(0);
}

TEST(NumberBlocksTest, SameListsAsInOnePieceOnOneTwoAndEightThreads) {
  struct Kind {
    std::vector<std::string> runs;
    std::string_view separators;
  };
  // The last kind mixes commas into blank-separated text: they stay in the tokens.
  const Kind kinds[] = {{Runs(kBlankSeparators), kBlankSeparators},
                        {Runs(kCommaSeparators), kCommaSeparators},
                        {{" ", ", ", "\n", "\r\n", "\t", ",", "  "}, kBlankSeparators}};
  for (const Kind& kind : kinds) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      // Within a block, around one, and several, with an extra token or two
      // so that a rest is left over.
      for (const size_t bytes : {size_t{1000}, kNumberBlockBytes + 7, 3 * kNumberBlockBytes + seed * 1000}) {
        std::string text = NumberText(bytes, kind.runs, seed);
        for (uint32_t extra = 0; extra < seed; ++extra) text += " 9";
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << bytes << " bytes");
        if (bytes > kNumberBlockBytes) {
          ASSERT_GT(ParseIntList(text, kind.separators).size(), bytes / 16);
        }
        ExpectSameLists(text, kind.separators);
      }
    }
  }
}

TEST(NumberBlocksTest, TinyBlocksCutBesideAndInsideTokens) {
  const std::string text = NumberText(600, Runs(kCommaSeparators), 11) + "7";
  for (size_t blockBytes = 0; blockBytes < 24; ++blockBytes) {
    ExpectSameLists(text, kCommaSeparators, blockBytes);
    ExpectSameLists(text, kBlankSeparators, blockBytes);
  }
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
      "'1 2' 3 4 5 6",  // a quoted token holds a separator: read in one piece
      "1 \"2 3 4\" 5 6 7",
      "1 2 3 '4",
      huge + " 1 2",
      std::string(kNumberBlockBytes - 1, ' ') + "12 34 56",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    ExpectSameLists(text, kCommaSeparators);
  }
}

// Strides that do not fit the list: below 2 nothing, longer than the list
// nothing, a short last group left out; quoted or not.
TEST(NumberBlocksTest, StridesThatDoNotFit) {
  struct Case {
    std::string text;
    size_t stride;
    std::vector<Vec2d> points;
  };
  const Case cases[] = {
      {"1 2 3 4 5 6 7", 3, {{1, 2}, {4, 5}}},
      {"1 2 3 4 5 6 7", 6, {{1, 2}}},
      {"1 2 3 4 5 6 7", 7, {{1, 2}}},
      {"1 2 3 4 5 6 7", 8, {}},
      {"1 2 3 4 5 6 7", 2147483647, {}},
      {"1 2 3 4 5 6 7", SIZE_MAX, {}},
      {"1 2 3 4", 1, {}},
      {"1 2 3 4", 0, {}},
      {"'1' 2 3 4 5 6 7", 3, {{0, 2}, {4, 5}}},  // a quoted token reads as no number
      {"'1' 2 3 4 5 6 7", SIZE_MAX, {}},
  };
  for (const Case& c : cases)
    for (const size_t blockBytes : {size_t{1}, kNumberBlockBytes})
      EXPECT_TRUE(SameBits(ParseVec2dStrideBlocks(c.text, kBlankSeparators, c.stride, blockBytes), c.points))
          << c.text << ", stride " << c.stride;
}

TEST(NumberBlocksTest, AQuotedTokenRunsOverSeparatorsAndBlocks) {
  // A quote far into a long text still makes the whole text one piece.
  const std::string quoted = NumberText(2 * kNumberBlockBytes, Runs(kBlankSeparators), 9) + " '1 2' 3";
  ExpectSameLists(quoted, kBlankSeparators);
  // The quote opens a token that takes the separators up to its closing
  // quote, across block steps.
  std::string text = NumberText(3 * kNumberBlockBytes, Runs(kCommaSeparators), 7);
  text.insert(kNumberBlockBytes - 3, " \"1 2, 3 ");
  text.insert(2 * kNumberBlockBytes, "\" 4 '5 6' ");
  ExpectSameLists(text, kCommaSeparators);
}

}  // namespace
