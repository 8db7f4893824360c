#include "meshpage/readers_text/bspline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/log_sink/log_sink.h"
#include "meshpage/io/left_out_nodes.h"

namespace {

// Orders and indices beyond any knot vector that fits in memory behave
// alike; keeping them within this bound keeps the index sums exact.
constexpr int64_t kIndexBound = int64_t{1} << 40;

int64_t Bounded(int64_t v) { return std::clamp(v, -kIndexBound, kIndexBound); }

// N(j, 1): the half-open span, or the closed one at the last knot so that
// the curve reaches its end point.
inline double FirstLevel(double t, const double* knots, int64_t j, bool atLastKnot) {
  if (atLastKnot) return knots[j] <= t && t <= knots[j + 1] ? 1.0 : 0.0;
  return knots[j] <= t && t < knots[j + 1] ? 1.0 : 0.0;
}

// N(j, l) from N(j, l - 1) and N(j + 1, l - 1), as the recursion computes it.
inline double NextLevel(double t, const double* knots, int64_t j, int64_t l, double left, double right) {
  const double d1 = knots[j + l - 1] - knots[j];
  const double d2 = knots[j + l] - knots[j + 1];
  const double a = d1 != 0 && std::fabs(d1) >= kMinKnotSpan ? (t - knots[j]) * left / d1 : 0.0;
  const double b = d2 != 0 && std::fabs(d2) >= kMinKnotSpan ? (knots[j + l] - t) * right / d2 : 0.0;
  return a + b;
}

// The triangular table over the first-level entries first .. first + width - 1
// (k >= 1, knots up to index first + width). Afterwards table[0 .. width - k]
// holds N(first .. first + width - k, k): each level is worked out once from
// the one below, in place, in the recursion's own arithmetic.
void BasisTriangle(double t, const double* knots, bool atLastKnot, int64_t first, int64_t width, int64_t k,
                   double* table) {
  for (int64_t j = 0; j < width; ++j) table[j] = FirstLevel(t, knots, first + j, atLastKnot);
  for (int64_t l = 2; l <= k; ++l)
    for (int64_t j = 0; j + l <= width; ++j) table[j] = NextLevel(t, knots, first + j, l, table[j], table[j + 1]);
}

// t kept between the first and the last knot (NaN stays NaN).
inline double ClampParameter(double t, double t0, double tN) {
  if (t < t0) return t0;
  if (t > tN) return tN;
  return t;
}

// The weighted sum of the control points with these basis values, divided by
// its denominator; basis[i] belongs to P[first + i].
inline Vec4d WeightedPoint(const ControlPolygon& P, int64_t first, int64_t count, const double* basis) {
  double X = 0, Y = 0, Z = 0, W = 0;
  for (int64_t i = 0; i < count; ++i) {
    const Vec4d& c = P[static_cast<size_t>(first + i)];
    const double b = basis[i];
    X += c.w * c.x * b;
    Y += c.w * c.y * b;
    Z += c.w * c.z * b;
    W += c.w * b;
  }
  if (W != 0) return Vec4d(X / W, Y / W, Z / W, W);
  return Vec4d(X, Y, Z, 0);
}

// Points of a curve whose knot vector never decreases over the values it
// reads (checked by KnotProblem). At a parameter only one first-level span
// counts, so only the k basis functions over it are worked out, in the
// triangle of k levels. The others are exactly zero and add nothing to the
// sums (which start at +0 and so never become -0): the points equal
// BSplinePoint's wherever that is finite.
class SpanEvaluator {
 public:
  SpanEvaluator(const ControlPolygon& P, const KnotVector& knots, int64_t k, std::vector<double>& table)
      : P_(P), knots_(knots.data()), n_(static_cast<int64_t>(P.size())), k_(k), table_(table) {
    t0_ = knots.front();
    tN_ = knots.back();
    // k functions over one span: at most 2k - 1 first-level entries.
    if (table_.size() < static_cast<size_t>(2 * k_)) table_.resize(static_cast<size_t>(2 * k_));
  }

  Vec4d At(double t) const {
    t = ClampParameter(t, t0_, tN_);
    const bool atLastKnot = t == tN_;
    const double* begin = knots_;
    const double* end = knots_ + n_ + k_;  // the values the n basis functions read
    // The span that holds t: the last that starts at or below it. At the last
    // knot, where spans are closed, the last that starts below it; the spans
    // after it hold t too, but they are empty (every knot from there on is the
    // last), so every function of order 2 or more over them is exactly 0.
    const int64_t span =
        (atLastKnot ? std::lower_bound(begin, end, t) : std::upper_bound(begin, end, t)) - begin - 1;
    if (span < 0 || span > n_ + k_ - 2) return Vec4d(0, 0, 0, 0);
    const int64_t top = std::min(span, n_ - 1);
    const int64_t bottom = std::max<int64_t>(span - k_ + 1, 0);
    if (bottom > top) return Vec4d(0, 0, 0, 0);
    BasisTriangle(t, knots_, atLastKnot, bottom, top - bottom + k_, k_, table_.data());
    return WeightedPoint(P_, bottom, top - bottom + 1, table_.data());
  }

 private:
  const ControlPolygon& P_;
  const double* knots_;
  int64_t n_, k_;
  double t0_ = 0, tN_ = 0;
  std::vector<double>& table_;
};

// Why these knots cannot serve n points of order k (2 <= k <= n); empty when they can.
std::string KnotProblem(size_t n, const KnotVector& knots, int64_t k) {
  const size_t used = n + static_cast<size_t>(k);
  if (knots.size() < used)
    return SayCount({knots.size(), "knot", "knots"}) + " for " + std::to_string(n) + " points of order " +
           std::to_string(k);
  for (size_t j = 0; j < used; ++j) {
    if (!std::isfinite(knots[j])) return "knot " + std::to_string(j) + " is not a number";
    if (j > 0 && knots[j] < knots[j - 1]) return "knot " + std::to_string(j) + " is smaller than the one before";
  }
  if (!std::isfinite(knots.back())) return "the last knot is not a number";
  if (knots.back() < knots[used - 1]) return "the last knot is smaller than knot " + std::to_string(used - 1);
  return std::string();
}

// What the curve functions do with a polygon of n points and order k.
enum class Route { kUnchanged, kEvaluate, kRefused };

// The order checks shared by every curve function: below 1 is refused; order
// 1 and polygons of fewer than three points stay as they are; otherwise the
// order is lowered to n and refused above kMaxBSplineOrder.
Route PlanOrder(size_t n, int64_t& k, std::string& why) {
  if (k <= 0) {
    why = "order " + std::to_string(k) + " is below 1";
    return Route::kRefused;
  }
  if (k < 2 || n < 3) return Route::kUnchanged;
  k = std::min<int64_t>(k, static_cast<int64_t>(n));
  if (k > kMaxBSplineOrder) {
    why = "order " + std::to_string(k) + " is above " + std::to_string(kMaxBSplineOrder);
    return Route::kRefused;
  }
  return Route::kEvaluate;
}

// The curve functions without their debug line: why tells a refusal (and
// the result is then empty). table is working room shared across calls.
struct Curves {
  std::vector<double> table;
  std::string why;

  ControlPolygon Curve(const ControlPolygon& P, const KnotVector& knots, int64_t k, int64_t segments) {
    k = Bounded(k);
    const Route route = PlanOrder(P.size(), k, why);
    if (route == Route::kRefused) return {};
    if (route == Route::kUnchanged || knots.empty()) return P;
    why = KnotProblem(P.size(), knots, k);
    if (!why.empty()) return {};

    const int64_t n = static_cast<int64_t>(P.size());
    segments = Bounded(segments);
    if (segments < 0) segments = 6;
    segments = std::clamp<int64_t>(segments, n - 1, 6 * (n - 1));
    const SpanEvaluator at(P, knots, k, table);
    const double t0 = knots.front(), tN = knots.back();
    const double step = (tN - t0) / static_cast<double>(segments);
    ControlPolygon out;
    out.reserve(static_cast<size_t>(segments) + 1);
    // Counted, so the end is reached whatever the sign of the knots; the
    // parameter is accumulated and the last one is the last knot itself.
    double t = t0;
    for (int64_t j = 0; j <= segments; ++j) {
      out.push_back(at.At(j == segments ? tN : t));
      t += step;
    }
    return out;
  }

  ControlPolygon Periodic(const ControlPolygon& P, int64_t k, int64_t segments) {
    k = Bounded(k);
    const Route route = PlanOrder(P.size(), k, why);
    if (route == Route::kRefused) return {};
    if (route == Route::kUnchanged) return P;
    const int64_t n = static_cast<int64_t>(P.size());
    const int64_t s = std::clamp<int64_t>(Bounded(segments), 2, 10);
    const KnotVector knots = PeriodicKnots(P, k);
    const SpanEvaluator at(P, knots, k, table);
    ControlPolygon out;
    out.reserve(static_cast<size_t>((n - k + 1) * s + 1));
    for (int64_t u = (k - 1) * s; u <= n * s; ++u)
      out.push_back(at.At(static_cast<double>(u) / static_cast<double>(s)));
    return out;
  }

  ControlPolygon Open(const ControlPolygon& P, int64_t k, int64_t segments) {
    return Curve(P, OpenUniformKnots(P, Bounded(k)), k, segments);
  }

  ControlPolygon NoKnots(const ControlPolygon& P, int64_t k, int64_t segments) {
    k = Bounded(k);
    const Route route = PlanOrder(P.size(), k, why);
    if (route == Route::kRefused) return {};
    if (route == Route::kUnchanged) return P;
    const Vec4d& first = P.front();
    const bool varies = std::any_of(P.begin(), P.end(), [&](const Vec4d& p) { return p != first; });
    if (varies && P.back() == first) {
      ControlPolygon closed = P;
      for (int64_t m = 1; m < k - 1 && m < static_cast<int64_t>(closed.size()); ++m) {
        const Vec4d again = closed[static_cast<size_t>(m)];
        closed.push_back(again);
      }
      return Periodic(closed, k, segments);
    }
    return Open(P, k, segments);
  }

  // knotsU == nullptr: the knots are made up for every row and column.
  PointGrid Surface(const PointGrid& net, const KnotVector* knotsU, const KnotVector* knotsV, int64_t kU, int64_t kV,
                    int64_t segments) {
    if (net.empty()) return {};
    if (kU <= 0 || kV <= 0) {
      why = "order " + std::to_string(kU <= 0 ? kU : kV) + " is below 1";
      return {};
    }
    PointGrid grid = TransposeGrid(net);
    for (int pass = 0; pass < 2; ++pass) {
      const KnotVector* knots = pass == 0 ? knotsV : knotsU;
      const int64_t k = pass == 0 ? kV : kU;
      for (ControlPolygon& row : grid) {
        if (knotsU && row.size() < 2) continue;
        row = knotsU ? Curve(row, *knots, k, segments) : NoKnots(row, k, segments);
        if (!why.empty()) return {};
      }
      if (pass == 0) grid = TransposeGrid(grid);
    }
    return grid;
  }
};

// What run gives on a fresh Curves; a refusal, under the function's name,
// goes to the refusals when there are any, else to the debug dump.
template <class Run>
auto Logged(const char* function, BSplineRefusals* refusals, Run run) {
  Curves curves;
  auto out = run(curves);
  if (curves.why.empty()) return out;
  const Text refusal = Text(function) + "   " + curves.why;
  if (refusals)
    refusals->Add(refusal);
  else
    DumpLine(refusal + ": nothing evaluated");
  return out;
}

// min(k, n) compared unsigned, as the knot builders take the order.
uint64_t BuilderOrder(const ControlPolygon& P, int64_t k) {
  return std::min(static_cast<uint64_t>(k), static_cast<uint64_t>(P.size()));
}

}  // namespace

void BSplineRefusals::Add(const Text& refusal) {
  if (count_++ == 0) first_ = refusal;
}

double BSplineBasis(double t, const KnotVector& knots, int64_t k, int64_t i) {
  k = Bounded(k);
  const int64_t m = static_cast<int64_t>(knots.size());
  // (An index this far out has no span whatever the order; the bound keeps the sum exact.)
  if (m == 0 || i < 0 || i > m + kIndexBound || i + k + 1 > m) return -1.0;
  if (k <= 0) return 0.0;
  std::vector<double> table(static_cast<size_t>(k));
  BasisTriangle(t, knots.data(), t == knots.back(), i, k, k, table.data());
  return table[0];
}

void BSplineBasisRow(double t, const KnotVector& knots, int64_t k, std::span<double> row,
                     std::vector<double>& scratch) {
  k = Bounded(k);
  const int64_t m = static_cast<int64_t>(knots.size());
  const int64_t count = static_cast<int64_t>(row.size());
  // Indices i with i + k + 1 <= m have a value; the others read -1.
  const int64_t valued = m == 0 ? 0 : std::clamp<int64_t>(m - k, 0, count);
  if (k <= 0) {
    std::fill(row.begin(), row.begin() + valued, 0.0);
  } else if (valued > 0) {
    const int64_t width = valued + k - 1;
    if (scratch.size() < static_cast<size_t>(width)) scratch.resize(static_cast<size_t>(width));
    BasisTriangle(t, knots.data(), t == knots.back(), 0, width, k, scratch.data());
    std::copy(scratch.begin(), scratch.begin() + valued, row.begin());
  }
  std::fill(row.begin() + valued, row.end(), -1.0);
}

Vec4d BSplinePoint(const ControlPolygon& P, const KnotVector& knots, int64_t k, double t) {
  if (knots.empty()) return Vec4d(0, 0, 0, 0);
  const double t0 = knots.front(), tN = knots.back();
  if (t0 > tN) return Vec4d(0, 0, 0, 0);
  t = ClampParameter(t, t0, tN);
  std::vector<double> basis(P.size()), scratch;
  BSplineBasisRow(t, knots, k, basis, scratch);
  return WeightedPoint(P, 0, static_cast<int64_t>(P.size()), basis.data());
}

ControlPolygon BSplineCurve(const ControlPolygon& P, const KnotVector& knots, int64_t k, int64_t segments,
                            BSplineRefusals* refusals) {
  return Logged("BSplineCurve", refusals, [&](Curves& c) { return c.Curve(P, knots, k, segments); });
}

KnotVector OpenUniformKnots(const ControlPolygon& P, int64_t k) {
  if (k == 0) return {};
  const uint64_t n = P.size(), kk = BuilderOrder(P, k);
  KnotVector knots;
  knots.reserve(n + kk);
  for (uint64_t j = 1; j < kk; ++j) knots.push_back(0.0);
  for (uint64_t j = 0; j + kk <= n; ++j) knots.push_back(static_cast<double>(j));
  for (uint64_t j = 0; j < kk; ++j) knots.push_back(static_cast<double>(n - kk + 1));
  return knots;
}

ControlPolygon BSplineCurveOpen(const ControlPolygon& P, int64_t k, int64_t segments, BSplineRefusals* refusals) {
  return Logged("BSplineCurveOpen", refusals, [&](Curves& c) { return c.Open(P, k, segments); });
}

KnotVector PeriodicKnots(const ControlPolygon& P, int64_t k) {
  if (k == 0) return {};
  KnotVector knots(P.size() + BuilderOrder(P, k));
  for (uint64_t j = 0; j < knots.size(); ++j) knots[j] = static_cast<double>(j);
  return knots;
}

ControlPolygon BSplineCurvePeriodic(const ControlPolygon& P, int64_t k, int64_t segments, BSplineRefusals* refusals) {
  return Logged("BSplineCurvePeriodic", refusals, [&](Curves& c) { return c.Periodic(P, k, segments); });
}

ControlPolygon BSplineCurveNoKnots(const ControlPolygon& P, int64_t k, int64_t segments, BSplineRefusals* refusals) {
  return Logged("BSplineCurveNoKnots", refusals, [&](Curves& c) { return c.NoKnots(P, k, segments); });
}

PointGrid TransposeGrid(const PointGrid& grid) {
  if (grid.empty()) return {};
  PointGrid out(grid.front().size());
  for (size_t c = 0; c < out.size(); ++c) {
    for (const ControlPolygon& row : grid) {
      if (c >= row.size()) break;
      out[c].push_back(row[c]);
    }
  }
  return out;
}

PointGrid BSplineSurface(const PointGrid& net, const KnotVector& knotsU, const KnotVector& knotsV, int64_t kU,
                         int64_t kV, int64_t segments, BSplineRefusals* refusals) {
  return Logged("BSplineSurface", refusals,
                [&](Curves& c) { return c.Surface(net, &knotsU, &knotsV, kU, kV, segments); });
}

PointGrid BSplineSurfaceNoKnots(const PointGrid& net, int64_t kU, int64_t kV, int64_t segments,
                                BSplineRefusals* refusals) {
  return Logged("BSplineSurfaceNoKnots", refusals,
                [&](Curves& c) { return c.Surface(net, nullptr, nullptr, kU, kV, segments); });
}
