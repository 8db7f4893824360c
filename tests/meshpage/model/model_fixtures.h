// Generated parts for the model tests.
#pragma once
#include <cmath>
#include <cstring>
#include <random>

#include "meshpage/model/gons.h"

// Bit-exact list comparison: -0.0 and 0.0 differ, NaN equals NaN.
template <class P>
bool SameBits(const std::vector<P>& a, const std::vector<P>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(P)) == 0);
}

// A small random part: values from a few numbers (repeats, -0.0, sometimes
// NaN), faces of 0 to 5 corners whose indices may be negative or past the end.
inline Gons RandomPart(uint32_t seed, bool withNaN) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto number = [&] {
    static const double numbers[] = {0.0, -0.0, 1.0, -1.0, 2.5, 0.75};
    if (withNaN && pick(0, 60) == 0) return double(NAN);
    return numbers[pick(0, 5)];
  };
  Gons g;
  int nv = pick(0, 12), nn = pick(0, 6), nt = pick(0, 6);
  for (int i = 0; i < nv; ++i) g.vertices.push_back({number(), number(), number()});
  for (int i = 0; i < nn; ++i) g.normals.push_back({number(), number(), number()});
  for (int i = 0; i < nt; ++i) g.texCoords.push_back({number(), number()});
  int faces = pick(0, 25);
  for (int f = 0; f < faces; ++f) {
    Face face;
    int corners = pick(0, 5);
    for (int c = 0; c < corners; ++c) face.push_back({pick(-2, nv + 1), pick(-2, nn + 1), pick(-2, nt + 1)});
    g.faces.push_back(face);
  }
  int lines = pick(0, 3);
  for (int l = 0; l < lines; ++l) {
    Polyline line;
    int points = pick(0, 4);
    for (int p = 0; p < points; ++p) line.push_back(pick(-2, nv + 1));
    g.lines.push_back(line);
  }
  return g;
}

inline void ExpectSameGeometry(const GonsGeo& a, const GonsGeo& b) {
  EXPECT_TRUE(SameBits(a.vertices, b.vertices));
  EXPECT_TRUE(SameBits(a.normals, b.normals));
  EXPECT_TRUE(SameBits(a.texCoords, b.texCoords));
  EXPECT_EQ(a.faces, b.faces);
  EXPECT_EQ(a.lines, b.lines);
}
