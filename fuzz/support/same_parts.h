// Fuzz checks on the parts readers make: each has something to draw, and two
// ways of reading the same bytes give the same parts: by names, vertex and
// face counts (CheckSameParts), or value for value (SameModel). Each Check
// aborts when it fails.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "meshpage/model/gons.h"

namespace fuzzsupport {

inline void CheckAllDrawn(const GonsA& model) {
  for (const Gons& part : model)
    if (!HasDrawing(part)) std::abort();
}

inline void CheckSameParts(const GonsA& a, const GonsA& b) {
  if (a.size() != b.size()) std::abort();
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].GetName() != b[k].GetName() || a[k].vertices.size() != b[k].vertices.size() ||
        a[k].faces.size() != b[k].faces.size())
      std::abort();
}

// The same numbers, bit for bit (so that NaN read from a file equals itself).
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The same parts: names, colours, textures, faces and lines, and their
// numbers bit for bit.
inline bool SameModel(const GonsA& a, const GonsA& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Gons &x = a[i], &y = b[i];
    if (!SameBits(x.vertices, y.vertices) || !SameBits(x.normals, y.normals) || !SameBits(x.texCoords, y.texCoords) ||
        x.faces != y.faces || x.lines != y.lines || x.name != y.name || x.texture != y.texture || x.color != y.color)
      return false;
  }
  return true;
}

}  // namespace fuzzsupport
