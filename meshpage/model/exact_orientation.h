// Which way three points of a plane turn, decided exactly.
//
// A sweep over a polygon asks the same question of the same points many
// times (is this corner left of that edge?); rounded answers may contradict
// each other on corners that lie on one line or nearly so, and an ordered
// structure built on contradictions breaks. Orient2d answers from the exact
// value of the determinant: a quick product when rounding cannot change its
// sign, an exact sum of the product terms when it could.
//
//   if (Orient2d(a, b, c) > 0) ...   // a -> b -> c turns left (counter-clockwise)
#pragma once

struct Point2 {
  double x = 0, y = 0;
  bool operator==(const Point2&) const = default;
};

// +1 when a -> b -> c turns left (counter-clockwise), -1 when it turns
// right, 0 when the three lie on one line (two of them equal included).
// Exact for finite coordinates whose products neither overflow nor fall
// below the smallest normal double; callers keep coordinates near 1
// (a scale by a power of two changes no answer).
int Orient2d(const Point2& a, const Point2& b, const Point2& c);
