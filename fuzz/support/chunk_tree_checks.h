// What the 3DS and qx3 fuzz targets check on every tree and model they make.
#pragma once
#include <cstddef>
#include <cstdlib>

#include "fuzz/support/same_parts.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_bin/chunk_tree_3ds.h"

namespace fuzzchecks {

// The tree is a few levels deep and no chunk holds more than `limit` bytes'
// worth of raw data or records.
inline void CheckTree(const Chunk3DS& c, size_t limit, int depth) {
  if (depth > 8) std::abort();
  if (c.data.size() > limit || c.vertices.size() * 12 > limit || c.texCoords.size() * 8 > limit ||
      c.faces.size() * 8 > limit || c.faceNumbers.size() * 2 > limit + 6)
    std::abort();
  for (const Chunk3DS& child : c.children) CheckTree(child, limit, depth + 1);
}

inline void CheckIndex(int32_t index, size_t count) {
  if (index < -1 || (index >= 0 && static_cast<size_t>(index) >= count)) std::abort();
}

// Every part has something to draw; every corner index points into its
// part's list or is -1.
inline void CheckParts(const GonsA& model) {
  for (const Gons& part : model) {
    if (!HasDrawing(part)) std::abort();
    for (const Face& f : part.faces) {
      if (f.size() != 3) std::abort();
      for (const CornerIdx& c : f) {
        CheckIndex(c.vertex, part.vertices.size());
        CheckIndex(c.normal, part.normals.size());
        CheckIndex(c.texCoord, part.texCoords.size());
      }
    }
  }
}

// Two models of the same input are the same, value for value (bit patterns,
// so that NaN equals NaN).
inline void CheckSameModel(const GonsA& a, const GonsA& b) {
  if (!fuzzsupport::SameModel(a, b)) std::abort();
}

}  // namespace fuzzchecks
