#include "meshpage/model/exact_orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(Orient2dTest, PlainTurns) {
  struct Case {
    Point2 a, b, c;
    int sign;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}, {0, 1}, 1},        // left
      {{0, 0}, {0, 1}, {1, 0}, -1},       // right
      {{0, 0}, {1, 1}, {2, 2}, 0},        // on one line
      {{0, 0}, {2, 2}, {1, 1}, 0},        // back along the line
      {{1, 1}, {1, 1}, {5, -3}, 0},       // two points equal
      {{3, 3}, {3, 3}, {3, 3}, 0},        // all equal
      {{1e150, 0}, {0, 1e150}, {-1e150, 0}, 1},
  };
  for (const Case& c : cases) {
    // The same answer from each corner, the opposite one backwards.
    EXPECT_EQ(Orient2d(c.a, c.b, c.c), c.sign) << c.a.x << "," << c.a.y;
    EXPECT_EQ(Orient2d(c.b, c.c, c.a), c.sign);
    EXPECT_EQ(Orient2d(c.b, c.a, c.c), -c.sign);
  }
}

// The exact sign of points whose coordinates are integers times 2^-40, from
// 128-bit integer arithmetic.
int ReferenceSign(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  const __int128 det = static_cast<__int128>(ax - cx) * (by - cy) - static_cast<__int128>(ay - cy) * (bx - cx);
  return (det > 0) - (det < 0);
}

// Points on a line, nudged off it by a few of the smallest steps their
// coordinates allow: rounded arithmetic gets many of these wrong; the
// answer must be the exact one every time.
TEST(Orient2dTest, NearlyOnOneLineIsDecidedExactly) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int64_t> coordinate(-(int64_t{1} << 52), int64_t{1} << 52);
  std::uniform_int_distribution<int64_t> nudge(-3, 3);
  std::uniform_int_distribution<int> place(0, 64);
  int roundedWrong = 0;
  for (int i = 0; i < 200000; ++i) {
    const int64_t ax = coordinate(rng), ay = coordinate(rng), cx = coordinate(rng), cy = coordinate(rng);
    // b on the line through a and c (where the division is exact), then nudged.
    const int t = place(rng);
    const int64_t bx = ax + (cx - ax) / 64 * t + nudge(rng), by = ay + (cy - ay) / 64 * t + nudge(rng);
    auto p = [](int64_t x, int64_t y) { return Point2{std::ldexp(static_cast<double>(x), -40),
                                                      std::ldexp(static_cast<double>(y), -40)}; };
    const Point2 a = p(ax, ay), b = p(bx, by), c = p(cx, cy);
    const int expected = ReferenceSign(ax, ay, bx, by, cx, cy);
    ASSERT_EQ(Orient2d(a, b, c), expected) << i;
    const double rounded = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
    if (((rounded > 0) - (rounded < 0)) != expected) ++roundedWrong;
  }
  // The cases reach where rounding decides wrongly, so the exact path ran.
  EXPECT_GT(roundedWrong, 1000);
}

}  // namespace
