// meshpage's operator new: big requests come from the big blocks, and what
// a freed list leaves is served again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/app/convert_driver.h"
#include "meshpage/model/big_blocks.h"
#include "tests/support/env_var.h"
#include "tests/support/scratch.h"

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

}  // namespace
