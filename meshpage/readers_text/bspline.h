// Rational B-spline curves and surfaces, evaluated into point lists and grids.
//
// Control points are Vec4d (x, y, z, weight); evaluated points are Vec4d too,
// with the weighted sum's denominator as w. The order k is the degree + 1.
//
//   ControlPolygon line = BSplineCurve(control, {0, 0, 0, 1, 1, 1}, 3, 6);  // 7 points
//   ControlPolygon loop = BSplineCurveNoKnots(control, 4, -1);  // knots made up
//   PointGrid grid = BSplineSurface(net, knotsU, knotsV, 4, 4, -1);
//
// The basis functions are the Cox-de Boor recursion with a guard on spans
// shorter than 1e-7. BSplineBasisRow gives all of them at one parameter by
// the triangular table, with the recursion's values to the last bit; the
// curve and surface functions work out only the k functions that can be
// non-zero there, so a curve costs points x k^2, whatever its length.
//
// What the curve and surface functions refuse (an empty result, and a line
// in the debug dump or an entry in the BSplineRefusals given): an order of 0
// or below, an order above kMaxBSplineOrder once it is lowered to the number
// of control points, and a knot vector that holds fewer than points + order
// values, a value that is not a finite number, or a value smaller than the
// one before it (among the first points + order values and the last). A
// polygon of fewer than three points, order 1, or an empty knot vector comes
// back unchanged.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/model/vectors.h"

using ControlPolygon = std::vector<Vec4d>;
using KnotVector = std::vector<double>;
// Rows of points; rows may differ in length.
using PointGrid = std::vector<ControlPolygon>;

// Orders above this (after lowering to the number of control points) are
// refused: the work per evaluated point grows with the square of the order.
constexpr int64_t kMaxBSplineOrder = 32;
// Spans shorter than this count as empty in the recursion.
constexpr double kMinKnotSpan = 1e-7;

// Gathers the refusals of the curve and surface functions for a caller that
// reports them together (a reader: one line per file); the functions called
// without one write a debug-dump line for each.
class BSplineRefusals {
 public:
  // "BSplineCurve   order -2 is below 1".
  void Add(const Text& refusal);
  size_t Count() const { return count_; }
  // The first refusal; empty when there was none.
  const Text& First() const { return first_; }

 private:
  size_t count_ = 0;
  Text first_;
};

// N(i, k) at t: -1 when the knot vector is empty or holds fewer than
// i + k + 1 values (or i is negative), 0 for k <= 0, else the recursion.
double BSplineBasis(double t, const KnotVector& knots, int64_t k, int64_t i);
// N(i, k) at t for i = 0 .. row.size() - 1, each as BSplineBasis gives it.
// scratch is working room, kept between calls so that loops allocate nothing.
void BSplineBasisRow(double t, const KnotVector& knots, int64_t k, std::span<double> row, std::vector<double>& scratch);

// The curve point at t (clamped to the first and the last knot), every basis
// value added in, -1s included; (0, 0, 0, 0) without knots or when the first
// knot is greater than the last. A zero denominator gives (X, Y, Z, 0).
Vec4d BSplinePoint(const ControlPolygon& P, const KnotVector& knots, int64_t k, double t);

// segments + 1 points from the first to the last knot, the last exactly at
// the last knot. segments < 0 means 6; it is kept between n - 1 and 6 (n - 1).
// The order is lowered to the number of control points.
ControlPolygon BSplineCurve(const ControlPolygon& P, const KnotVector& knots, int64_t k, int64_t segments,
                            BSplineRefusals* refusals = nullptr);

// k' - 1 zeros, 0, 1, ..., n - k', and k' times n - k' + 1, with
// k' = min(k, n) compared unsigned; empty for k = 0.
KnotVector OpenUniformKnots(const ControlPolygon& P, int64_t k);
ControlPolygon BSplineCurveOpen(const ControlPolygon& P, int64_t k, int64_t segments,
                                BSplineRefusals* refusals = nullptr);
// 0, 1, ..., n + k' - 1 with k' as above; empty for k = 0.
KnotVector PeriodicKnots(const ControlPolygon& P, int64_t k);
// Parameters k - 1 to n in steps of 1 / s, s = segments kept between 2 and 10.
ControlPolygon BSplineCurvePeriodic(const ControlPolygon& P, int64_t k, int64_t segments,
                                    BSplineRefusals* refusals = nullptr);
// Periodic when the last point equals the first and some point differs from
// it (the k - 2 points after the first are repeated at the end), else open.
ControlPolygon BSplineCurveNoKnots(const ControlPolygon& P, int64_t k, int64_t segments,
                                   BSplineRefusals* refusals = nullptr);

// Row c of the result holds point c of every row, in row order, up to the
// first row that has none; c runs over the first row's length.
PointGrid TransposeGrid(const PointGrid& grid);

// The net's rows run along U. Every column of two or more points becomes a
// curve with the V knots, then every row of the result one with the U knots.
PointGrid BSplineSurface(const PointGrid& net, const KnotVector& knotsU, const KnotVector& knotsV, int64_t kU,
                         int64_t kV, int64_t segments, BSplineRefusals* refusals = nullptr);
// The same with made-up knots: every column with kV, then every row with kU.
PointGrid BSplineSurfaceNoKnots(const PointGrid& net, int64_t kU, int64_t kV, int64_t segments,
                                BSplineRefusals* refusals = nullptr);
