// The plain exact-match point search, the reference PointIndex and Pack are
// checked against (slow on purpose; tests, fuzz targets and benchmarks use it).
//
// FindPoint compares from both ends of a list towards the middle: entry 0,
// entry n-1, entry 1, entry n-2, ..., at most the first and the last `limit`
// entries, and returns the first exactly equal entry met (-0.0 equals 0.0,
// NaN equals nothing).
//
//   int i = FindOrAppendPoint(list, p, 10000);   // PointIndex::FindOrAppend gives the same
#pragma once
#include <cstdint>
#include <vector>

#include "meshpage/model/point_search.h"

int FindPoint(const std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit);
int FindPoint(const std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit);
// FindPoint, and when nothing is found p is appended and its index returned.
int FindOrAppendPoint(std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit);
int FindOrAppendPoint(std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit);
