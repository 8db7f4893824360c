/*
 * Tests the vector, box, matrix and rotation helpers, above all DirectionCode and PlaneCode. These
 * sort a vector into zero, a signed axis, a signed coordinate plane or a signed octant.
 * LiteralCodes restates that classification step by step, so a grid of awkward components can be
 * checked against the double, float and combined entry points. Exact whole-degree sines and
 * cosines back the rotation tests.
 */
#include "meshpage/model/vectors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(DirectionCodeTest, ClassifiesAxesPlanesAndOctants) {
  struct Case {
    Vec3d v;
    int code;
  };
  // Sign nibbles are 1 for positive and 2 for negative. Axes are 0x1_, 0x2_, 0x3_ for x, y, z.
  // Planes put 0x81, 0x82 or 0x83 in the high byte with one sign nibble per in-plane component,
  // and octants use 0xF then x, y, z signs. Traced: {1, 1, 0} normalises to about (0.707, 0.707,
  // 0), z is below tolerance, so 0x81*256 + 16 + 1 = 0x8111.
  const Case cases[] = {
      {{0, 0, 0}, 0},           {{1e-8, -1e-8, 0}, 0},      {{2, 0, 0}, 0x11},        {{-2, 0, 0}, 0x12},
      {{0, -3, 0}, 0x22},       {{0, 0, 4}, 0x31},          {{1, 1e-8, 0}, 0x11},     {{1, 1, 0}, 0x8111},
      {{1, -1, 0}, 0x8112},     {{0, 1, -1}, 0x8212},       {{-1, 0, 1}, 0x8321},     {{1, 1, 1}, 0xF111},
      {{-1, -1, -1}, 0xF222},   {{1, -1, 1}, 0xF121},       {{NAN, 0, 0}, -1},        {{1, 1e-8, 1}, 0x8311},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectionCode(c.v), c.code) << c.v.x << " " << c.v.y << " " << c.v.z;
    Vec3f f(static_cast<float>(c.v.x), static_cast<float>(c.v.y), static_cast<float>(c.v.z));
    EXPECT_EQ(DirectionCode(f), c.code) << "float " << c.v.x << " " << c.v.y << " " << c.v.z;
  }
}

TEST(DirectionCodeTest, PlaneCodes) {
  // PlaneCode gives the plane alone, 0x81 = 129 for xy; an axis gives its axis code, 0x32 = 50 for
  // -z; an octant or zero gives 0.
  EXPECT_EQ(PlaneCode({1, 1, 0}), 129);
  EXPECT_EQ(PlaneCode({0, 1, 1}), 130);
  EXPECT_EQ(PlaneCode({1, 0, 1}), 131);
  EXPECT_EQ(PlaneCode({1, 2, 3}), 0);
  EXPECT_EQ(PlaneCode({0, 0, -5}), 50);
  EXPECT_EQ(PlaneCode({0, 0, 0}), 0);
}

// The classification as written, step by step: tiny vectors 0; else
// normalise; an axis within the tolerance gives its code; else a coordinate
// plane with two signed components (direction) or the plane alone (plane
// code); else an octant with three signed components; else -1.
template <class V>
std::pair<int, int> LiteralCodes(const V& v) {
  const double t = kDirectionTolerance;
  // The tiny test reads the raw components before normalising, so {1e-8, -1e-8, 0} is 0 wherever
  // its unit vector would point.
  if (std::fabs(v.x) < t && std::fabs(v.y) < t && std::fabs(v.z) < t) return {0, 0};
  const V n = v.Normalized();
  const V axes[6] = {V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0), V(0, -1, 0), V(0, 0, 1), V(0, 0, -1)};
  const int axisCodes[6] = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
  for (int i = 0; i < 6; ++i)
    if (ApproxEqual(n, axes[i], t)) return {axisCodes[i], axisCodes[i]};
  // NaN compares false both ways, so it gets sign 0 and never counts as nonzero; that sends {NaN,
  // 0, 0} to -1.
  auto sign = [](double c) { return c > 0 ? 1 : c < 0 ? 2 : 0; };
  int plane = 0;
  double first = 0, second = 0;
  // The vanishing component names the plane: x small gives 0x82 over (y, z), y small 0x83 over (x,
  // z), z small 0x81 over (x, y).
  if (std::fabs(n.x) < t) plane = 0x82, first = n.y, second = n.z;
  else if (std::fabs(n.y) < t) plane = 0x83, first = n.x, second = n.z;
  else if (std::fabs(n.z) < t) plane = 0x81, first = n.x, second = n.y;
  // A plane still needs both remaining signs nonzero; otherwise the octant test runs, and plane is
  // returned as the second value even when the direction is -1.
  if (plane != 0 && sign(first) != 0 && sign(second) != 0)
    return {plane * 256 + 16 * sign(first) + sign(second), plane};
  if (sign(n.x) != 0 && sign(n.y) != 0 && sign(n.z) != 0)
    return {0xF000 + 256 * sign(n.x) + 16 * sign(n.y) + sign(n.z), plane};
  return {-1, plane};
}

// Fifteen parts give 3375 vectors, and each must get from DirectionCode, PlaneCode and
// ClassifyDirection what the literal steps give; the float form is compared against the steps run
// in float.
TEST(DirectionCodeTest, MatchesTheWrittenSteps) {
  // Components around the tolerance and around the axes, with -0.0 and NaN.
  const double parts[] = {0.0,  -0.0, 1e-9, -1e-9, 0.99e-7,  1.01e-7, -1.5e-7, 3e-8,
                          0.5, -0.5, 1.0,  -1.0,  1 - 1e-8, 7.0,     NAN};
  for (double x : parts)
    for (double y : parts)
      for (double z : parts) {
        const Vec3d v(x, y, z);
        const auto expected = LiteralCodes(v);
        EXPECT_EQ(DirectionCode(v), expected.first) << x << " " << y << " " << z;
        EXPECT_EQ(PlaneCode(v), expected.second) << x << " " << y << " " << z;
        const DirectionClass both = ClassifyDirection(v);
        EXPECT_EQ(both.direction, expected.first);
        EXPECT_EQ(both.plane, expected.second);
        const Vec3f f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        EXPECT_EQ(DirectionCode(f), LiteralCodes(f).first) << "float " << x << " " << y << " " << z;
      }
}

TEST(VectorTest, Normalize) {
  Vec3d zero(0, 0, 0);
  // A zero vector stays zero instead of becoming NaN from a zero length.
  zero.Normalize();
  EXPECT_EQ(zero, Vec3d(0, 0, 0));
  Vec3d v(3, 0, 4);
  v.Normalize();
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_EQ(v.y, 0);
  EXPECT_DOUBLE_EQ(v.z, 0.8);
  EXPECT_EQ(NormalizeAll({{0, 0, 0}, {0, 2, 0}}), (std::vector<Vec3d>{{0, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(Vec3f(0, 0, 2).Normalized(), Vec3f(0, 0, 1));
}

TEST(VectorTest, Arithmetic) {
  Vec3d a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a + b, Vec3d(5, -3, 9));
  EXPECT_EQ(a - b, Vec3d(-3, 7, -3));
  EXPECT_EQ(a * 2, Vec3d(2, 4, 6));
  EXPECT_EQ(a / 2, Vec3d(0.5, 1, 1.5));
  EXPECT_EQ(a.Dot(b), 4 - 10 + 18);
  EXPECT_EQ(a.Cross(b), Vec3d(2 * 6 - (-5) * 3, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
  EXPECT_EQ(a.Min(b), Vec3d(1, -5, 3));
  EXPECT_EQ(a.Max(b), Vec3d(4, 2, 6));
  Vec3d c = a;
  c *= b;
  EXPECT_EQ(c, Vec3d(4, -10, 18));
  EXPECT_EQ(Vec3d(7), Vec3d(7, 7, 7));
  // Equality follows double comparison: -0.0 equals 0, and a NaN component makes even identical
  // vectors unequal.
  EXPECT_EQ(Vec3d(-0.0, 0, 0), Vec3d(0, 0, 0));
  EXPECT_NE(Vec3d(NAN, 0, 0), Vec3d(NAN, 0, 0));
  EXPECT_EQ(Vec3f(0.5f, 1, 2).ToVec3d(), Vec3d(0.5, 1, 2));
  EXPECT_EQ(ToVec3d(Vec3f(0.5f, 1, 2)), Vec3d(0.5, 1, 2));
  Vec2f t = ToVec2f(Vec2d(0.1, 2));
  EXPECT_EQ(t.u, 0.1f);
  EXPECT_EQ(t.v, 2.0f);
  Vec3i d = Vec3i(5) - Vec3i(1, 2, 3);
  EXPECT_EQ(d.x, 4);
  EXPECT_EQ(d.y, 3);
  EXPECT_EQ(d.z, 2);
  EXPECT_EQ((Vec2i{5, 6} - Vec2i{1, 2}), (Vec2i{4, 4}));
  EXPECT_EQ(Vec4d(Vec3d(1, 2, 3), 4), Vec4d(1, 2, 3, 4));
  EXPECT_NE(Vec4d(1), Vec4d(1, 1, 1, 2));
}

TEST(VectorTest, ApproxEqual) {
  EXPECT_TRUE(ApproxEqual(Vec3d(1, 2, 3), Vec3d(1, 2, 3), 0));
  // Each component may differ by up to the tolerance: at 1e-7, 5e-8 passes and 2e-7 fails; a
  // tolerance of 0 still accepts exact values.
  EXPECT_TRUE(ApproxEqual(Vec3d(1, 2, 3), Vec3d(1 + 5e-8, 2, 3 - 5e-8), 1e-7));
  EXPECT_FALSE(ApproxEqual(Vec3d(1, 2, 3), Vec3d(1 + 2e-7, 2, 3), 1e-7));
  EXPECT_TRUE(ApproxEqual(Vec3f(1, 2, 3), Vec3f(1, 2, 3), 0));
}

TEST(BoxTest, OrdersCornersAndGivesExtent) {
  // The corners are sorted per component, so min takes y 0 from the second corner and max takes y
  // 5 from the first.
  Box3d box(Vec3d(1, 5, -2), Vec3d(3, 0, 4));
  EXPECT_EQ(box.min, Vec3d(1, 0, -2));
  EXPECT_EQ(box.max, Vec3d(3, 5, 4));
  EXPECT_EQ(box.Extent(), Vec3d(2, 5, 6));
}

TEST(PointListTest, PointAtAndScale) {
  std::vector<Vec3d> list = {{1, 2, 3}, {4, 5, 6}};
  // An index that is negative or past the end gives the zero vector.
  EXPECT_EQ(PointAt(list, -1), Vec3d(0, 0, 0));
  EXPECT_EQ(PointAt(list, 2), Vec3d(0, 0, 0));
  EXPECT_EQ(PointAt(list, 1), Vec3d(4, 5, 6));
  EXPECT_EQ(ScalePoints(list, Vec3d(1, 1, 1)), list);
  EXPECT_EQ(ScalePoints(list, Vec3d(-1, 1, 1)), (std::vector<Vec3d>{{-1, 2, 3}, {-4, 5, 6}}));
}

TEST(MatrixTest, IdentityProductsAndRows) {
  Matrix4d identity;
  Vec4d v(1.5, -2, 3, 7);
  EXPECT_EQ(identity * v, v);
  std::array<double, 16> values;
  for (int k = 0; k < 16; ++k) values[k] = k + 1;
  Matrix4d m(values);
  // Values are row-major, so (r, c) reads values[4r + c], and (1, 2) reads index 6, holding 7.
  EXPECT_EQ(m(1, 2), 7);  // row 1, column 2 is value 6 (0-based)
  EXPECT_EQ(m.Row(3), Vec4d(13, 14, 15, 16));
  EXPECT_EQ(m * Vec4d(1, 0, 0, 0), Vec4d(1, 5, 9, 13));
  EXPECT_EQ((m * identity).Row(2), m.Row(2));
  Matrix4d square = m * m;
  EXPECT_EQ(square(0, 0), 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
  EXPECT_EQ(square(2, 3), 9 * 4 + 10 * 8 + 11 * 12 + 12 * 16);
}

TEST(MatrixTest, SixteenNumbersGivenOneByOneInRowOrder) {
  // The 16.5 in last place shows the sixteenth argument lands at (3, 3).
  const Matrix4d m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.5);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), r * 4 + c + 1 + (r == 3 && c == 3 ? 0.5 : 0)) << r << c;
  // A node transform as a reader finds it: a translation in the last column.
  const Matrix4d move(1, 0, 0, 10, 0, 1, 0, -2, 0, 0, 1, 0.25, 0, 0, 0, 1);
  EXPECT_EQ(move * Vec4d(1, 2, 3, 1), Vec4d(11, 0, 3.25, 1));
}

TEST(ExactSinCosTest, TableForWholeDegrees) {
  struct Case {
    int degrees;
    double sine, cosine;
  };
  const double s = 0.123, c = 0.456;  // stand-ins for the computed values
  const Case cases[] = {
      {0, 0, 1},         {360, 0, 1},       {450, 1, 0},     {-90, -1, 0},     {-270, 1, 0},
      {180, 0, -1},      {-180, 0, -1},     {270, -1, 0},    {30, 0.5, c},     {-210, 0.5, c},
      {210, -0.5, c},    {-30, -0.5, c},    {60, s, 0.5},    {-300, s, 0.5},   {120, s, -0.5},
      {-240, s, -0.5},   {45, s, c},        {390, 0.5, c},
  };
  for (const Case& k : cases) {
    // Multiples of 90 degrees get exact 0 and ±1. Multiples of 30 get an exact ±0.5 where one
    // exists, and the other component is the passed value unchanged. 45 returns both passed
    // values. Angles reduce first, so 390 acts as 30.
    SinCos r = ExactSinCos(k.degrees, s, c);
    EXPECT_EQ(r.sin, k.sine) << k.degrees;
    EXPECT_EQ(r.cos, k.cosine) << k.degrees;
  }
}

TEST(RotateTest, QuarterTurnsAreExact) {
  std::vector<Vec3d> axes = {{0, 0, 1}, {0, 1, 0}};
  // Exact equality means a quarter turn leaves true zeros, not the tiny residue std::cos(kPi / 2)
  // has.
  EXPECT_EQ(RotatePoints(axes, Vec3d(kPi / 2, 0, 0)), (std::vector<Vec3d>{{0, -1, 0}, {0, 0, 1}}));
  EXPECT_EQ(RotatePoints(axes, Vec3d(-kPi / 2, 0, 0)), (std::vector<Vec3d>{{0, 1, 0}, {0, 0, -1}}));
  // +a.z turns X towards Y; Y turns Z towards X.
  EXPECT_EQ(RotatePoints({{1, 0, 0}}, Vec3d(0, 0, kPi / 2)), (std::vector<Vec3d>{{0, 1, 0}}));
  EXPECT_EQ(RotatePoints({{0, 0, 1}}, Vec3d(0, kPi / 2, 0)), (std::vector<Vec3d>{{1, 0, 0}}));
  EXPECT_EQ(RotatePoints({{1, 0, 0}}, Vec3d(0, 0, kPi)), (std::vector<Vec3d>{{-1, 0, 0}}));
  std::vector<Vec3d> list = {{1, 2, 3}, {NAN, 0, 0}};
  std::vector<Vec3d> same = RotatePoints(list, Vec3d(0, 0, 0));
  EXPECT_EQ(same[0], list[0]);
  EXPECT_TRUE(std::isnan(same[1].x));
}

TEST(RotateTest, OrderIsXThenYThenZ) {
  // X first: (0,1,0) -> (0,0,1); then Y: (0,0,1) -> (1,0,0); then Z: (1,0,0) -> (0,1,0).
  EXPECT_EQ(RotatePoints({{0, 1, 0}}, Vec3d(kPi / 2, kPi / 2, kPi / 2)), (std::vector<Vec3d>{{0, 1, 0}}));
}

TEST(RotateTest, TableOnlyForWholeDegrees) {
  // 30.7 degrees: the computed sine, not 0.5.
  double a = 30.7 * kRadPerDeg;
  std::vector<Vec3d> r = RotatePoints({{1, 0, 0}}, Vec3d(0, 0, a));
  // 30.7 is not a whole degree, so the computed sine, above 0.51, is used rather than 0.5.
  EXPECT_NEAR(r[0].y, std::sin(30.7 * kRadPerDeg), 1e-15);
  EXPECT_GT(r[0].y, 0.51);
  // 90.5 degrees does not turn by exactly 90.
  r = RotatePoints({{1, 0, 0}}, Vec3d(0, 0, 90.5 * kRadPerDeg));
  EXPECT_NEAR(r[0].x, std::cos(90.5 * kRadPerDeg), 1e-15);
  EXPECT_LT(r[0].x, -0.008);
  // Whole 30 degrees keeps the exact half.
  Matrix4d z = RotationZ(30);
  // RotationZ takes degrees, where RotatePoints takes radians; at a whole 30 the sine entries are
  // exactly 0.5 and -0.5.
  EXPECT_EQ(z(0, 1), 0.5);
  EXPECT_EQ(z(1, 0), -0.5);
  Matrix4d z30_7 = RotationZ(30.7);
  EXPECT_NE(z30_7(0, 1), 0.5);
  // Angles beyond any int do not overflow the table lookup.
  r = RotatePoints({{1, 0, 0}}, Vec3d(0, 0, 1e300));
  EXPECT_EQ(r.size(), 1u);
}

}  // namespace
