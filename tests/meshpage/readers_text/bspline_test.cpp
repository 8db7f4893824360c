/*
 * Checks the B-spline routines against plain reference versions: a recursive Cox-de Boor basis, a
 * point summed over every control point, and a curve sampled at counted, accumulated parameters.
 * The fast basis row, point and curve must match these bit for bit on random knots, orders and
 * weights, including repeats, decreasing runs and spans near the 1e-7 guard. Hand-worked curves (a
 * line, a quarter circle, a weight-zero point) fix exact values. Other tests cover segment
 * counting, order clamping, made-up knot vectors and grid surfaces, and check that each refused
 * input gives an empty result with exactly one dump line, captured by `DumpLines`.
 */
#include "meshpage/readers_text/bspline.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"

namespace {

// ---- The plain rules, as references for the fast paths ----

// Cox-de Boor, called recursively (2^k calls): the values the basis table must give.
double RecursiveBasis(double t, const KnotVector& knots, int64_t k, int64_t i) {
  // Returns -1 when the vector cannot hold the span i..i+k, which needs i + k + 1 knots, and also
  // for no knots; e.g. 4 knots, k = 3, i = 1 needs 5, so -1.
  if (knots.empty() || static_cast<int64_t>(knots.size()) < i + k + 1) return -1.0;
  // Checked only after the length test, so an order of 0 or below gives 0, not -1, whenever the
  // span fits.
  if (k <= 0) return 0.0;
  if (k == 1) {
    // At the very last knot the half-open test would give 0 for every span, so the interval is
    // taken closed there and the curve's end parameter still has support.
    if (t == knots.back()) return knots[i] <= t && t <= knots[i + 1] ? 1.0 : 0.0;
    return knots[i] <= t && t < knots[i + 1] ? 1.0 : 0.0;
  }
  // A lower-order term whose knot span is zero or below 1e-7 in magnitude counts as 0 instead of
  // being divided by; a large negative span from decreasing knots is still divided by.
  const double d1 = knots[i + k - 1] - knots[i];
  const double d2 = knots[i + k] - knots[i + 1];
  const double a = d1 != 0 && std::fabs(d1) >= 1e-7 ? (t - knots[i]) * RecursiveBasis(t, knots, k - 1, i) / d1 : 0.0;
  const double b =
      d2 != 0 && std::fabs(d2) >= 1e-7 ? (knots[i + k] - t) * RecursiveBasis(t, knots, k - 1, i + 1) / d2 : 0.0;
  return a + b;
}

// The curve point summed over every control point with the recursive basis.
Vec4d RecursivePoint(const ControlPolygon& P, const KnotVector& knots, int64_t k, double t) {
  // No knots give the zero point with weight 0.
  if (knots.empty()) return Vec4d(0, 0, 0, 0);
  const double t0 = knots.front(), tN = knots.back();
  // A first knot above the last leaves no parameter range, so again the zero point.
  if (t0 > tN) return Vec4d(0, 0, 0, 0);
  // The parameter is clamped into [first knot, last knot] before any basis is taken.
  if (t < t0)
    t = t0;
  else if (t > tN)
    t = tN;
  // Homogeneous sums: each coordinate is weighted by its point's w, and W collects the weights
  // times the basis.
  double X = 0, Y = 0, Z = 0, W = 0;
  for (size_t i = 0; i < P.size(); ++i) {
    const double b = RecursiveBasis(t, knots, k, static_cast<int64_t>(i));
    X += P[i].w * P[i].x * b;
    Y += P[i].w * P[i].y * b;
    Z += P[i].w * P[i].z * b;
    W += P[i].w * b;
  }
  // Dividing by W gives the rational point, and W itself is returned as the fourth coordinate.
  // When W is 0 the raw sums come back with weight 0. Basis values of -1 from a short vector enter
  // the sums as they are.
  return W != 0 ? Vec4d(X / W, Y / W, Z / W, W) : Vec4d(X, Y, Z, 0);
}

// The curve for knots that serve it: counted segments, accumulated parameter.
ControlPolygon RecursiveCurve(const ControlPolygon& P, const KnotVector& knots, int64_t k, int64_t segments) {
  // The order is cut to the point count, and a negative count becomes 6 before the clamp to [n -
  // 1, 6(n - 1)]; for n = 4, -1 gives 6 (7 points), 0 gives 3 (4 points) and 100 gives 18 (19
  // points).
  const int64_t n = static_cast<int64_t>(P.size());
  k = std::min(k, n);
  if (segments < 0) segments = 6;
  segments = std::clamp<int64_t>(segments, n - 1, 6 * (n - 1));
  // The parameter grows by adding the step, and the loop counts points rather than testing t
  // against the last knot. The last point takes the last knot exactly, so rounding in the sum
  // cannot drop it.
  const double t0 = knots.front(), tN = knots.back(), step = (tN - t0) / static_cast<double>(segments);
  ControlPolygon out;
  double t = t0;
  for (int64_t j = 0; j <= segments; ++j, t += step) out.push_back(RecursivePoint(P, knots, k, j == segments ? tN : t));
  return out;
}

// Compares bit patterns, so 0.0 and -0.0 differ while a NaN equals a NaN with the same bits; this
// is what the tests mean by bit for bit.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
bool SameBits(const Vec4d& a, const Vec4d& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}
// Used to skip reference points whose value overflowed or is NaN.
bool Finite(const Vec4d& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

// Debug-dump records made while it lives.
struct DumpLines {
  // Declared before `sink`, so the vector is built before the sink can append to it and destroyed
  // after the sink is gone.
  std::vector<std::string> lines;
  // Each log record made while this object lives is appended in order; a `DumpLines` declared
  // inside a loop starts every case with no lines.
  ScopedLogSink sink{[this](const Text& t) {
    lines.push_back(t);
    return true;
  }};
};

// Weight defaults to 1, a plain non-rational point.
Vec4d P4(double x, double y, double z, double w = 1) { return Vec4d(x, y, z, w); }

// Order 3 with 3 control points: three knots repeated at each end, the quadratic Bezier.
const KnotVector kBezier3 = {0, 0, 0, 1, 1, 1};

// ---- The basis table against the recursion ----

TEST(BSplineBasis, TableGivesTheRecursionsValuesBitForBit) {
  // A fixed seed keeps every run on the same inputs, so a failing round can be reproduced by its
  // number.
  std::mt19937 random(2101);
  std::uniform_int_distribution<int> small(0, 5);
  std::vector<double> scratch;
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    // Any knots: repeats, tiny spans, decreasing runs, short vectors.
    const size_t m = static_cast<size_t>(random() % 12);
    KnotVector knots;
    // The knots start at an integer from -2 to 3.
    double v = small(random) - 2.0;
    for (size_t j = 0; j < m; ++j) {
      // Case 1 steps by 1e-8 to 2e-7, so spans fall on both sides of the 1e-7 guard.
      switch (random() % 5) {
        case 0:
          break;  // repeat
        case 1:
          v += 1e-8 * (1 + random() % 20);
          break;  // around the 1e-7 guard
        case 2:
          v -= small(random) * 0.5;
          break;  // decreasing
        default:
          v += small(random) * 0.25 + 0.1;
          break;
      }
      knots.push_back(v);
    }
    // Orders from -2 to 6 include zero and negative ones.
    const int64_t k = static_cast<int64_t>(random() % 9) - 2;
    // t runs from -2 to 3.875 in eighths; it is sometimes set to a knot, or to the last knot, to
    // reach the closed-interval branch.
    double t = small(random) - 2.0 + (random() % 8) * 0.125;
    if (!knots.empty() && random() % 3 == 0) t = knots[random() % knots.size()];
    if (!knots.empty() && random() % 5 == 0) t = knots.back();
    // The row length, 0 to 9, does not depend on the knots, so entries past the vector's end must
    // give the recursion's -1 too.
    std::vector<double> row(static_cast<size_t>(random() % 10));
    // The same scratch vector is reused across calls, so left-over contents from one call must not
    // change the next.
    BSplineBasisRow(t, knots, k, row, scratch);
    for (size_t i = 0; i < row.size(); ++i) {
      const double expected = RecursiveBasis(t, knots, k, static_cast<int64_t>(i));
      ASSERT_TRUE(SameBits(row[i], expected))
          << "round " << round << " i " << i << ": " << row[i] << " vs " << expected;
      ASSERT_TRUE(SameBits(BSplineBasis(t, knots, k, static_cast<int64_t>(i)), expected))
          << "round " << round << " i " << i << " k " << k << " m " << knots.size() << ": "
          << BSplineBasis(t, knots, k, static_cast<int64_t>(i)) << " vs " << expected;
      ++compared;
    }
  }
  // Keeps the test from passing while comparing almost nothing.
  EXPECT_GT(compared, 10000);
}

TEST(BSplineBasis, OutsideTheKnotVector) {
  const KnotVector knots = {0, 1, 2, 3};
  struct Case {
    KnotVector knots;
    int64_t k, i;
    double expected;
  } cases[] = {
      {{}, 1, 0, -1.0},      // no knots
      {knots, 3, 1, -1.0},   // i + k + 1 = 5 > 4
      {knots, 3, 0, 0.75},   // the uniform quadratic's peak at t = 1.5
      {knots, 0, 2, 0.0},    // order 0
      {knots, -7, 3, 0.0},   // negative order, inside the vector
      {knots, 2, -1, -1.0},  // a negative index has no span
      {knots, int64_t{1} << 50, 0, -1.0},
  };
  // Every case is evaluated at t = 1.5; the order 2^50 must still end in the length check's -1.
  for (const Case& c : cases) EXPECT_EQ(BSplineBasis(1.5, c.knots, c.k, c.i), c.expected) << c.k << " " << c.i;
}

// ---- Values worked out by hand ----

TEST(BSplineCurve, StraightLineOfThreePoints) {
  // (1-t)^2 P0 + 2t(1-t) P1 + t^2 P2 with P = 0, 1, 2 on x is x = 2t; quarter
  // steps keep every product exact.
  const ControlPolygon line = {P4(0, 0, 0), P4(1, 0, 0), P4(2, 0, 0)};
  // 4 segments give parameters in quarters, so x = 2t is 0, 0.5, 1, 1.5, 2, each exact.
  const ControlPolygon got = BSplineCurve(line, kBezier3, 3, 4);
  ASSERT_EQ(got.size(), 5u);
  for (int j = 0; j <= 4; ++j) EXPECT_EQ(got[j], P4(j * 0.5, 0, 0, 1)) << j;
}

TEST(BSplineCurve, QuarterCircle) {
  // A middle weight of sqrt(1/2) makes the quadratic rational Bezier an exact quarter of the unit
  // circle.
  const double w = std::sqrt(0.5);
  const ControlPolygon arc = {P4(1, 0, 0), P4(1, 1, 0, w), P4(0, 1, 0)};
  const ControlPolygon got = BSplineCurve(arc, kBezier3, 3, 6);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got.front(), P4(1, 0, 0, 1));
  EXPECT_EQ(got.back(), P4(0, 1, 0, 1));
  for (const Vec4d& p : got) EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-15);
  // Halfway: (0.25 + 0.5w) / (0.5 + 0.5w) on both axes, which is sqrt(1/2).
  EXPECT_NEAR(got[3].x, w, 1e-15);
  EXPECT_NEAR(got[3].y, w, 1e-15);
  // The returned w is the summed weight at t = 1/2: 0.25 + 0.5w + 0.25.
  EXPECT_NEAR(got[3].w, 0.5 + 0.5 * w, 1e-15);
  // The angle grows with the parameter, symmetric about the middle.
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j].x, got[6 - j].y, 1e-15);
}

// A weight of 0 removes P1 from every sum, so y and z stay exactly 0 and the ends are P0 and P2.
TEST(BSplineCurve, WeightZeroPointDoesNotPull) {
  const ControlPolygon P = {P4(0, 0, 0), P4(1, 5, 3, 0), P4(2, 0, 0)};
  const ControlPolygon got = BSplineCurve(P, kBezier3, 3, 6);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got.front(), P4(0, 0, 0, 1));
  EXPECT_EQ(got.back(), P4(2, 0, 0, 1));
  for (const Vec4d& p : got) {
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
  }
}

// ---- Counting, clamping and refusing ----

TEST(BSplineCurve, SegmentCounts) {
  const ControlPolygon four = {P4(0, 0, 0), P4(1, 1, 0), P4(2, 0, 0), P4(3, 1, 0)};
  // The clamped cubic knots for four points.
  const KnotVector knots = {0, 0, 0, 0, 1, 1, 1, 1};
  struct Case {
    int64_t segments;
    size_t points;
  } cases[] = {{-1, 7}, {1, 4}, {3, 4}, {5, 6}, {18, 19}, {100, 19}, {0, 4}};
  for (const Case& c : cases) EXPECT_EQ(BSplineCurve(four, knots, 4, c.segments).size(), c.points) << c.segments;
}

TEST(BSplineCurve, EveryKnotRangeReachesItsLastKnot) {
  // Knots ending at zero or below lost their last points to a test on the
  // parameter; the segments are counted now.
  const ControlPolygon P = {P4(0, 0, 0), P4(1, 2, 0), P4(3, 2, 1), P4(4, 0, 0)};
  struct Range {
    KnotVector knots;
    bool clamped;  // both ends repeated four times: the curve runs from P0 to P3
  } ranges[] = {
      {{-2, -2, -2, -2, 0, 0, 0, 0}, true},
      {{-3, -3, -3, -3, -1, -1, -1, -1}, true},
      {{0, 0, 0, 0, 1, 1, 1, 1}, true},
      {{-1e-3, -1e-3, -1e-3, -1e-3, 0, 0, 0, 0}, true},
      {{5, 5, 5, 5, 5.1, 5.1, 5.1, 5.1}, true},
      {{0.1, 0.1, 0.1, 0.1, 0.7, 0.7, 0.7, 0.7}, true},
      {{-7, -7, -7, -7, -6.5, -6, -6, -6, -6}, false},
      {{-4, -3, -2, -1, 0, 1, 2, 3}, false},
  };
  for (const Range& r : ranges) {
    for (int64_t segments : {3, 7, 18}) {
      // For each range and count the curve has exactly segments + 1 points and ends bit for bit at
      // the point of the last knot, even when that knot is zero or negative.
      const ControlPolygon got = BSplineCurve(P, r.knots, 4, segments);
      ASSERT_EQ(got.size(), static_cast<size_t>(segments) + 1) << r.knots.front() << " " << segments;
      EXPECT_TRUE(SameBits(got.back(), RecursivePoint(P, r.knots, 4, r.knots.back())));
      // Clamped ends give back the first and last control points exactly.
      if (r.clamped) {
        EXPECT_EQ(got.front(), P.front());
        EXPECT_EQ(got.back(), P.back());
      }
    }
  }
}

// Two points, order 1, or no knots: all four curve builders return the polygon as it is.
TEST(BSplineCurve, UnchangedPolygons) {
  const ControlPolygon two = {P4(0, 0, 0), P4(1, 1, 1)};
  const ControlPolygon three = {P4(0, 0, 0), P4(1, 1, 1), P4(2, 0, 0, 2)};
  EXPECT_EQ(BSplineCurve(two, kBezier3, 3, 6), two);
  EXPECT_EQ(BSplineCurveOpen(two, 3, 6), two);
  EXPECT_EQ(BSplineCurvePeriodic(two, 3, 6), two);
  EXPECT_EQ(BSplineCurveNoKnots(two, 3, 6), two);
  EXPECT_EQ(BSplineCurve(three, kBezier3, 1, 6), three);
  EXPECT_EQ(BSplineCurveOpen(three, 1, 6), three);
  EXPECT_EQ(BSplineCurvePeriodic(three, 1, 6), three);
  EXPECT_EQ(BSplineCurveNoKnots(three, 1, 6), three);
  EXPECT_EQ(BSplineCurve(three, {}, 3, 6), three);  // no knots
}

TEST(BSplineCurve, CraftedOrdersAreRefusedWithADumpLine) {
  const ControlPolygon P = {P4(0, 0, 0), P4(1, 1, 0), P4(2, 0, 0), P4(3, 1, 0)};
  const KnotVector knots = {0, 0, 0, 0, 1, 1, 1, 1};
  // The smallest int64 is among the orders, so a refusal must not depend on negating or widening
  // the value.
  for (int64_t k : std::vector<int64_t>{0, -1, -2, -2147483647, std::numeric_limits<int64_t>::min()}) {
    DumpLines dump;
    EXPECT_TRUE(BSplineCurve(P, knots, k, 6).empty()) << k;
    EXPECT_TRUE(BSplineCurveNoKnots(P, k, 6).empty()) << k;
    EXPECT_TRUE(BSplineCurvePeriodic(P, k, 6).empty()) << k;
    EXPECT_TRUE(BSplineCurveOpen(P, k, 6).empty()) << k;
    // Each refused call logs exactly one line, four calls four lines, and the first starts with
    // "BSplineCurve   order ".
    ASSERT_EQ(dump.lines.size(), 4u) << k;
    EXPECT_EQ(dump.lines[0].rfind("BSplineCurve   order ", 0), 0u) << dump.lines[0];
  }
}

TEST(BSplineCurve, OrdersAboveThePointsAreClamped) {
  // A degree beyond the control points is their count, as the knot builders
  // take it; a huge one costs no more (the recursion made 2^k calls).
  const ControlPolygon P = {P4(0, 0, 0), P4(1, 3, 0), P4(2, -1, 1), P4(3, 1, 0), P4(4, 0, 2)};
  const KnotVector knots = OpenUniformKnots(P, 5);
  const ControlPolygon expected = BSplineCurve(P, knots, 5, 10);
  ASSERT_EQ(expected.size(), 11u);
  // Any order above the five points, up to the largest int64, gives the order-5 curve, both with
  // given knots and with made-up open knots.
  for (int64_t k : std::vector<int64_t>{6, 1000, 2147483648, std::numeric_limits<int64_t>::max()}) {
    EXPECT_EQ(BSplineCurve(P, knots, k, 10), expected) << k;
    EXPECT_EQ(BSplineCurveOpen(P, k, 10), expected) << k;
  }
  EXPECT_EQ(OpenUniformKnots(P, 1000), knots);
  EXPECT_EQ(PeriodicKnots(P, 1000), PeriodicKnots(P, 5));
}

TEST(BSplineCurve, HighOrdersWithinTheLimitAndAbove) {
  ControlPolygon P;
  for (int i = 0; i < 40; ++i) P.push_back(P4(i, (i * 7) % 5, (i * 3) % 4));
  {
    DumpLines dump;
    // An order of exactly kMaxBSplineOrder is accepted; segments -1 gives n - 1 = 39 segments, so
    // 40 points running from the first control point to the last, and no dump line.
    const ControlPolygon got = BSplineCurveNoKnots(P, kMaxBSplineOrder, -1);
    EXPECT_EQ(got.size(), 40u);  // segments n - 1
    EXPECT_EQ(got.front(), P.front());
    EXPECT_EQ(got.back(), P.back());
    EXPECT_TRUE(dump.lines.empty());
  }
  DumpLines dump;
  // One above the limit is refused, and so is order 40 with given knots; one line each, the first
  // containing "above 32".
  EXPECT_TRUE(BSplineCurveNoKnots(P, kMaxBSplineOrder + 1, -1).empty());
  EXPECT_TRUE(BSplineCurve(P, OpenUniformKnots(P, 40), 40, -1).empty());
  ASSERT_EQ(dump.lines.size(), 2u);
  EXPECT_NE(dump.lines[0].find("above 32"), std::string::npos) << dump.lines[0];
}

TEST(BSplineCurve, KnotVectorsItCannotEvaluate) {
  const ControlPolygon P = {P4(0, 0, 0), P4(1, 1, 0), P4(2, 0, 0)};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    KnotVector knots;
    const char* why;
  } cases[] = {
      {{0, 0, 1, 1, 1}, "5 knots for 3 points of order 3"},
      {{0}, "1 knot for 3 points of order 3"},
      {{1, 1, 1, 0, 0, 0}, "smaller than the one before"},  // first knot above the last
      {{0, 0, 0, 2, 1, 1}, "smaller than the one before"},
      {{0, 0, 0, 1, 1, 1, 0.5}, "the last knot is smaller"},
      {{0, 0, nan, 1, 1, 1}, "not a number"},
      {{0, 0, 0, 1, 1, inf}, "not a number"},
  };
  // Each knot vector is refused with an empty curve and exactly one line naming the reason.
  for (const Case& c : cases) {
    DumpLines dump;
    EXPECT_TRUE(BSplineCurve(P, c.knots, 3, 6).empty()) << c.why;
    ASSERT_EQ(dump.lines.size(), 1u);
    EXPECT_NE(dump.lines[0].find(c.why), std::string::npos) << dump.lines[0];
  }
  // The point itself still follows the rule: no curve between a first knot
  // above the last, and -1 for every basis whose span runs past the end.
  EXPECT_EQ(BSplinePoint(P, {1, 1, 1, 0, 0, 0}, 3, 0.5), Vec4d(0, 0, 0, 0));
  // At t = 1.0 as well, the reversed range gives the zero point.
  EXPECT_EQ(BSplinePoint(P, {1, 1, 1, 0, 0, 0}, 3, 1.0), Vec4d(0, 0, 0, 0));
  // Five knots for three points of order 3 are one short, yet the point must still equal the
  // recursion, with -1 for the basis that runs past the end.
  EXPECT_TRUE(SameBits(BSplinePoint(P, {0, 0, 1, 1, 1}, 3, 0.5), RecursivePoint(P, {0, 0, 1, 1, 1}, 3, 0.5)));
  // No knots give the zero point.
  EXPECT_EQ(BSplinePoint(P, {}, 3, 0.5), Vec4d(0, 0, 0, 0));
}

// ---- The fast curve against the plain one ----

TEST(BSplineCurve, SpanEvaluationMatchesTheFullSumBitForBit) {
  std::mt19937 random(2122);
  std::uniform_real_distribution<double> coord(-50, 50);
  int points = 0;
  for (int round = 0; round < 400; ++round) {
    const int64_t n = 3 + static_cast<int64_t>(random() % 10);
    // Orders from 2 up to min(n, 6), so the order never exceeds the point count.
    const int64_t k = 2 + static_cast<int64_t>(random() % std::min<int64_t>(n - 1, 5));
    ControlPolygon P;
    for (int64_t i = 0; i < n; ++i) {
      // About one weight in seven is 0 and some are -0.5, so weight sums can cancel or turn
      // negative.
      const double w = random() % 7 == 0 ? 0.0 : random() % 9 == 0 ? -0.5 : 0.25 + (random() % 8) * 0.5;
      P.push_back(P4(coord(random), coord(random), coord(random), w));
    }
    // Never decreasing, with repeats, clamped or not, sometimes longer than needed.
    KnotVector knots;
    // The first knot is a multiple of 0.75 from -4.5 to 1.5.
    double v = (static_cast<int>(random() % 9) - 6) * 0.75;
    // Between 0 and 2 knots more than n + k.
    const size_t m = static_cast<size_t>(n + k) + random() % 3;
    for (size_t j = 0; j < m; ++j) {
      knots.push_back(v);
      // Two steps in three advance, the rest leave a repeated knot.
      if (random() % 3) v += (1 + random() % 4) * 0.3;
    }
    // Half the time both ends are clamped: the first k knots equal knot 0 and the last k equal the
    // final knot.
    if (random() % 2) {
      for (int64_t j = 1; j < k; ++j) knots[j] = knots[0];
      for (size_t j = m - static_cast<size_t>(k); j < m; ++j) knots[j] = knots.back();
    }
    if (random() % 6 == 0) {  // a long run of the last knot
      // The run starts at m - k - (0 to n); m is at least n + k, so the index is never below 0.
      for (size_t j = m - static_cast<size_t>(k) - random() % (n + 1); j < m; ++j) knots[j] = knots.back();
    }
    // All knots equal leaves a zero parameter range.
    if (random() % 15 == 0) knots.assign(m, knots[0]);  // all equal
    // Counts from -5 to 74 reach the negative default and both ends of the clamp.
    const int64_t segments = static_cast<int64_t>(random() % 80) - 5;
    const ControlPolygon got = BSplineCurve(P, knots, k, segments);
    const ControlPolygon expected = RecursiveCurve(P, knots, k, segments);
    ASSERT_EQ(got.size(), expected.size()) << "round " << round;
    for (size_t j = 0; j < got.size(); ++j) {
      // Reference points that overflowed or are NaN are not compared.
      if (!Finite(expected[j])) continue;
      ASSERT_TRUE(SameBits(got[j], expected[j])) << "round " << round << " point " << j;
      ++points;
    }
  }
  EXPECT_GT(points, 5000);
}

TEST(BSplinePoint, FullSumMatchesTheRecursionBitForBit) {
  std::mt19937 random(2123);
  for (int round = 0; round < 500; ++round) {
    ControlPolygon P;
    for (int i = 0, n = 1 + static_cast<int>(random() % 8); i < n; ++i)
      P.push_back(P4(random() % 11 - 5.0, random() % 7 * 0.5, 1.0 / (1 + random() % 5), random() % 4 * 0.5));
    KnotVector knots;
    // 0 to 11 knots from -1 to 3 in halves, not sorted.
    for (int j = 0, m = static_cast<int>(random() % 12); j < m; ++j) knots.push_back((random() % 9) * 0.5 - 1);
    // Orders from -1 to 5.
    const int64_t k = static_cast<int64_t>(random() % 7) - 1;
    const double t = (random() % 15) * 0.4 - 2;
    const Vec4d expected = RecursivePoint(P, knots, k, t);
    if (!Finite(expected)) continue;
    ASSERT_TRUE(SameBits(BSplinePoint(P, knots, k, t), expected)) << round;
  }
}

// ---- Made-up knots ----

TEST(BSplineKnots, OpenUniformAndPeriodic) {
  const ControlPolygon five(5, P4(0, 0, 0));
  // Order 3 on five points: n + k = 8 knots, three 0s, interior 1 and 2, three 3s.
  EXPECT_EQ(OpenUniformKnots(five, 3), (KnotVector{0, 0, 0, 1, 2, 3, 3, 3}));
  // Order 1 has no repeats: 0 to 5.
  EXPECT_EQ(OpenUniformKnots(five, 1), (KnotVector{0, 1, 2, 3, 4, 5}));
  // Order equal to the point count: five 0s then five 1s.
  EXPECT_EQ(OpenUniformKnots(five, 5), (KnotVector{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
  // Order 0 gives no knots.
  EXPECT_EQ(OpenUniformKnots(five, 0), KnotVector{});
  // Periodic knots are 0 to n + k - 1 with no repeats.
  EXPECT_EQ(PeriodicKnots(five, 3), (KnotVector{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(PeriodicKnots(five, 0), KnotVector{});
}

TEST(BSplineCurveNoKnots, ClosedPolygonRunsPeriodic) {
  // Five points, the last equal to the first, order 3: one point repeated at
  // the end, knots 0 to 8, parameters 2 to 6 in steps of 1/10.
  const ControlPolygon closed = {P4(0, 0, 0), P4(2, 0, 0), P4(2, 2, 1), P4(0, 2, 0), P4(0, 0, 0)};
  ControlPolygon extended = closed;
  // Appending the second point gives six points, whose order-3 periodic knots are 0 to 8.
  extended.push_back(closed[1]);
  const KnotVector knots = PeriodicKnots(extended, 3);
  EXPECT_EQ(knots, (KnotVector{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  const ControlPolygon got = BSplineCurveNoKnots(closed, 3, 20);
  // 20 asked for becomes 10 steps in each of the 4 spans from 2 to 6: 41 points.
  ASSERT_EQ(got.size(), 41u);
  // Point u - 20 is the reference at parameter u / 10.
  for (int u = 20; u <= 60; ++u) EXPECT_TRUE(SameBits(got[u - 20], RecursivePoint(extended, knots, 3, u / 10.0))) << u;
  // The periodic builder on the extended polygon gives the same curve.
  EXPECT_EQ(BSplineCurvePeriodic(extended, 3, 20), got);
  // The steps per span are kept between 2 and 10.
  EXPECT_EQ(BSplineCurveNoKnots(closed, 3, -1).size(), 9u);
  EXPECT_EQ(BSplineCurveNoKnots(closed, 3, 500).size(), 41u);
}

TEST(BSplineCurveNoKnots, OpenOrUniformPolygonsRunOpen) {
  const ControlPolygon open = {P4(0, 0, 0), P4(1, 2, 0), P4(3, 2, 0), P4(4, 0, 0)};
  // Ends that differ take the open uniform knots.
  EXPECT_EQ(BSplineCurveNoKnots(open, 3, 6), BSplineCurve(open, OpenUniformKnots(open, 3), 3, 6));
  // First point equals last, yet all points equal is treated as open.
  const ControlPolygon same(4, P4(1, 1, 1));  // all equal: open, not periodic
  EXPECT_EQ(BSplineCurveNoKnots(same, 3, 6), BSplineCurveOpen(same, 3, 6));
  EXPECT_EQ(BSplineCurveNoKnots(same, 3, 6).size(), 7u);
}

// ---- Grids and surfaces ----

TEST(TransposeGrid, RowsOfDifferentLengths) {
  const PointGrid grid = {
      {P4(0, 0, 0), P4(0, 1, 0), P4(0, 2, 0)}, {P4(1, 0, 0), P4(1, 1, 0)}, {P4(2, 0, 0), P4(2, 1, 0), P4(2, 2, 0)}};
  const PointGrid expected = {
      {P4(0, 0, 0), P4(1, 0, 0), P4(2, 0, 0)}, {P4(0, 1, 0), P4(1, 1, 0), P4(2, 1, 0)}, {P4(0, 2, 0)}};
  EXPECT_EQ(TransposeGrid(grid), expected);
  // No rows give no columns.
  EXPECT_EQ(TransposeGrid({}), PointGrid{});
  // Points of longer rows beyond the first row's length are not carried over.
  EXPECT_EQ(TransposeGrid({{P4(0, 0, 0)}, {P4(1, 0, 0), P4(1, 1, 0)}}), (PointGrid{{P4(0, 0, 0), P4(1, 0, 0)}}));
}

TEST(BSplineSurface, TwoByTwoNetComesBack) {
  const PointGrid net = {{P4(0, 0, 0), P4(1, 0, 0)}, {P4(0, 1, 0), P4(1, 1, 1)}};
  // With two points per row and column both curves return their input, so the net comes back
  // unchanged.
  EXPECT_EQ(BSplineSurface(net, kBezier3, kBezier3, 3, 3, -1), net);
  EXPECT_EQ(BSplineSurfaceNoKnots(net, 3, 3, -1), net);
}

TEST(BSplineSurface, PlaneThroughAThreeByThreeNet) {
  // Net point (row r, column c) at (c, r, 0): the surface is (2u, 2v, 0) on a
  // 7 x 7 grid, its rows along the net's rows.
  PointGrid net;
  for (int r = 0; r < 3; ++r) net.push_back({P4(0, r, 0), P4(1, r, 0), P4(2, r, 0)});
  for (const PointGrid& grid :
       {BSplineSurface(net, kBezier3, kBezier3, 3, 3, -1), BSplineSurfaceNoKnots(net, 3, 3, -1)}) {
    // 3 points with segments -1 give 6 segments, 7 samples each way; column c is at u = c / 6, so
    // x = 2u = c / 3.
    ASSERT_EQ(grid.size(), 7u);
    for (int r = 0; r < 7; ++r) {
      ASSERT_EQ(grid[r].size(), 7u);
      for (int c = 0; c < 7; ++c) {
        EXPECT_NEAR(grid[r][c].x, c / 3.0, 1e-15);
        EXPECT_NEAR(grid[r][c].y, r / 3.0, 1e-15);
        EXPECT_EQ(grid[r][c].z, 0.0);
      }
    }
    // The far corner is the net's last point exactly.
    EXPECT_EQ(grid[6][6], P4(2, 2, 0, 1));
  }
}

TEST(BSplineSurface, RowsAndColumnsUseTheirOwnKnotsAndOrders) {
  // Three rows of four: along U order 4 on a cubic Bezier, across V order 2
  // (polylines through the rows at 6 segments).
  PointGrid net;
  for (int r = 0; r < 3; ++r) net.push_back({P4(0, r, 0), P4(1, r, r), P4(2, r, -r), P4(3, r, 0)});
  const KnotVector knotsU = {0, 0, 0, 0, 1, 1, 1, 1};
  const KnotVector knotsV = {0, 0, 0.5, 1, 1};
  // The expected grid runs V curves down each column first, then U curves along each row of that
  // result.
  const PointGrid grid = BSplineSurface(net, knotsU, knotsV, 4, 2, -1);
  PointGrid columns = TransposeGrid(net);
  for (ControlPolygon& c : columns) c = BSplineCurve(c, knotsV, 2, -1);
  PointGrid expected = TransposeGrid(columns);
  for (ControlPolygon& r : expected) r = BSplineCurve(r, knotsU, 4, -1);
  EXPECT_EQ(grid, expected);
  // 3 points in V and 4 in U, each with -1 segments, both give 7 samples.
  ASSERT_EQ(grid.size(), 7u);
  EXPECT_EQ(grid[0].size(), 7u);
  // U knots given, V knots empty: the columns stay as they are.
  PointGrid rows = net;
  for (ControlPolygon& r : rows) r = BSplineCurve(r, knotsU, 4, -1);
  // Empty V knots leave the columns alone, so only the row curves are run.
  EXPECT_EQ(BSplineSurface(net, knotsU, {}, 4, 2, -1), rows);
}

TEST(BSplineSurface, CraftedOrdersAndKnotsGiveNoSurface) {
  PointGrid net;
  for (int r = 0; r < 3; ++r) net.push_back({P4(0, r, 0), P4(1, r, 1), P4(2, r, 0)});
  struct Case {
    KnotVector knotsU, knotsV;
    int64_t kU, kV;
    const char* why;
  } cases[] = {
      {kBezier3, kBezier3, 0, 3, "order 0 is below 1"},
      {kBezier3, kBezier3, 3, -4, "order -4 is below 1"},
      {kBezier3, {0, 1, 1}, 3, 3, "3 knots for 3 points"},
      {{0, 0, 0, 1, 1, -1}, kBezier3, 3, 3, "knot 5 is smaller than the one before"},
  };
  // Each case refuses with an empty grid and one line starting "BSplineSurface   " that holds the
  // reason.
  for (const Case& c : cases) {
    DumpLines dump;
    EXPECT_TRUE(BSplineSurface(net, c.knotsU, c.knotsV, c.kU, c.kV, -1).empty()) << c.why;
    ASSERT_EQ(dump.lines.size(), 1u) << c.why;
    EXPECT_EQ(dump.lines[0].rfind("BSplineSurface   ", 0), 0u);
    EXPECT_NE(dump.lines[0].find(c.why), std::string::npos) << dump.lines[0];
  }
  DumpLines dump;
  // A bad V order without knots is refused with one line too.
  EXPECT_TRUE(BSplineSurfaceNoKnots(net, 3, -1, -1).empty());
  EXPECT_EQ(dump.lines.size(), 1u);
  // No net, nothing to say.
  EXPECT_TRUE(BSplineSurface({}, kBezier3, kBezier3, -1, -1, -1).empty());
  // An empty net returns empty before the orders are checked, so no line is added.
  EXPECT_EQ(dump.lines.size(), 1u);
}

}  // namespace
