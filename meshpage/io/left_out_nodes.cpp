#include "meshpage/io/left_out_nodes.h"

#include <algorithm>

#include "lib/text/strings.h"
#include "meshpage/io/no_model_notes.h"
#include "meshpage/io/referenced_files.h"

static_assert(std::is_sorted(std::begin(kVrml1Geometry), std::end(kVrml1Geometry)));
static_assert(std::is_sorted(std::begin(kX3dGeometry), std::end(kX3dGeometry)));
static_assert(std::size(kX3dGeometry) <= LeftOutNodes::kMaxKinds);

LeftOutNodes::LeftOutNodes(GeometryKinds kinds, GeometryKinds read)
    : kinds_(kinds.first(std::min(kinds.size(), kMaxKinds))), read_(read) {
  for (const std::string_view r : read)
    if (const int kind = KindOf(r); kind >= 0) readMask_ |= uint64_t{1} << kind;
}

int LeftOutNodes::KindOf(std::string_view word) const {
  const auto at = std::lower_bound(kinds_.begin(), kinds_.end(), word);
  return at != kinds_.end() && *at == word ? static_cast<int>(at - kinds_.begin()) : -1;
}

bool LeftOutNodes::IsRead(int kind) const { return kind >= 0 && ((readMask_ >> kind) & 1) != 0; }

void LeftOutNodes::Add(int kind) {
  if (kind >= 0 && static_cast<size_t>(kind) < kinds_.size()) ++counts_[static_cast<size_t>(kind)];
}

bool LeftOutNodes::AddIfLeftOut(std::string_view word) {
  const int kind = KindOf(word);
  if (kind < 0 || IsRead(kind)) return false;
  Add(kind);
  return true;
}

void LeftOutNodes::AddOther(std::string_view kind) {
  // A kind of the table is said as one, whoever counts it.
  if (const int k = KindOf(kind); k >= 0) {
    Add(k);
    return;
  }
  if (const auto at = others_.find(kind); at != others_.end()) ++at->second;
  else if (others_.size() < kMaxKinds) others_.emplace(kind, 1);
  else ++laterOthers_;
}

void LeftOutNodes::AddInline(std::string_view kind) {
  AddOther(kind);
  inline_ = true;
}

void LeftOutNodes::AddFaceSetsAfterFirst(uint64_t faceSets) {
  faceSetsAfterFirst_ = AddCounts(faceSetsAfterFirst_, faceSets);
}

void LeftOutNodes::AddShapesByUse(uint64_t shapes) { shapesByUse_ = AddCounts(shapesByUse_, shapes); }

void LeftOutNodes::AddShape(const ShapeSeen& shape) {
  if (shape.kind >= 0 && !IsRead(shape.kind)) Add(shape.kind);
  else if (!shape.other.empty()) AddOther(shape.other);
  else if (shape.byUse) AddShapesByUse(1);
  else if (shape.kind >= 0 && !shape.coordinate && shape.coordinateDouble) AddOther("CoordinateDouble");
}

bool LeftOutNodes::Empty() const {
  return shapesByUse_ == 0 && faceSetsAfterFirst_ == 0 && others_.empty() && laterOthers_ == 0 &&
         std::all_of(counts_.begin(), counts_.end(), [](uint64_t n) { return n == 0; });
}

Text LeftOutNodes::Counts() const {
  Text out;
  auto add = [&](uint64_t n, std::string_view what) {
    if (n > 0) out += (out.empty() ? "" : ", ") + ToRadixDigits(n, 10) + " " + Text(what);
  };
  // The table's kinds and the others, both in alphabetical order, merged.
  auto other = others_.begin();
  for (size_t k = 0; k < kinds_.size(); ++k) {
    if (counts_[k] == 0) continue;
    for (; other != others_.end() && other->first < kinds_[k]; ++other) add(other->second, other->first);
    add(counts_[k], kinds_[k]);
  }
  for (; other != others_.end(); ++other) add(other->second, other->first);
  add(laterOthers_, laterOthers_ == 1 ? "node of another kind" : "nodes of other kinds");
  add(faceSetsAfterFirst_, "IndexedFaceSet after a shape's first");
  add(shapesByUse_, shapesByUse_ == 1 ? "shape by USE" : "shapes by USE");
  return out;
}

Text LeftOutNodes::Line() const {
  if (Empty()) return Text();
  const TextList read(read_.begin(), read_.end());
  return "left out (only " + Join(read, " and ") + " shapes are read, " +
         (inline_ ? "USE and Inline are not followed" : "USE is not followed") + "): " + Counts();
}

void LeftOutNodes::Tell(const ReadContext& context, bool modelRead) const {
  const Text line = Line();
  if (line.empty()) return;
  // The conversion's line says why the file gave nothing; a file unpacked
  // from an archive is said on its own, since the archive may give a model.
  if (!modelRead && context.Depth() == 0) NoteWhyNoModel(line);
  else TellOnce(line + ": " + context.Path());
}
