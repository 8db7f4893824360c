// Triangles that cover a polygon of the plane exactly, made of its own
// corners, in O(n log n) for a polygon of n corners.
//
// A sweep from the top down cuts the polygon into pieces that every
// horizontal line meets in one stretch (adding a diagonal at each corner
// where the boundary turns back: split and merge corners), and each piece
// is cut into triangles in one pass down its two sides. Every decision is
// an exact turn test (Orient2d), so corners on one line, runs of equal
// heights and long thin teeth are all taken as they are.
//
// The triangles are checked before they are given: each turns
// counter-clockwise (or has no area), and together their edges are the
// polygon's edges (every inner edge is met once in each direction). For a
// simple polygon that holds by construction, and it means the triangles
// cover it exactly, none over another. A polygon the sweep cannot take
// (edges that cross, a corner on another edge, coordinates that are not
// finite) fails the check or the sweep: false, and the caller keeps the
// polygon as it is.
//
//   std::vector<Triangle> triangles;
//   if (TriangulatePolygon(points, triangles)) ...  // points counter-clockwise
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "meshpage/model/exact_orientation.h"

// Three corners, by their places in the polygon's list, counter-clockwise.
using Triangle = std::array<uint32_t, 3>;

// The polygon's corners in order, counter-clockwise (positive area).
// Consecutive corners at one point count as one (the first of them is
// used). On success the triangles replace the list's content, n - 2 of
// them for the n corners that remain, in an order of the sweep's own.
// False (the list then holds nothing useful) when the polygon cannot be
// covered so.
bool TriangulatePolygon(std::span<const Point2> points, std::vector<Triangle>& triangles);

// Whether the triangles cover the ring of corners exactly: each turns
// counter-clockwise or has no area, and as a sum of oriented edges they
// give the ring's edges (corner ring[i] to ring[i + 1]), every other edge
// cancelled by its opposite. For a ring that does not cross itself this
// means the triangles tile it. O(n log n).
bool TrianglesTileRing(std::span<const Point2> points, std::span<const uint32_t> ring,
                       std::span<const Triangle> triangles);
