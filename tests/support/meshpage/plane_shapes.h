// Faces of the plane that a fan from their first corner draws wrongly (and
// one it draws right), as models hold them: corners counter-clockwise, in
// the units of a small model.
//
//   for (const PlaneShape& s : FanShapes()) ... s.corners, ShoelaceArea(s.corners)
#pragma once
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Corners2 = std::vector<std::pair<double, double>>;

struct PlaneShape {
  std::string name;
  Corners2 corners;
  bool convex = false;  // a fan from any corner covers it
};

// The signed area: positive for counter-clockwise corners.
inline double ShoelaceArea(const Corners2& c) {
  double sum = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const auto& [x0, y0] = c[i];
    const auto& [x1, y1] = c[(i + 1) % c.size()];
    sum += x0 * y1 - x1 * y0;
  }
  return sum / 2;
}

// A comb: a bar along the bottom and teeth upwards, every gap between two
// teeth a notch; 4 * teeth corners, from the bottom-left corner.
inline Corners2 Comb(int teeth) {
  Corners2 c = {{0, 0}, {2.0 * teeth - 1, 0}};
  for (int i = teeth - 1; i >= 0; --i) {
    c.push_back({2.0 * i + 1, 3});
    c.push_back({2.0 * i, 3});
    if (i > 0) {
      c.push_back({2.0 * i, 1});
      c.push_back({2.0 * i - 1, 1});
    }
  }
  return c;
}

// A regular polygon of n corners, or a star of n tips (inner radius given),
// starting at the top.
inline Corners2 RoundShape(int n, double inner = 0) {
  Corners2 c;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < n; ++i) {
    const double a = pi / 2 + 2 * pi * i / n;
    c.push_back({3 * std::cos(a), 3 * std::sin(a)});
    if (inner > 0) {
      const double b = a + pi / n;
      c.push_back({inner * std::cos(b), inner * std::sin(b)});
    }
  }
  return c;
}

// What the fans from the first corners of faces draw, measured in the plane
// square to the unit normal: the area they cover (counted again where they
// overlap) and the area of their triangles that turn against the normal.
struct FanCover {
  double covered = 0;
  double against = 0;
};
template <class Point, class Faces>
FanCover FansOf(const Faces& faces, const Point& unit) {
  FanCover out;
  for (const auto& f : faces) {
    for (size_t k = 1; k + 1 < f.size(); ++k) {
      const Point a = f[k] - f[0], b = f[k + 1] - f[0];
      const double area = a.Cross(b).Dot(unit) / 2;
      out.covered += std::fabs(area);
      if (area < 0) out.against -= area;
    }
  }
  return out;
}

inline std::vector<PlaneShape> FanShapes() {
  return {
      // Its first corner turns inward: it sees the whole L, and its fan covers it.
      {"L from its inner corner", {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}}},
      // From the end of an arm the fan covers 4 units where the L has 3.
      {"L from an arm's end", {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}}},
      {"wall with a doorway", {{0, 0}, {4, 0}, {4, 5}, {6, 5}, {6, 0}, {10, 0}, {10, 8}, {0, 8}}},
      {"comb", Comb(6)},
      {"star from a tip", RoundShape(5, 1.2)},
      {"zigzag band", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {4, 0.5}, {3, 1.5}, {2, 0.5}, {1, 1.5}, {0, 0.5}}},
      {"convex 9-gon", RoundShape(9), true},
  };
}

}  // namespace testsupport
