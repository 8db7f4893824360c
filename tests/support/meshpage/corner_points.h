// What a reader hands on, by position: the vertex of each corner of each face,
// with kNoVertexPoint for a corner that names no vertex (kNoVertex), so that a
// test compares faces by the points they draw, not by the reader's numbering.
//
//   EXPECT_EQ(CornerPoints(part), (FacePoints{{a, b, c}, {kNoVertexPoint, b, c}}));
#pragma once
#include <vector>

#include "meshpage/model/corner_list.h"
#include "meshpage/model/gons.h"

// Stands for a corner that names no vertex; no fixture has a vertex there.
inline const Vec3d kNoVertexPoint(-9, -9, -9);

using FacePoints = std::vector<std::vector<Vec3d>>;

// The corners' vertices, each passed through turn (a reader that turns its
// model can be checked in the file's own axes).
template <typename Turn>
FacePoints CornerPoints(const Gons& part, Turn turn) {
  FacePoints out;
  for (const Face& f : part.faces) {
    std::vector<Vec3d>& points = out.emplace_back();
    for (const CornerIdx& c : f)
      points.push_back(c.vertex == kNoVertex ? kNoVertexPoint : turn(part.vertices.at(static_cast<size_t>(c.vertex))));
  }
  return out;
}

inline FacePoints CornerPoints(const Gons& part) {
  return CornerPoints(part, [](const Vec3d& p) { return p; });
}

// CornerPoints of every part.
inline std::vector<FacePoints> CornerPoints(const GonsA& model) {
  std::vector<FacePoints> out;
  for (const Gons& part : model) out.push_back(CornerPoints(part));
  return out;
}
