/*
 * Implements the vector and matrix operations declared in vectors.h. Classify is the single path
 * behind DirectionCode, PlaneCode and ClassifyDirection: it rejects near-zero vectors, normalises,
 * then tests axes, coordinate planes and octants in that order. Rotations convert radians to
 * degrees so that SinCosDegrees can snap whole-degree angles to exact values through ExactSinCos.
 * RotatePointsInPlace builds one matrix and applies it to the points in ranges handed out by
 * ParallelFor.
 */
#include "meshpage/model/vectors.h"

#include <algorithm>
#include <cmath>

#include "meshpage/model/parallel_blocks.h"

namespace {

// 1 for a positive, 2 for a negative component; 0 for zero or not a number.
int SignDigit(double v) { return v > 0 ? 1 : v < 0 ? 2 : 0; }

// Returns the code of the first axis in the order +X, -X, +Y, -Y, +Z, -Z that n matches within
// kDirectionTolerance per component, or 0 when it matches none.
template <class V>
int AxisCode(const V& n) {
  static const V axes[6] = {V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0), V(0, -1, 0), V(0, 0, 1), V(0, 0, -1)};
  static const int codes[6] = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
  for (int i = 0; i < 6; ++i)
    if (ApproxEqual(n, axes[i], kDirectionTolerance)) return codes[i];
  return 0;
}

// Runs on the raw vector before normalising, so any vector whose three components are all below
// 1e-7 in magnitude counts as zero, whatever its direction.
bool IsTiny(double x, double y, double z) {
  return std::fabs(x) < kDirectionTolerance && std::fabs(y) < kDirectionTolerance &&
         std::fabs(z) < kDirectionTolerance;
}

// Plane selector of a normalised direction: 0x82 YZ, 0x83 XZ, 0x81 XY, else 0.
// first and second receive the plane's two components, X before Y before Z.
int PlaneSelector(double x, double y, double z, double& first, double& second) {
  if (std::fabs(x) < kDirectionTolerance) {
    first = y, second = z;
    return 0x82;
  }
  if (std::fabs(y) < kDirectionTolerance) {
    first = x, second = z;
    return 0x83;
  }
  if (std::fabs(z) < kDirectionTolerance) {
    first = x, second = y;
    return 0x81;
  }
  return 0;
}

// DirectionCode and PlaneCode of one vector: both normalise it and test the
// axes first.
template <class V>
DirectionClass Classify(const V& v) {
  if (IsTiny(v.x, v.y, v.z)) return {0, 0};
  const V n = v.Normalized();
  // An axis direction has two components within the tolerance of zero.
  const int small = (std::fabs(n.x) < kDirectionTolerance) + (std::fabs(n.y) < kDirectionTolerance) +
                    (std::fabs(n.z) < kDirectionTolerance);
  if (small >= 2)
    if (int axis = AxisCode(n)) return {axis, axis};
  double first = 0, second = 0;
  // Example: (0, 3, -4) normalises to (0, 0.6, -0.8); X is near zero, so the selector is 0x82 with
  // signs 1 and 2, giving direction 0x82 * 256 + 16 + 2 = 0x8212 and plane 0x82.
  const int selector = PlaneSelector(n.x, n.y, n.z, first, second);
  if (selector != 0) {
    int a = SignDigit(first), b = SignDigit(second);
    if (a != 0 && b != 0) return {selector * 256 + 16 * a + b, selector};
  }
  int sx = SignDigit(n.x), sy = SignDigit(n.y), sz = SignDigit(n.z);
  // Example: (1, -1, 1) gives signs 1, 2, 1 and direction 0xF121; its plane is 0 because no
  // component is near zero.
  if (sx != 0 && sy != 0 && sz != 0) return {0xF000 + 256 * sx + 16 * sy + sz, selector};
  // Reached when a sign is 0, as for a NaN component: (NaN, 0, 0) is not tiny, Normalized returns
  // it unchanged, no axis matches, and it leaves with -1 and plane 0x83.
  return {-1, selector};
}

// Sine and cosine of an angle in degrees; the exact table only serves whole degrees.
SinCos SinCosDegrees(double degrees) {
  double radians = degrees * kRadPerDeg;
  double s = std::sin(radians), c = std::cos(radians);
  // The range check keeps the cast to int defined; non-whole, infinite or very large angles keep
  // the library values.
  if (std::isfinite(degrees) && degrees == std::trunc(degrees) && std::fabs(degrees) <= 2147483647.0)
    return ExactSinCos(static_cast<int>(degrees), s, c);
  return {s, c};
}

}  // namespace

Vec3d Vec3d::Min(const Vec3d& b) const { return {std::min(x, b.x), std::min(y, b.y), std::min(z, b.z)}; }
Vec3d Vec3d::Max(const Vec3d& b) const { return {std::max(x, b.x), std::max(y, b.y), std::max(z, b.z)}; }

namespace {
double MinFinite(double a, double b) { return !std::isfinite(b) ? a : !std::isfinite(a) ? b : std::min(a, b); }
double MaxFinite(double a, double b) { return !std::isfinite(b) ? a : !std::isfinite(a) ? b : std::max(a, b); }
}  // namespace

Vec3d Vec3d::MinFinite(const Vec3d& b) const { return {::MinFinite(x, b.x), ::MinFinite(y, b.y), ::MinFinite(z, b.z)}; }
Vec3d Vec3d::MaxFinite(const Vec3d& b) const { return {::MaxFinite(x, b.x), ::MaxFinite(y, b.y), ::MaxFinite(z, b.z)}; }

Vec3f Vec3f::Normalized() const {
  Vec3d n = ToVec3d().Normalized();
  return {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
}

Box3d::Box3d(const Vec3d& a, const Vec3d& b) : min(a.Min(b)), max(a.Max(b)) {}

Matrix4d::Matrix4d() {
  for (int i = 0; i < 4; ++i) rows[i][i] = 1;
}

Matrix4d::Matrix4d(std::span<const double, 16> values) {
  for (int k = 0; k < 16; ++k) rows[k / 4][k % 4] = values[k];
}

Matrix4d::Matrix4d(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13,
                   double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33)
    : rows{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

Matrix4d Matrix4d::operator*(const Matrix4d& n) const {
  Matrix4d p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += (*this)(r, k) * n(k, c);
      p(r, c) = sum;
    }
  return p;
}

Vec4d Matrix4d::operator*(const Vec4d& v) const {
  Vec4d out;
  for (int r = 0; r < 4; ++r) {
    double sum = 0;
    for (int c = 0; c < 4; ++c) sum += (*this)(r, c) * v[c];
    out[r] = sum;
  }
  return out;
}

// Exact equality is tested first so that equal infinities match; their difference would be NaN and
// would fail the tolerance test.
bool ApproxEqual(const Vec3d& a, const Vec3d& b, double tolerance) {
  if (a == b) return true;
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
         std::fabs(a.z - b.z) < tolerance;
}

bool ApproxEqual(const Vec3f& a, const Vec3f& b, double tolerance) {
  if (a == b) return true;
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
         std::fabs(a.z - b.z) < tolerance;
}

int DirectionCode(const Vec3d& v) { return Classify(v).direction; }
int DirectionCode(const Vec3f& v) { return Classify(v).direction; }
int PlaneCode(const Vec3d& v) { return Classify(v).plane; }
DirectionClass ClassifyDirection(const Vec3d& v) { return Classify(v); }

std::vector<Vec3d> NormalizeAll(const std::vector<Vec3d>& list) {
  std::vector<Vec3d> out;
  out.reserve(list.size());
  for (const Vec3d& p : list) out.push_back(p.Normalized());
  return out;
}

std::vector<Vec3d> ScalePoints(const std::vector<Vec3d>& list, const Vec3d& factor) {
  std::vector<Vec3d> out = list;
  if (factor == Vec3d(1, 1, 1)) return out;
  for (Vec3d& p : out) p *= factor;
  return out;
}

SinCos ExactSinCos(int degrees, double sine, double cosine) {
  // The remainder keeps the sign of degrees, so negative angles have their own labels: 450 gives
  // 90 and {1, 0}, -450 gives -90 and {-1, 0}. In the 30 and 60 degree families only the component
  // of magnitude 0.5 is replaced.
  switch (degrees % 360) {
    case 0: return {0, 1};
    case 90: case -270: return {1, 0};
    case 180: case -180: return {0, -1};
    case 270: case -90: return {-1, 0};
    case 30: case 150: case -210: case -330: return {0.5, cosine};
    case 210: case 330: case -30: case -150: return {-0.5, cosine};
    case 60: case 300: case -60: case -300: return {sine, 0.5};
    case 120: case 240: case -120: case -240: return {sine, -0.5};
    default: return {sine, cosine};
  }
}

// Example: RotationZ(-90) takes the exact case, with sin -1 and cos 0, giving rows (0, -1) and (1,
// 0); these turn (1, 0, 0) into (0, 1, 0).
Matrix4d RotationZ(double degrees) {
  SinCos t = SinCosDegrees(degrees);
  Matrix4d m;
  m.rows[0] = {t.cos, t.sin, 0, 0};
  m.rows[1] = {-t.sin, t.cos, 0, 0};
  return m;
}

// Z is passed negated because RotationZ turns by -degrees. With column vectors, (rz * ry) * rx
// applies rx to a point first, then ry, then rz.
Matrix4d RotationMatrix(const Vec3d& angles) {
  SinCos ax = SinCosDegrees(angles.x * kDegPerRad);
  Matrix4d rx;
  rx.rows[1] = {0, ax.cos, -ax.sin, 0};
  rx.rows[2] = {0, ax.sin, ax.cos, 0};
  SinCos ay = SinCosDegrees(angles.y * kDegPerRad);
  Matrix4d ry;
  ry.rows[0] = {ay.cos, 0, ay.sin, 0};
  ry.rows[2] = {-ay.sin, 0, ay.cos, 0};
  Matrix4d rz = RotationZ(angles.z * -kDegPerRad);
  return (rz * ry) * rx;
}

std::vector<Vec3d> RotatePoints(const std::vector<Vec3d>& list, const Vec3d& angles) {
  std::vector<Vec3d> out = list;
  RotatePointsInPlace(out, angles);
  return out;
}

void RotatePointsInPlace(std::vector<Vec3d>& list, const Vec3d& angles) {
  // An empty list costs no matrix: models of many small parts turn fast.
  if (list.empty() || (angles.x == 0 && angles.y == 0 && angles.z == 0)) return;
  // The matrix is built once and only read by the workers; each call of the body writes only the
  // points in its own [begin, end) range.
  const Matrix4d m = RotationMatrix(angles);
  ParallelFor(list.size(), 16384, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) list[i] = TurnPoint(m, list[i]);
  });
}
