#include "meshpage/readers_text/obj_parts.h"

#include <algorithm>

#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"

namespace obj {

namespace {

// A part's share of a global value list (its first `size` values): the
// values its indices use, in order of first reference. Indices are
// renumbered one to one, so everything that only compares indices (normal
// calculation) or reads values through them (Pack) gives what it would give
// on the whole list: a list that is not empty stays not empty. A corner
// index outside the list names nothing and becomes -1 (for a vertex
// kNoVertex: the conversion leaves the face out), as Pack keeps a negative
// one.
//
// A polyline point outside the list reads as a zero value, as Pack reads
// it. For a model whose caller packs it anyway (zeroOutside) such a point
// takes one zero value of the new list instead, so the model's box is the
// same before and after the caller's Pack.
template <class P>
class Compactor {
 public:
  void Begin(const std::vector<P>& global, size_t size, bool zeroOutside) {
    global_ = &global;
    size_ = std::min(size, global.size());
    zeroOutside_ = zeroOutside;
    if (map_.size() < size_) {
      map_.resize(size_);
      stamp_.resize(size_, 0);
    }
    if (++generation_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      generation_ = 1;
    }
    local_.clear();
    zero_ = -1;
  }
  // A face corner's index.
  void Note(int32_t i) {
    if (NamesEntry(i, size_)) NoteInside(static_cast<size_t>(i));
  }
  // A polyline point's index.
  void NotePoint(int32_t i) {
    if (NamesEntry(i, size_))
      NoteInside(static_cast<size_t>(i));
    else if (zeroOutside_)
      NoteZero();
  }
  void Finish() {
    // Unused; keeps the list non-empty, as the normal calculation sees it.
    if (!zeroOutside_ && size_ > 0 && local_.empty()) local_.push_back(P{});
  }
  bool Empty() const { return local_.empty(); }
  int32_t Map(int32_t i) const { return NamesEntry(i, size_) ? map_[static_cast<size_t>(i)] : -1; }
  int32_t MapPoint(int32_t i) const {
    if (NamesEntry(i, size_)) return map_[static_cast<size_t>(i)];
    return zeroOutside_ ? zero_ : -1;
  }
  std::vector<P> Take() { return std::move(local_); }

 private:
  void NoteInside(size_t u) {
    if (stamp_[u] != generation_) {
      stamp_[u] = generation_;
      map_[u] = static_cast<int32_t>(local_.size());
      local_.push_back((*global_)[u]);
    }
  }
  void NoteZero() {
    if (zero_ >= 0) return;
    zero_ = static_cast<int32_t>(local_.size());
    local_.push_back(P{});
  }

  const std::vector<P>* global_ = nullptr;
  size_t size_ = 0;
  bool zeroOutside_ = false;
  std::vector<int32_t> map_;
  std::vector<uint32_t> stamp_;
  uint32_t generation_ = 0;
  std::vector<P> local_;
  int32_t zero_ = -1;
};

}  // namespace

// The part's shares of the three value lists.
struct PartBuilder::Shares {
  Compactor<Vec3d> v;
  Compactor<Vec3d> n;
  Compactor<Vec2d> t;

  void NoteAll(const Pending& pending, bool lean);
};

// Corners first, then polyline points, in the order Pack takes them.
void PartBuilder::Shares::NoteAll(const Pending& pending, bool lean) {
  for (const Pending::Piece& piece : pending.pieces) {
    if (piece.faceEnd == piece.faceBegin) continue;
    const RunList<CornerIdx>& faces = *piece.faces;
    for (size_t k = faces.starts[piece.faceBegin], end = faces.End(piece.faceEnd - 1); k < end; ++k) {
      const CornerIdx& c = faces.items[k];
      v.Note(c.vertex);
      if (!lean) n.Note(c.normal);
      t.Note(c.texCoord);
    }
  }
  for (const Pending::Piece& piece : pending.pieces) {
    if (piece.lineEnd == piece.lineBegin) continue;
    const RunList<int32_t>& lines = *piece.lines;
    for (size_t k = lines.starts[piece.lineBegin], end = lines.End(piece.lineEnd - 1); k < end; ++k)
      v.NotePoint(lines.items[k]);
  }
  v.Finish();
  n.Finish();
  t.Finish();
}

PartBuilder::PartBuilder() : shares_(std::make_unique<Shares>()) {}
PartBuilder::~PartBuilder() = default;

Gons PartBuilder::Build(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
                        const std::vector<Vec2d>& texCoords, const ValueCounts& counts, Pending& pending,
                        const Text& name, bool lean) {
  Compactor<Vec3d>& v = shares_->v;
  Compactor<Vec3d>& n = shares_->n;
  Compactor<Vec2d>& t = shares_->t;
  v.Begin(vertices, counts.vertices, lean);
  n.Begin(normals, lean ? 0 : counts.normals, false);
  t.Begin(texCoords, counts.texCoords, false);
  shares_->NoteAll(pending, lean);
  if (lean && pending.faces > 0 && v.Empty()) {
    lean = false;
    v.Begin(vertices, counts.vertices, false);
    n.Begin(normals, counts.normals, false);
    t.Begin(texCoords, counts.texCoords, false);
    shares_->NoteAll(pending, lean);
  }

  Gons part;
  part.faces.resize(pending.faces);
  part.lines.resize(pending.lines);
  size_t f = 0, l = 0;
  for (const Pending::Piece& piece : pending.pieces) {
    const RunList<CornerIdx>& faces = *piece.faces;
    for (size_t r = piece.faceBegin; r < piece.faceEnd; ++r) {
      Face& face = part.faces[f++];
      const size_t end = faces.End(r);
      face.reserve(end - faces.starts[r]);
      for (size_t k = faces.starts[r]; k < end; ++k) {
        const CornerIdx& c = faces.items[k];
        face.push_back(CornerIdx{v.Map(c.vertex), lean ? -1 : n.Map(c.normal), t.Map(c.texCoord)});
      }
    }
    const RunList<int32_t>& lines = *piece.lines;
    for (size_t r = piece.lineBegin; r < piece.lineEnd; ++r) {
      Polyline& line = part.lines[l++];
      const size_t end = lines.End(r);
      line.reserve(end - lines.starts[r]);
      for (size_t k = lines.starts[r]; k < end; ++k) line.push_back(v.MapPoint(lines.items[k]));
    }
    if (piece.last) {
      piece.faces->GiveBack();
      piece.lines->GiveBack();
    }
  }
  part.vertices = v.Take();
  if (!lean) part.normals = n.Take();
  part.texCoords = t.Take();
  part.SetName(name);
  if (lean) return part;
  if (counts.normals == 0) CalcNormal(part, 30);
  Pack(part);
  return part;
}

}  // namespace obj
