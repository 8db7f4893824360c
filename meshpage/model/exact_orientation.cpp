#include "meshpage/model/exact_orientation.h"

#include <cmath>

namespace {

// A rounded result and what rounding took from it: hi + lo is exact.
struct Split {
  double hi, lo;
};

Split TwoSum(double a, double b) {
  const double s = a + b;
  const double bPart = s - a;
  const double aPart = s - bPart;
  return {s, (a - aPart) + (b - bPart)};
}

Split TwoDiff(double a, double b) {
  const double d = a - b;
  const double bPart = a - d;
  const double aPart = d + bPart;
  return {d, (a - aPart) + (bPart - b)};
}

// The fused multiply-add rounds once, so it gives the product's error exactly.
Split TwoProduct(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

int Sign(double v) { return (v > 0) - (v < 0); }

// The sign of a sum of doubles, exactly: each term joins a list of parts
// that do not overlap, kept in order of magnitude; the largest part that is
// not zero carries the sign of the whole.
template <int N>
int SignOfSum(const double (&terms)[N]) {
  double parts[N];
  int count = 0;
  for (const double term : terms) {
    double carry = term;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const Split s = TwoSum(carry, parts[i]);
      if (s.lo != 0) parts[kept++] = s.lo;
      carry = s.hi;
    }
    if (carry != 0) parts[kept++] = carry;
    count = kept;
  }
  return count == 0 ? 0 : Sign(parts[count - 1]);
}

// (a - c) x (b - c) summed exactly from the exact differences and products.
int ExactOrient(const Point2& a, const Point2& b, const Point2& c) {
  const Split acx = TwoDiff(a.x, c.x), bcy = TwoDiff(b.y, c.y);
  const Split acy = TwoDiff(a.y, c.y), bcx = TwoDiff(b.x, c.x);
  const Split left[] = {TwoProduct(acx.hi, bcy.hi), TwoProduct(acx.hi, bcy.lo), TwoProduct(acx.lo, bcy.hi),
                        TwoProduct(acx.lo, bcy.lo)};
  const Split right[] = {TwoProduct(acy.hi, bcx.hi), TwoProduct(acy.hi, bcx.lo), TwoProduct(acy.lo, bcx.hi),
                         TwoProduct(acy.lo, bcx.lo)};
  double terms[16];
  for (int i = 0; i < 4; ++i) {
    terms[4 * i] = left[i].hi;
    terms[4 * i + 1] = left[i].lo;
    terms[4 * i + 2] = -right[i].hi;
    terms[4 * i + 3] = -right[i].lo;
  }
  return SignOfSum(terms);
}

}  // namespace

int Orient2d(const Point2& a, const Point2& b, const Point2& c) {
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  const double det = left - right;
  // Rounding never turns a difference or a product to the other sign: when
  // the two products differ in sign (or one is zero), so does nothing else.
  double magnitude;
  if (left > 0) {
    if (right <= 0) return Sign(det);
    magnitude = left + right;
  } else if (left < 0) {
    if (right >= 0) return Sign(det);
    magnitude = -left - right;
  } else {
    return Sign(det);
  }
  // The most the rounded steps above can be off, relative to the products.
  constexpr double kEpsilon = 0x1p-53;
  constexpr double kBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
  if (std::fabs(det) >= kBound * magnitude) return Sign(det);
  return ExactOrient(a, b, c);
}
