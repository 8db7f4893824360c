#include "meshpage/model/polygon_triangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/meshpage/plane_shapes.h"

namespace {

using testsupport::Corners2;

std::vector<Point2> Points(const Corners2& c) {
  std::vector<Point2> out;
  for (const auto& [x, y] : c) out.push_back({x, y});
  return out;
}

double Area(const std::vector<Point2>& p, const Triangle& t) {
  const Point2 &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

// Inside by the crossings of a ray to the right (the points tested never lie
// on an edge).
bool InsidePolygon(const std::vector<Point2>& p, Point2 q) {
  bool inside = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i].y > q.y) != (p[j].y > q.y) &&
        q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      inside = !inside;
  }
  return inside;
}

// How a triangulation covers the polygon, checked apart from the code that
// made it: the triangles' areas add up to the polygon's, none turns
// clockwise, and of a thousand points strewn over the polygon's box each
// lies in exactly as many triangles as the polygon holds it (0 or 1) -
// none left uncovered, none covered twice.
void ExpectTiles(const std::vector<Point2>& p, const std::vector<Triangle>& triangles, const std::string& name) {
  double sum = 0, polygon = 0;
  for (const Triangle& t : triangles) {
    EXPECT_GE(Area(p, t), 0) << name;
    EXPECT_GE(Orient2d(p[t[0]], p[t[1]], p[t[2]]), 0) << name;
    sum += Area(p, t);
  }
  for (size_t i = 0; i < p.size(); ++i)
    polygon += (p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y) / 2;
  EXPECT_NEAR(sum, polygon, 1e-9 * std::fabs(polygon)) << name;
  Point2 lo = p[0], hi = p[0];
  for (const Point2& q : p) lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)}, hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> fx(lo.x, hi.x), fy(lo.y, hi.y);
  int wrong = 0;
  for (int i = 0; i < 1000; ++i) {
    const Point2 q{fx(rng), fy(rng)};
    int holding = 0;
    bool onEdge = false;
    for (const Triangle& t : triangles) {
      const int s0 = Orient2d(p[t[0]], p[t[1]], q), s1 = Orient2d(p[t[1]], p[t[2]], q),
                s2 = Orient2d(p[t[2]], p[t[0]], q);
      if (s0 == 0 || s1 == 0 || s2 == 0) onEdge = true;
      if (s0 > 0 && s1 > 0 && s2 > 0) ++holding;
    }
    if (!onEdge && holding != (InsidePolygon(p, q) ? 1 : 0)) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << name;
}

// The polygon turned by an angle about the origin (no coordinate stays
// round: corners on one line are no longer exactly so).
std::vector<Point2> Turned(const std::vector<Point2>& p, double angle) {
  std::vector<Point2> out;
  for (const Point2& q : p)
    out.push_back({q.x * std::cos(angle) - q.y * std::sin(angle), q.x * std::sin(angle) + q.y * std::cos(angle)});
  return out;
}

std::vector<testsupport::PlaneShape> MoreShapes() {
  using testsupport::Comb;
  return {
      {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"spiral",
       {{0, 0}, {6, 0}, {6, 6}, {1, 6}, {1, 2}, {4, 2}, {4, 4}, {3, 4}, {3, 3}, {2, 3}, {2, 5}, {5, 5}, {5, 1}, {0, 1}}},
      // Steps of equal heights and corners on one line along the bottom.
      {"stairs", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {0, 4}}},
      {"comb downwards", {{0, 3}, {0, 0}, {1, 0}, {1, 2}, {2, 2}, {2, 0}, {3, 0}, {3, 2}, {4, 2}, {4, 0}, {5, 0}, {5, 3}}},
      // A corner repeated in place and back-to-back corners on one line.
      {"repeats", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {1, 1}, {1, 1}, {0, 2}, {0, 1}, {0, 0.5}}},
      {"two notches from the top",
       {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {3.5, 1}, {3, 3}, {2, 3}, {1.5, 1}, {1, 3}, {0, 3}}},
      {"long comb", Comb(200)},
      // A square with a square hole, the hole's outline joined to the
      // square's by an edge gone along twice, as some writers give a face
      // with a hole.
      {"keyhole", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}, {3, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 5}, {0, 5}}},
  };
}

TEST(TriangulatePolygonTest, TilesSimplePolygonsAtAnyTurn) {
  auto shapes = testsupport::FanShapes();
  for (auto& s : MoreShapes()) shapes.push_back(s);
  for (const auto& shape : shapes) {
    for (const double angle : {0.0, 0.5 * std::acos(-1.0), 0.61, 2.2, -1.3}) {
      const std::vector<Point2> p = Turned(Points(shape.corners), angle);
      std::vector<Triangle> triangles;
      const std::string name = shape.name + " turned " + std::to_string(angle);
      ASSERT_TRUE(TriangulatePolygon(p, triangles)) << name;
      size_t distinct = 0;
      for (size_t i = 0; i < p.size(); ++i) distinct += !(p[i] == p[(i + 1) % p.size()]);
      EXPECT_EQ(triangles.size(), distinct - 2) << name;
      ExpectTiles(p, triangles, name);
    }
  }
}

// Polygons drawn at random that never cross themselves: corners around a
// centre at random angles and distances (star-shaped), and outlines of
// random bars of whole heights (many equal heights, corners on one line).
TEST(TriangulatePolygonTest, TilesRandomSimplePolygons) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 300; ++round) {
    const int n = 3 + static_cast<int>(unit(rng) * 120);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 2 * std::acos(-1.0));
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    std::vector<Point2> star;
    for (const double a : angles) {
      const double r = 0.2 + unit(rng);
      star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // With a gap of more than half a turn the centre lies outside and the
    // corners may run clockwise.
    double twiceArea = 0;
    for (size_t i = 0; i < star.size(); ++i)
      twiceArea += star[i].x * star[(i + 1) % star.size()].y - star[(i + 1) % star.size()].x * star[i].y;
    if (twiceArea < 0) std::reverse(star.begin(), star.end());
    std::vector<Triangle> triangles;
    ASSERT_TRUE(TriangulatePolygon(star, triangles)) << round;
    ExpectTiles(star, triangles, "star " + std::to_string(round));

    std::vector<Point2> bars = {{0, 0}};
    const int width = 2 + static_cast<int>(unit(rng) * 40);
    bars.push_back({static_cast<double>(width), 0});
    for (int x = width; x > 0; --x) {
      const double h = 1 + std::floor(unit(rng) * 5);
      bars.push_back({static_cast<double>(x), h});
      bars.push_back({x - 1.0, h});
    }
    ASSERT_TRUE(TriangulatePolygon(bars, triangles)) << round;
    ExpectTiles(bars, triangles, "bars " + std::to_string(round));
  }
}

// Edges that cross, no area, too few corners: no triangles, and no fault.
TEST(TriangulatePolygonTest, RefusesWhatCannotBeTiled) {
  const Corners2 cases[] = {
      {{0, 0}, {2, 2}, {2, 0}, {0, 2}},                      // bow tie
      {{0, 0}, {4, 0}, {4, 2}, {1, -1}, {0, 2}},             // an edge through the bottom
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}},                      // one line
      {{1, 1}, {1, 1}, {1, 1}, {1, 1}},                      // one point
      {{0, 0}, {1, 0}},                                      // two corners
      {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {-1, 0}, {0, -1}},    // two triangles at one corner, one reversed
  };
  for (const Corners2& c : cases) {
    std::vector<Triangle> triangles;
    EXPECT_FALSE(TriangulatePolygon(Points(c), triangles)) << c.size();
  }
  // A star of five tips drawn in one stroke crosses itself at every tip:
  // whatever is given must be an exact cover of its ring, counted with
  // how often it winds, or nothing.
  const Corners2 pentagram = {{0, 3}, {-1.76, -2.43}, {2.85, 0.93}, {-2.85, 0.93}, {1.76, -2.43}};
  std::vector<Triangle> triangles;
  if (TriangulatePolygon(Points(pentagram), triangles)) {
    const std::vector<uint32_t> ring = {0, 1, 2, 3, 4};
    EXPECT_TRUE(TrianglesTileRing(Points(pentagram), ring, triangles));
  }
}

TEST(TrianglesTileRingTest, TellsATilingFromLookAlikes) {
  // A square 0-1-2-3 and its centre 4 (not a corner of the ring).
  const std::vector<Point2> p = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}};
  const std::vector<uint32_t> ring = {0, 1, 2, 3};
  struct Case {
    const char* name;
    std::vector<Triangle> triangles;
    bool tiles;
  };
  const Case cases[] = {
      {"two halves", {{0, 1, 2}, {0, 2, 3}}, true},
      {"the other diagonal", {{1, 2, 3}, {1, 3, 0}}, true},
      {"four about the centre", {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}, true},
      {"a half missing", {{0, 1, 2}}, false},
      {"a half turned over", {{0, 1, 2}, {0, 3, 2}}, false},
      // Same area, both diagonals: two halves overlap, two are missing.
      {"halves of both diagonals", {{0, 1, 2}, {1, 2, 3}}, false},
      {"a half twice", {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}}, false},
      {"a corner twice", {{0, 1, 1}, {0, 1, 2}, {0, 2, 3}}, false},
      {"a corner past the points", {{0, 1, 9}, {0, 2, 3}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TrianglesTileRing(p, ring, c.triangles), c.tiles) << c.name;
}

}  // namespace
