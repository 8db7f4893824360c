/*
 * The public FindPoint and FindOrAppendPoint overloads for both point types share one template
 * search and one append step.
 */
#include "tests/support/meshpage/point_search_reference.h"

namespace {

template <class P>
int FindLinear(const std::vector<P>& list, const P& p, uint32_t limit) {
  size_t n = list.size();
  // Checks run 0, n-1, 1, n-2, ...; with n = 3 the order is 0, 2, 1, and then the two ends meet
  // and the loop stops. An empty list or a limit of 0 finds nothing.
  for (size_t i = 0; i < n && i < limit; ++i) {
    if (list[i] == p) return static_cast<int>(i);
    size_t j = n - 1 - i;
    if (i >= j) break;
    if (list[j] == p) return static_cast<int>(j);
  }
  return -1;
}

template <class P>
int FindOrAppendLinear(std::vector<P>& list, const P& p, uint32_t limit) {
  int found = FindLinear(list, p, limit);
  if (found >= 0) return found;
  // A miss appends p, so repeated calls with equal points leave a single entry.
  list.push_back(p);
  return static_cast<int>(list.size()) - 1;
}

}  // namespace

int FindPoint(const std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit) { return FindLinear(list, p, limit); }
int FindPoint(const std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit) { return FindLinear(list, p, limit); }
int FindOrAppendPoint(std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit) {
  return FindOrAppendLinear(list, p, limit);
}
int FindOrAppendPoint(std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit) {
  return FindOrAppendLinear(list, p, limit);
}
