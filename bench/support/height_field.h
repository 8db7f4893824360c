// The rolling height field that model benchmarks write as a grid: point
// (x, y) for 0 <= x, y <= side, with steps every 40 points, and its normal.
// Neighbouring quads share their corners as real meshes do.
#pragma once
#include <cmath>

#include "meshpage/model/vectors.h"

namespace bench {

inline double FieldHeight(int x, int y) {
  return 3 * std::sin(x * 0.05) * std::cos(y * 0.07) + (((x / 40) + (y / 40)) % 2) * 0.5;
}

inline Vec3d FieldPoint(int x, int y) { return Vec3d(x * 0.1, y * 0.1, FieldHeight(x, y)); }

// Up from the differences to the neighbours.
inline Vec3d FieldNormal(int x, int y) {
  const double dx = (FieldHeight(x + 1, y) - FieldHeight(x - 1, y)) / 0.2;
  const double dy = (FieldHeight(x, y + 1) - FieldHeight(x, y - 1)) / 0.2;
  return Vec3d(-dx, -dy, 1).Normalized();
}

// Calls emit(row, a, b, c) for both triangles of every quad of a side x side
// grid, row by row: with a, b the quad's lower corners and c, d the upper ones
// (vertex y * (side + 1) + x), the triangles are (a, b, c) and (a, c, d).
template <class Emit>
void ForEachFieldTriangle(int side, Emit emit) {
  const int row = side + 1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int a = y * row + x, b = a + 1, c = a + row + 1, d = a + row;
      emit(y, a, b, c);
      emit(y, a, c, d);
    }
}

}  // namespace bench
