// Small geometric value types of the model pipeline: points, directions and
// texture coordinates in double and single precision, index triples and
// pairs, homogeneous four-vectors, boxes and 4x4 matrices, and the operations
// on point lists (classification, normalisation, scaling, rotation).
//
// All types are plain values. Arithmetic is in double unless the type holds
// floats; angles are radians unless a function says degrees.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kDirectionTolerance = 1e-7;

struct Vec3d {
  double x = 0, y = 0, z = 0;

  Vec3d() = default;
  explicit Vec3d(double s) : x(s), y(s), z(s) {}
  Vec3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

  Vec3d operator+(const Vec3d& b) const { return {x + b.x, y + b.y, z + b.z}; }
  Vec3d operator-(const Vec3d& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
  Vec3d operator/(double s) const { return {x / s, y / s, z / s}; }
  Vec3d& operator*=(const Vec3d& b) {
    x *= b.x;
    y *= b.y;
    z *= b.z;
    return *this;
  }
  bool operator==(const Vec3d& b) const { return x == b.x && y == b.y && z == b.z; }
  bool operator!=(const Vec3d& b) const { return !(*this == b); }

  double Dot(const Vec3d& b) const { return x * b.x + y * b.y + z * b.z; }
  Vec3d Cross(const Vec3d& b) const {
    return {y * b.z - b.y * z, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  // Inline: the normal calculation calls it several times per face.
  Vec3d Normalized() const {
    double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0)) return *this;
    double k = 1 / length;
    return {x * k, y * k, z * k};
  }
  void Normalize() { *this = Normalized(); }
  // Component-wise; where the components are equal (0.0 and -0.0) or b's is
  // NaN, this one's is kept.
  Vec3d Min(const Vec3d& b) const;
  Vec3d Max(const Vec3d& b) const;
  // The same for boxes of hostile models: a component that is not finite
  // (NaN, an infinity) never wins over a finite one.
  Vec3d MinFinite(const Vec3d& b) const;
  Vec3d MaxFinite(const Vec3d& b) const;
  // No component is NaN or an infinity.
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct Vec2d {
  double u = 0, v = 0;

  Vec2d() = default;
  Vec2d(double u_, double v_) : u(u_), v(v_) {}
  bool operator==(const Vec2d& b) const { return u == b.u && v == b.v; }
  bool operator!=(const Vec2d& b) const { return !(*this == b); }
  // Both components finite once rounded to float, as the model text holds them.
  bool IsFiniteAsFloat() const {
    return std::isfinite(static_cast<float>(u)) && std::isfinite(static_cast<float>(v));
  }
};

struct Vec3f {
  float x = 0, y = 0, z = 0;

  Vec3f() = default;
  explicit Vec3f(float s) : x(s), y(s), z(s) {}
  Vec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  bool operator==(const Vec3f& b) const { return x == b.x && y == b.y && z == b.z; }
  Vec3f Normalized() const;  // computed in double, rounded to float
  Vec3d ToVec3d() const { return {x, y, z}; }
};
// The free form the readers call on file records.
inline Vec3d ToVec3d(const Vec3f& p) { return p.ToVec3d(); }

struct Vec2f {
  float u = 0, v = 0;
};
inline Vec2f ToVec2f(const Vec2d& p) { return {static_cast<float>(p.u), static_cast<float>(p.v)}; }

struct Vec3i {
  int32_t x = 0, y = 0, z = 0;

  Vec3i() = default;
  explicit Vec3i(int32_t s) : x(s), y(s), z(s) {}
  Vec3i(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}
  Vec3i operator-(const Vec3i& b) const { return {x - b.x, y - b.y, z - b.z}; }
};

struct Vec2i {
  int32_t x = 0, y = 0;

  Vec2i operator-(const Vec2i& b) const { return {x - b.x, y - b.y}; }
  bool operator==(const Vec2i& b) const { return x == b.x && y == b.y; }
};

struct Vec4d {
  double x = 0, y = 0, z = 0, w = 0;

  Vec4d() = default;
  explicit Vec4d(double s) : x(s), y(s), z(s), w(s) {}
  Vec4d(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
  Vec4d(const Vec3d& p, double w_) : x(p.x), y(p.y), z(p.z), w(w_) {}
  bool operator==(const Vec4d& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
  bool operator!=(const Vec4d& b) const { return !(*this == b); }
  // Component c: 0 x, 1 y, 2 z, 3 w.
  double operator[](int c) const { return c == 0 ? x : c == 1 ? y : c == 2 ? z : w; }
  double& operator[](int c) { return c == 0 ? x : c == 1 ? y : c == 2 ? z : w; }
};

struct Box3d {
  Vec3d min, max;

  Box3d() = default;
  Box3d(const Vec3d& a, const Vec3d& b);  // orders each component
  Vec3d Extent() const { return max - min; }
};

// Row-major 4x4 matrix; points are column vectors multiplied from the right.
struct Matrix4d {
  Vec4d rows[4];

  Matrix4d();  // identity
  // Sixteen values in row order: value k is row k / 4, column k % 4.
  explicit Matrix4d(std::span<const double, 16> values);
  // The same sixteen values given one by one.
  Matrix4d(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13, double m20,
           double m21, double m22, double m23, double m30, double m31, double m32, double m33);
  double operator()(int r, int c) const { return rows[r][c]; }
  double& operator()(int r, int c) { return rows[r][c]; }
  Vec4d Row(int r) const { return rows[r]; }
  Matrix4d operator*(const Matrix4d& n) const;
  Vec4d operator*(const Vec4d& v) const;  // no division by w
};

// True when all components are equal, or every absolute difference is below tolerance.
bool ApproxEqual(const Vec3d& a, const Vec3d& b, double tolerance);
bool ApproxEqual(const Vec3f& a, const Vec3f& b, double tolerance);

// Direction class: 0 (zero), 0x11..0x32 (axes +X -X +Y -Y +Z -Z), 0x81sy..0x83sy
// (coordinate planes with the signs of their two axes), 0xFxyz (octants), -1.
int DirectionCode(const Vec3d& v);
int DirectionCode(const Vec3f& v);
// Coarse class: 0 for a zero vector, the axis codes, 0x81/0x82/0x83 for the
// XY/YZ/XZ planes, else 0.
int PlaneCode(const Vec3d& v);
// Both codes of one vector at the cost of one.
struct DirectionClass {
  int direction = 0;
  int plane = 0;
};
DirectionClass ClassifyDirection(const Vec3d& v);

// The element at index, or (0, 0, 0) when the index is outside the list.
inline Vec3d PointAt(const std::vector<Vec3d>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return {};
  return list[index];
}
std::vector<Vec3d> NormalizeAll(const std::vector<Vec3d>& list);
std::vector<Vec3d> ScalePoints(const std::vector<Vec3d>& list, const Vec3d& factor);
// Turns about the fixed X, then Y, then Z axes (radians, right-handed).
std::vector<Vec3d> RotatePoints(const std::vector<Vec3d>& list, const Vec3d& angles);
// The same on the list itself, on several threads (each point on its own).
void RotatePointsInPlace(std::vector<Vec3d>& list, const Vec3d& angles);
// The matrix of such a turn, and one point turned by it as the lists are.
Matrix4d RotationMatrix(const Vec3d& angles);
inline Vec3d TurnPoint(const Matrix4d& m, const Vec3d& p) {
  const Vec4d q = m * Vec4d(p, 1);
  return {q.x, q.y, q.z};
}

struct SinCos {
  double sin, cos;
};
// Exact values for whole multiples of 90 degrees and the 0.5 components of
// the other multiples of 30 degrees; the given values otherwise.
SinCos ExactSinCos(int degrees, double sine, double cosine);
// Rotation by -degrees about Z (rows (c, s, 0, 0), (-s, c, 0, 0), ...).
Matrix4d RotationZ(double degrees);
