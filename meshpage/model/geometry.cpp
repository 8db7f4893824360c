#include "meshpage/model/geometry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "lib/text/strings.h"
#include "meshpage/model/point_search.h"
#include "meshpage/model/progress.h"

namespace {

// The linear search behind the same interface as PointIndex.
template <class P>
class LinearPoints {
 public:
  void Reserve(size_t) {}
  void Prefetch(const P&) const {}
  void PrefetchMatch(const P&) const {}
  int FindOrAppend(const P& p) { return FindOrAppendPoint(points_, p, kNoLimit); }
  std::vector<P> Release() { return std::move(points_); }

 private:
  std::vector<P> points_;
};

// New index of an old corner index: -1 when negative or the old list is
// empty, else the value (zero past the end) found or appended.
template <class P, class Set>
int32_t Renumber(int32_t index, const std::vector<P>& old, Set& fresh) {
  if (index < 0 || old.empty()) return -1;
  return fresh.FindOrAppend(static_cast<size_t>(index) < old.size() ? old[index] : P());
}

template <template <class> class Set>
void PackWith(Gons& part) {
  const std::vector<Vec3d>& vertices = part.vertices;
  const std::vector<Vec3d>& normals = part.normals;
  const std::vector<Vec2d>& texCoords = part.texCoords;
  Set<Vec3d> newVertices, newNormals;
  Set<Vec2d> newTexCoords;
  newVertices.Reserve(vertices.size());
  newNormals.Reserve(normals.size());
  newTexCoords.Reserve(texCoords.size());

  ModelMeter meter("Pack ...", part.FaceCount());
  // Corners are renumbered in place; the old value lists stay until the end.
  // Lookups miss the cache on large parts: the slots of a face further
  // ahead, then the entries named by the slots of a nearer face, are loaded
  // while this one is done.
  constexpr size_t kSlotsAhead = 16, kEntriesAhead = 8;
  auto prefetch = [&](const Face& face, bool entries) {
    for (const CornerIdx& c : face) {
      auto one = [entries](int32_t i, const auto& old, const auto& fresh) {
        if (i < 0 || static_cast<size_t>(i) >= old.size()) return;
        if (entries)
          fresh.PrefetchMatch(old[i]);
        else
          fresh.Prefetch(old[i]);
      };
      one(c.vertex, vertices, newVertices);
      one(c.normal, normals, newNormals);
      one(c.texCoord, texCoords, newTexCoords);
    }
  };
  const size_t faceCount = part.faces.size();
  for (size_t f = 0; f < faceCount; ++f) {
    if (f + kSlotsAhead < faceCount) prefetch(part.faces[f + kSlotsAhead], false);
    if (f + kEntriesAhead < faceCount) prefetch(part.faces[f + kEntriesAhead], true);
    Face& face = part.faces[f];
    for (CornerIdx& c : face) {
      c.vertex = Renumber(c.vertex, vertices, newVertices);
      c.normal = Renumber(c.normal, normals, newNormals);
      c.texCoord = Renumber(c.texCoord, texCoords, newTexCoords);
    }
    meter.Step();
  }
  for (Polyline& line : part.lines)
    for (int32_t& i : line) i = newVertices.FindOrAppend(PointAt(vertices, i));
  meter.Close();

  part.vertices = newVertices.Release();
  part.normals = newNormals.Release();
  part.texCoords = newTexCoords.Release();
}

// i + 1 as a part number suffix: "_" and at least three digits.
Text PartNumber(size_t i, const char* prefix) {
  return Text(prefix) + ToRadixStringPad(static_cast<int32_t>(i + 1), 10, 3);
}

// Raises a non-negative index by offset; 32-bit wrap-around like the stored values.
int32_t Raise(int32_t index, int32_t offset) {
  if (index < 0) return index;
  return static_cast<int32_t>(static_cast<uint32_t>(index) + static_cast<uint32_t>(offset));
}

template <class T>
void AppendList(std::vector<T>& a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

}  // namespace

Box3d GetBox(const GonsA& model) {
  Box3d box;
  bool any = false;
  for (const Gons& part : model) {
    if (part.vertices.empty()) continue;  // an empty part would join as (0, 0, 0)
    Box3d b = GetBox(static_cast<const GonsGeo&>(part));
    if (!any) {
      box = b;
      any = true;
      continue;
    }
    box = Box3d(box.min.Min(b.min), Box3d(box.max, b.max).max);
  }
  return box;
}

bool Pack(Gons& part, PointSearch search) {
  if (search == PointSearch::Linear)
    PackWith<LinearPoints>(part);
  else
    PackWith<PointIndex>(part);
  return true;
}

GonsA PackAll(const GonsA& model, PointSearch search) {
  GonsA out = model;
  for (Gons& part : out) Pack(part, search);
  return out;
}

GonsA RotateGonsA(const GonsA& model, const Vec3d& angles) {
  GonsA out = model;
  if (angles.x == 0 && angles.y == 0 && angles.z == 0) return out;
  for (Gons& part : out) {
    part.vertices = RotatePoints(part.vertices, angles);
    part.normals = RotatePoints(part.normals, angles);
  }
  return out;
}

bool ScaleGons(Gons& part, const Vec3d& f) {
  if (f == Vec3d(1, 1, 1)) return true;
  for (Vec3d& p : part.vertices) p *= f;
  int negative = (f.x < 0) + (f.y < 0) + (f.z < 0);
  if (negative % 2 == 1)
    for (Face& face : part.faces) std::reverse(face.begin(), face.end());
  // Normals take the inverse transpose, written as the cofactors so that a
  // zero factor leaves the flattened axis; the sign keeps them facing out of
  // the faces as reversed above. Uniform positive factors keep their direction.
  if (negative != 0 || f.x != f.y || f.y != f.z) {
    double sign = negative % 2 == 1 ? -1 : 1;
    Vec3d cofactors(f.y * f.z * sign, f.x * f.z * sign, f.x * f.y * sign);
    for (Vec3d& n : part.normals) {
      n *= cofactors;
      n.Normalize();
    }
  }
  return true;
}

GonsA ScaleGonsA(const GonsA& model, const Vec3d& factors) {
  GonsA out = model;
  if (factors == Vec3d(1, 1, 1)) return out;
  for (Gons& part : out) ScaleGons(part, factors);
  return out;
}

bool AppendGons(Gons& a, const Gons& b) {
  if (&a == &b) {
    Gons copy = b;
    return AppendGons(a, copy);
  }
  if (a.VertexCount() == 0) {
    a.vertices = b.vertices;
    a.normals = b.normals;
    a.texCoords = b.texCoords;
    a.faces = b.faces;
    a.lines = b.lines;
    return true;
  }
  int32_t va = a.VertexCount(), na = a.NormalCount(), ta = static_cast<int32_t>(a.texCoords.size());
  AppendList(a.vertices, b.vertices);
  AppendList(a.normals, b.normals);
  AppendList(a.texCoords, b.texCoords);
  size_t firstFace = a.faces.size(), firstLine = a.lines.size();
  AppendList(a.faces, b.faces);
  AppendList(a.lines, b.lines);
  for (size_t f = firstFace; f < a.faces.size(); ++f)
    for (CornerIdx& c : a.faces[f]) {
      c.vertex = Raise(c.vertex, va);
      c.normal = Raise(c.normal, na);
      c.texCoord = Raise(c.texCoord, ta);
    }
  for (size_t l = firstLine; l < a.lines.size(); ++l)
    for (int32_t& i : a.lines[l]) i = Raise(i, va);
  return true;
}

GonsA MakeUniqueNames(const GonsA& model) {
  GonsA out = model;
  bool anyNamed = false;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].name.empty())
      out[i].name = PartNumber(i, "Gons_");
    else
      anyNamed = true;
  }
  if (!anyNamed) return out;

  for (Gons& part : out) {
    Text safe = ToSafeName(part.name);
    if (safe != part.name) part.name = safe;
  }

  // Each name meets the last 10000 final names in order; every equal one
  // met appends the part's number and the comparison goes on past it.
  // positions[name] lists where that name stands among the final names.
  constexpr size_t kWindow = 10000;
  std::unordered_map<Text, std::vector<size_t>> positions;
  {
    ModelMeter meter("unique name ...", static_cast<int>(out.size()));
    for (size_t i = 0; i < out.size(); ++i) {
      meter.Step();
      Text name = out[i].name;
      size_t next = i > kWindow ? i - kWindow : 0;
      for (;;) {
        auto it = positions.find(name);
        if (it == positions.end()) break;
        auto p = std::lower_bound(it->second.begin(), it->second.end(), next);
        if (p == it->second.end()) break;
        next = *p + 1;
        name += PartNumber(i, "_");
      }
      if (name != out[i].name) out[i].name = name;
      positions[name].push_back(i);
    }
  }

  // Suffixes can meet names further on (x_003, x, x gives x_003 twice), and
  // the window can miss an older equal name: repeat the rule until distinct.
  std::unordered_set<Text> seen;
  for (size_t i = 0; i < out.size(); ++i) {
    while (seen.count(out[i].name)) out[i].name += PartNumber(i, "_");
    seen.insert(out[i].name);
  }
  return out;
}
