// Fuzz checks on the parts readers make: each has something to draw, and two
// ways of reading the same bytes give the same parts (names, vertex and face
// counts). Each check aborts when it fails.
#pragma once
#include <cstddef>
#include <cstdlib>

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

}  // namespace fuzzsupport
