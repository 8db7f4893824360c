#include "meshpage/model/geometry.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "lib/text/strings.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/point_search.h"
#include "meshpage/model/progress.h"

namespace {

// The references to one list in order, as far as Pack's answer depends on
// them: whether each index at or above zero is at most one past the highest
// before it (-1, an absent corner, passes; so does nothing else below zero),
// and the highest.
struct FirstReferences {
  int64_t last = -1;
  bool ok = true;
  void See(int32_t index) {
    if (index == -1 && !polylines) return;
    if (index < 0 || index > last + 1) ok = false;
    else if (index > last) last = index;
  }
  bool polylines = false;  // polyline points read -1 as outside the list
};

// Pack's new value list built from an old one. At(index) is the new index of
// the old value at index (a zero value outside the old list), found in the
// new list or appended to it; Corner(index) is At(index) for a face corner:
// -1 when the index is negative or the old list is empty.
//
// The answers of a linear search of the new list, without a search per
// corner. The new list holds each distinct value once (NaN values excepted:
// they equal nothing), so the new index of an old entry only depends on the
// class of entries equal to it: one hashed pass over the old list gives
// every entry its class (the first equal position), and a class gets its new
// index when first referenced. The value appended is the referenced entry
// itself, as the search appends it (-0.0 and 0.0 are equal but keep their
// own bits).
template <class P>
class ClassPoints {
 public:
  explicit ClassPoints(const std::vector<P>& old) : old_(old), first_(FirstEqual(old)), fresh_(old.size(), -1) {
    size_t classes = 0, own = 0;
    for (size_t i = 0; i < first_.size(); ++i) {
      classes += first_[i] < 0 || static_cast<size_t>(first_[i]) == i;
      own += static_cast<size_t>(first_[i]) == i;
    }
    distinct_ = own == old.size();
    points_.reserve(classes);
  }
  // True when the old list is the new one: its entries distinct (no NaN),
  // each referenced, the first references in list order with nothing outside
  // the list, as a reader that shares its values while it reads leaves them.
  bool Unchanged(const FirstReferences& refs) const {
    if (old_.empty()) return refs.ok && refs.last == -1;
    return distinct_ && refs.ok && refs.last + 1 == static_cast<int64_t>(old_.size());
  }
  int32_t At(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= old_.size()) return Zero();
    const int32_t c = first_[index];
    if (c < 0) return Append(old_[index]);
    if (fresh_[c] < 0) fresh_[c] = Append(old_[index]);
    return fresh_[c];
  }
  int32_t Corner(int32_t index) { return index < 0 || old_.empty() ? -1 : At(index); }
  std::vector<P> Release() { return std::move(points_); }

 private:
  int32_t Append(const P& p) {
    points_.push_back(p);
    return static_cast<int32_t>(points_.size()) - 1;
  }
  // The zero value shares the class of the first old entry equal to it.
  int32_t Zero() {
    if (zeroClass_ == kUnknown) {
      zeroClass_ = kNone;
      for (size_t i = 0; i < old_.size(); ++i)
        if (old_[i] == P()) {
          zeroClass_ = static_cast<int32_t>(i);
          break;
        }
    }
    int32_t& fresh = zeroClass_ >= 0 ? fresh_[zeroClass_] : zeroFresh_;
    if (fresh < 0) fresh = Append(P());
    return fresh;
  }

  static constexpr int32_t kUnknown = -2, kNone = -1;
  const std::vector<P>& old_;
  std::vector<int32_t> first_;  // class of each old entry, -1 for NaN
  std::vector<int32_t> fresh_;  // new index of each class, -1 until referenced
  std::vector<P> points_;
  bool distinct_ = false;
  int32_t zeroClass_ = kUnknown;
  int32_t zeroFresh_ = -1;  // the zero value's new index when no old entry equals it
};

// Corners are renumbered in place, the old value lists kept until the end;
// a list that is packed already is left out.
void PackPart(Gons& part) {
  FirstReferences vertexRefs, normalRefs, texCoordRefs;
  for (const Face& face : part.faces)
    for (const CornerIdx& c : face) {
      vertexRefs.See(c.vertex);
      normalRefs.See(c.normal);
      texCoordRefs.See(c.texCoord);
    }
  vertexRefs.polylines = true;
  for (const Polyline& line : part.lines)
    for (int32_t i : line) vertexRefs.See(i);

  ClassPoints<Vec3d> newVertices(part.vertices), newNormals(part.normals);
  ClassPoints<Vec2d> newTexCoords(part.texCoords);
  const bool vertices = !newVertices.Unchanged(vertexRefs), normals = !newNormals.Unchanged(normalRefs),
             texCoords = !newTexCoords.Unchanged(texCoordRefs);

  ModelMeter meter("Pack ...", part.FaceCount());
  for (Face& face : part.faces) {
    if (vertices || normals || texCoords)
      for (CornerIdx& c : face) {
        if (vertices) c.vertex = newVertices.Corner(c.vertex);
        if (normals) c.normal = newNormals.Corner(c.normal);
        if (texCoords) c.texCoord = newTexCoords.Corner(c.texCoord);
      }
    meter.Step();
  }
  if (vertices)
    for (Polyline& line : part.lines)
      for (int32_t& i : line) i = newVertices.At(i);
  meter.Close();

  if (vertices) part.vertices = newVertices.Release();
  if (normals) part.normals = newNormals.Release();
  if (texCoords) part.texCoords = newTexCoords.Release();
}

// Items per block of the parallel passes below, for long lists (BlockFor:
// shorter ones get smaller blocks).
constexpr size_t kPackBlock = 8192;

// Where each block of faces (block faces long) starts counting corners.
std::vector<uint32_t> CornerBlockStarts(const FaceList& faces, size_t block) {
  const size_t blocks = (faces.size() + block - 1) / block;
  std::vector<uint32_t> start(blocks + 1, 0);
  ParallelFor(faces.size(), block, [&](size_t begin, size_t end) {
    uint32_t corners = 0;
    for (size_t f = begin; f < end; ++f) corners += static_cast<uint32_t>(faces[f].size());
    start[begin / block + 1] = corners;
  });
  for (size_t b = 0; b < blocks; ++b) start[b + 1] += start[b];
  return start;
}

// True when the corners name the normals one after the other, each once, as
// CalcNormal numbers them.
bool NormalsInCornerOrder(const Gons& part) {
  const FaceList& faces = part.faces;
  const size_t block = BlockFor(faces.size(), kPackBlock);
  const std::vector<uint32_t> start = CornerBlockStarts(faces, block);
  if (start.back() != part.normals.size()) return false;
  std::atomic<bool> inOrder{true};
  ParallelFor(faces.size(), block, [&](size_t begin, size_t end) {
    uint32_t serial = start[begin / block];
    for (size_t f = begin; f < end; ++f)
      for (const CornerIdx& c : faces[f])
        if (c.normal != static_cast<int32_t>(serial++)) {
          inOrder = false;
          return;
        }
  });
  return inOrder;
}

}  // namespace

CornerMarks::CornerMarks(size_t corners) : marks_((corners + 63) / 64, 0) {}

size_t CornerMarks::Count() {
  before_.assign(marks_.size() + 1, 0);
  for (size_t w = 0; w < marks_.size(); ++w)
    before_[w + 1] = before_[w] + static_cast<uint32_t>(std::popcount(marks_[w]));
  return before_.back();
}

void PackOrderedNormals(Gons& part, std::vector<Vec3d> entries) {
  PackOrderedNormalsQuietly(part, std::move(entries));
  ShowPackSteps(part);
}

void ShowPackSteps(const Gons& part) {
  ModelMeter meter("Pack ...", part.FaceCount());
  for (size_t f = 0; f < part.faces.size(); ++f) meter.Step();
}

void PackOrderedNormalsQuietly(Gons& part, std::vector<Vec3d> entries) {
  // Equal entries form a class (each NaN entry a class of its own); the
  // entries come in the order of their first corners, so a class's first
  // reference is its first entry, and the new list is the classes' first
  // entries in their order, made in place.
  const size_t n = entries.size();
  std::vector<int32_t> index = FirstEqual(entries);  // each entry's class, then its new index
  const size_t block = BlockFor(n, kPackBlock), blocks = (n + block - 1) / block;
  std::vector<uint32_t> blockFirsts(blocks + 1, 0);
  auto first = [&](size_t j) { return index[j] < 0 || static_cast<size_t>(index[j]) == j; };
  ParallelFor(n, block, [&](size_t begin, size_t end) {
    uint32_t count = 0;
    for (size_t j = begin; j < end; ++j) count += first(j);
    blockFirsts[begin / block + 1] = count;
  });
  for (size_t b = 0; b < blocks; ++b) blockFirsts[b + 1] += blockFirsts[b];
  const size_t kept = blockFirsts[blocks];
  if (kept < n) {
    // A class's first entry takes the number of first entries before it,
    // written as ~number (below zero: told from the class indices left);
    // then the other entries take their class's.
    ParallelFor(n, block, [&](size_t begin, size_t end) {
      auto fresh = static_cast<int32_t>(blockFirsts[begin / block]);
      for (size_t j = begin; j < end; ++j)
        if (first(j)) index[j] = ~fresh++;
    });
    ParallelFor(n, block, [&](size_t begin, size_t end) {
      for (size_t j = begin; j < end; ++j)
        if (index[j] >= 0) index[j] = index[index[j]];
    });
    // In place, in order: the first entries take the numbers one after the
    // other (an entry whose class came before has a number already given).
    size_t next = 0;
    for (size_t j = 0; j < n; ++j)
      if (static_cast<size_t>(~index[j]) == next) entries[next++] = entries[j];
    entries.resize(kept);
    // Far fewer values than entries (shared flat normals): the room not kept.
    if (kept <= n / 2) entries.shrink_to_fit();
    ParallelFor(part.faces.size(), BlockFor(part.faces.size(), kPackBlock), [&](size_t begin, size_t end) {
      for (size_t f = begin; f < end; ++f)
        for (CornerIdx& c : part.faces[f]) c.normal = ~index[c.normal];
    });
  }
  part.normals = std::move(entries);
}

bool PackNormals(Gons& part) {
  if (NormalsInCornerOrder(part)) {
    PackOrderedNormals(part, std::move(part.normals));
    return true;
  }
  ModelMeter meter("Pack ...", part.FaceCount());
  ClassPoints<Vec3d> newNormals(part.normals);
  for (Face& face : part.faces) {
    for (CornerIdx& c : face) c.normal = newNormals.Corner(c.normal);
    meter.Step();
  }
  meter.Close();
  part.normals = newNormals.Release();
  return true;
}

namespace {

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
    box.min = box.min.MinFinite(b.min);
    box.max = box.max.MaxFinite(b.max);
  }
  return box;
}

bool Pack(Gons& part) {
  PackPart(part);
  return true;
}

GonsA PackAll(GonsA model) {
  for (Gons& part : model) Pack(part);
  return model;
}

GonsA PackAllNormals(GonsA model) {
  for (Gons& part : model) PackNormals(part);
  return model;
}

GonsA RotateGonsA(GonsA model, const Vec3d& angles) {
  if (angles.x == 0 && angles.y == 0 && angles.z == 0) return model;
  for (Gons& part : model) {
    RotatePointsInPlace(part.vertices, angles);
    RotatePointsInPlace(part.normals, angles);
  }
  return model;
}

GonsA TurnYUpToZUp(GonsA model) { return RotateGonsA(std::move(model), Vec3d(std::numbers::pi / 2, 0, 0)); }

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

GonsA ScaleGonsA(GonsA model, const Vec3d& factors) {
  if (factors == Vec3d(1, 1, 1)) return model;
  for (Gons& part : model) ScaleGons(part, factors);
  return model;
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
