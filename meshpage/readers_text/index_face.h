// IndexFace: one polygon of a reader's intermediate mesh, as the AC3D and MQO
// readers read it before it becomes faces of a part.
//
//   IndexFace f;                  // material -1 (none), no corners
//   f.indices = {0, 1, 2};        // vertex index of each corner
//   f.uvs = {{0, 0}, {1, 0}};     // texture coordinate of a corner; may be shorter
//   if (HasMaterial(f, materials.size())) ...
//
// Nothing here checks that the two lists have the same length: each reader
// decides how it pairs them. A plain value: copies are deep.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meshpage/model/vectors.h"

struct IndexFace {
  int32_t material = -1;
  std::vector<int32_t> indices;
  std::vector<Vec2d> uvs;
};

// The material index names an entry of a list of `count` materials.
inline bool HasMaterial(int32_t material, size_t count) {
  return material >= 0 && static_cast<size_t>(material) < count;
}
inline bool HasMaterial(const IndexFace& face, size_t count) { return HasMaterial(face.material, count); }
