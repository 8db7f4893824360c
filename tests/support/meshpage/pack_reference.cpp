/*
 * Rebuilds a part's value lists from its references alone. Each corner, then each polyline point,
 * is looked up in a fresh list by the linear search and appended when new, so unreferenced values
 * vanish and the new order follows first use.
 */
#include "tests/support/meshpage/pack_reference.h"

#include "tests/support/meshpage/point_search_reference.h"

namespace {

// The new index of the old value at index (a zero value outside the old list).
template <class P>
int32_t At(const std::vector<P>& old, std::vector<P>& fresh, int32_t index) {
  // An index outside the old list reads as P(), a zero value, which is then packed like any other
  // value.
  const P p = index >= 0 && static_cast<size_t>(index) < old.size() ? old[static_cast<size_t>(index)] : P();
  return FindOrAppendPoint(fresh, p, kNoLimit);
}

template <class P>
int32_t Corner(const std::vector<P>& old, std::vector<P>& fresh, int32_t index) {
  return index < 0 || old.empty() ? -1 : At(old, fresh, index);
}

}  // namespace

bool PackLinear(Gons& part) {
  std::vector<Vec3d> vertices, normals;
  std::vector<Vec2d> texCoords;
  for (Face& face : part.faces)
    for (CornerIdx& c : face) {
      c.vertex = Corner(part.vertices, vertices, c.vertex);
      c.normal = Corner(part.normals, normals, c.normal);
      c.texCoord = Corner(part.texCoords, texCoords, c.texCoord);
    }
  for (Polyline& line : part.lines)
    for (int32_t& i : line) i = At(part.vertices, vertices, i);
  part.vertices = std::move(vertices);
  part.normals = std::move(normals);
  part.texCoords = std::move(texCoords);
  return true;
}

GonsA PackAllLinear(GonsA model) {
  for (Gons& part : model) PackLinear(part);
  return model;
}
