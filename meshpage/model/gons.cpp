/*
 * Implements the part and model types of gons.h: setters that replace a whole list by a copy and
 * return true, the material's text form, and the checks readers and the conversion run on a part.
 * GetBox and CornersNameTheirEntries split long lists into blocks for ParallelFor. In GetBox each
 * block writes only its own slot, and the slots are joined on the calling thread. In the corner
 * check blocks share one flag that can only turn false. KeepPart keeps parts with nothing to draw
 * out of the model.
 */
#include "meshpage/model/gons.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "lib/text/strings.h"
#include "meshpage/model/parallel_blocks.h"

bool GonsGeo::SetVertices(const std::vector<Vec3d>& list) {
  vertices = list;
  return true;
}

bool GonsGeo::SetNormals(const std::vector<Vec3d>& list) {
  normals = list;
  return true;
}

bool GonsGeo::SetTexCoords(const std::vector<Vec2d>& list) {
  texCoords = list;
  return true;
}

bool GonsGeo::SetLines(const PolylineList& list) {
  lines = list;
  return true;
}

bool GonsGeo::SetFaces(const FaceList& list) {
  faces = list;
  return true;
}

std::vector<Vec3d> GonsGeo::GetAll(FaceList* facesOut, PolylineList* linesOut, std::vector<Vec3d>* normalsOut,
                                   std::vector<Vec2d>* texCoordsOut) const {
  // Comparing with the part's own list stops a caller who passes, say, &faces from assigning a
  // list onto itself.
  if (facesOut && facesOut != &faces) *facesOut = faces;
  if (linesOut && linesOut != &lines) *linesOut = lines;
  if (normalsOut && normalsOut != &normals) *normalsOut = normals;
  if (texCoordsOut && texCoordsOut != &texCoords) *texCoordsOut = texCoords;
  return vertices;
}

bool GonsMtl::Clear() {
  texture.clear();
  name.clear();
  // A cleared material has no colour (-1), so a cleared Gons also loses kDefaultPartColor from its
  // constructor.
  color = -1;
  return true;
}

bool GonsMtl::SetName(const char* text) { return SetName(Text(text)); }

bool GonsMtl::SetName(const Text& text) {
  name = text;
  return true;
}

bool GonsMtl::SetTexture(const char* text) { return SetTexture(Text(text)); }

bool GonsMtl::SetTexture(const Text& text) {
  texture = text;
  return true;
}

bool GonsMtl::SetColor(int32_t value) {
  color = value;
  return true;
}

bool GonsMtl::Assign(const GonsMtl& other) {
  name = other.name;
  texture = other.texture;
  color = other.color;
  return true;
}

GonsMtl GonsMtl::GetMtl() const {
  GonsMtl m;
  m.Assign(*this);
  return m;
}

Text GonsMtl::ToString() const { return name + TX("\t") + ToRadixStringPad(color, 16, 8) + TX("\t") + texture; }

bool GonsA::SetName(const char* text) {
  name = text;
  // Renaming goes through SetModified, so every new name also marks the model changed, including
  // the name NameAfterPath gives.
  return SetModified(true);
}

bool GonsA::SetModified(bool value) {
  modified = value;
  return true;
}

void NameAfterPath(GonsA& model, const Text& path) { model.SetName(path.c_str()); }

namespace {

// Vertices per block of the box pass.
constexpr size_t kBoxBlock = 65536;

void Widen(Box3d& box, const Vec3d& p) {
  box.min = box.min.MinFinite(p);
  box.max = box.max.MaxFinite(p);
}

}  // namespace

Box3d GetBox(const GonsGeo& part) {
  const std::vector<Vec3d>& v = part.vertices;
  if (v.empty()) return {};
  // Values that are not finite are skipped; an axis without a finite value
  // keeps the first vertex's, so the caller sees the box is not finite. Of
  // equal values (0 and -0) the first stays. On several threads: each block
  // widens a box from its own first vertex, and the blocks' boxes are then
  // taken in order, which keeps the same values, to the bit.
  const size_t blocks = (v.size() + kBoxBlock - 1) / kBoxBlock;
  // One box per block, indexed by begin / kBoxBlock. For example, 150000 vertices give 3 blocks
  // starting at 0, 65536 and 131072, filling slots 0, 1 and 2. No slot is shared, so no lock is
  // needed.
  std::vector<Box3d> boxes(blocks);
  ParallelFor(v.size(), kBoxBlock, [&](size_t begin, size_t end) {
    Box3d box(v[begin], v[begin]);
    for (size_t i = begin + 1; i < end; ++i) Widen(box, v[i]);
    boxes[begin / kBoxBlock] = box;
  });
  // There is at least one block here, because v is not empty.
  Box3d box = boxes[0];
  for (size_t b = 1; b < blocks; ++b) {
    box.min = box.min.MinFinite(boxes[b].min);
    box.max = box.max.MaxFinite(boxes[b].max);
  }
  return box;
}

bool HasDrawing(const GonsGeo& part) {
  return !part.faces.empty() || !part.lines.empty() || !part.vertices.empty();
}

bool IsShapeDrawn(const GonsGeo& part) {
  // A face or polyline counts only when it holds a corner or point; vertices alone do not count.
  auto held = [](const auto& list) { return !list.empty(); };
  return std::any_of(part.faces.begin(), part.faces.end(), held) ||
         std::any_of(part.lines.begin(), part.lines.end(), held);
}

bool HasVerticesOrCorners(const GonsGeo& part) {
  return !part.vertices.empty() ||
         std::any_of(part.faces.begin(), part.faces.end(), [](const Face& f) { return !f.empty(); });
}

bool KeepPart(GonsA& model, Gons&& part) {
  // When false is returned, push_back is never reached, so nothing is moved and the caller still
  // holds the part.
  if (!HasDrawing(part)) return false;
  model.push_back(std::move(part));
  return true;
}

namespace {

// Faces per block of the corner check: a part of fewer is checked on the
// calling thread.
constexpr size_t kCornerCheckBlock = size_t{1} << 15;

bool NamedInFaces(const GonsGeo& part, size_t begin, size_t end, size_t minCorners) {
  const size_t vertices = part.vertices.size(), normals = part.normals.size(), texCoords = part.texCoords.size();
  for (size_t f = begin; f < end; ++f) {
    const Face& face = part.faces[f];
    // A minCorners of 0 turns this size test off. The first failing face ends the scan.
    if (face.size() < minCorners) return false;
    for (const CornerIdx& c : face)
      if (!NamesEntry(c.vertex, vertices) || (c.normal >= 0 && !NamesEntry(c.normal, normals)) ||
          (c.texCoord >= 0 && !NamesEntry(c.texCoord, texCoords)))
        return false;
  }
  return true;
}

}  // namespace

bool CornersNameTheirEntries(const GonsGeo& part, size_t minCorners) {
  const size_t vertices = part.vertices.size();
  // Polyline points are checked on the calling thread before any face, and one bad point answers
  // false at once.
  for (const Polyline& line : part.lines)
    for (int32_t point : line)
      if (!NamesEntry(point, vertices)) return false;
  const size_t faces = part.faces.size();
  // Up to 32768 faces are checked without threads, so small parts skip the ParallelFor cost.
  if (faces <= kCornerCheckBlock) return NamedInFaces(part, 0, faces, minCorners);
  std::atomic<bool> named{true};
  ParallelFor(faces, kCornerCheckBlock, [&](size_t begin, size_t end) {
    // Blocks that see the flag already false skip their work. Because the flag only ever goes from
    // true to false, the order in which blocks store it cannot change the result.
    if (named.load(std::memory_order_relaxed) && !NamedInFaces(part, begin, end, minCorners))
      named.store(false, std::memory_order_relaxed);
  });
  return named.load();
}
