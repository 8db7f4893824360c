/*
 * Counts the nodes a scene reader leaves out, builds the one "left out (...)" line from those
 * counts, and decides whether that line is said at once or held until the conversion knows whether
 * it draws anything. Kinds of the geometry table are counted in a fixed array indexed by their
 * place in the table, with the read kinds kept as a bit mask. Other names go to a map with a
 * bounded number of entries. Held lines live in one function-local static that HeldLeftOutScope
 * opens and closes, HoldOrTell fills, and HeldLeftOut and TellHeldLeftOut read. TransformChanges
 * compares a transform's leading numbers against its form's identity.
 */
#include "meshpage/io/left_out_nodes.h"

#include <algorithm>
#include <utility>

#include "lib/files/paths.h"
#include "lib/text/strings.h"
#include "meshpage/io/no_model_notes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"

// KindIndex searches with lower_bound, so a table out of order would silently miss kinds; these
// checks make that a compile error instead.
static_assert(std::is_sorted(std::begin(kVrml1Geometry), std::end(kVrml1Geometry)));
static_assert(std::is_sorted(std::begin(kX3dGeometry), std::end(kX3dGeometry)));
static_assert(std::is_sorted(std::begin(kTransformNodes), std::end(kTransformNodes)));
static_assert(std::is_sorted(std::begin(kCoordinateNodes), std::end(kCoordinateNodes)));
static_assert(std::is_sorted(std::begin(kMaterialNodes), std::end(kMaterialNodes)));
static_assert(std::is_sorted(std::begin(kTextureNodes), std::end(kTextureNodes)));
static_assert(std::is_sorted(std::begin(kTextureCoordinateNodes), std::end(kTextureCoordinateNodes)));
static_assert(std::is_sorted(std::begin(kNodesByUse), std::end(kNodesByUse)));
static_assert(std::is_sorted(std::begin(kHumanoidLists), std::end(kHumanoidLists)));
// The X3D table must fit the counts_ array and the 64-bit readMask_, so no kind of it is cut off
// by the constructor.
static_assert(std::size(kX3dGeometry) <= LeftOutNodes::kMaxKinds);

// lower_bound gives the insertion point, hence the equality test: "Cube" in kX3dGeometry lands on
// "Cylinder", which differs, so the table's size comes back.
size_t KindIndex(std::span<const std::string_view> sorted, std::string_view kind) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), kind);
  return at != sorted.end() && *at == kind ? static_cast<size_t>(at - sorted.begin()) : sorted.size();
}

// The plural is used unless n is 1 or there is none: {0, "line", "lines"} gives "0 lines", {105,
// "Box"} gives "105 Box".
Text SayCount(const LeftOutCount& count) {
  const std::string_view words = count.n == 1 || count.many.empty() ? count.one : count.many;
  return ToRadixDigits(count.n, 10) + " " + Text(words);
}

// Zero counts are skipped, so the fixed entries CountList always appends vanish when nothing was
// counted for them.
Text SayCounts(std::span<const LeftOutCount> counts) {
  Text out;
  for (const LeftOutCount& c : counts) {
    if (c.n == 0) continue;
    out += (out.empty() ? "" : ", ") + SayCount(c);
  }
  return out;
}

// An empty result is what TellLeftOut and TellLeftOutOf take as nothing to say.
Text LeftOutLine(std::string_view why, std::span<const LeftOutCount> counts) {
  const Text said = SayCounts(counts);
  return said.empty() ? said : "left out (" + Text(why) + "): " + said;
}

namespace {

// The defaulted == compares all four fields, so the same line from another model path or with
// another unpacked flag is held as a separate entry.
struct HeldLine {
  Text line;
  Text removed;  // what a refusal gives of it
  Text modelPath;
  bool unpacked;  // from a file unpacked from an archive
  bool operator==(const HeldLine&) const = default;
};

// A single static instance is shared by every caller; `open` is true only between an outermost
// scope's construction and destruction.
struct Held {
  bool open = false;
  Text chosen;
  std::vector<HeldLine> lines;
};

Held& CurrentHeld() {
  static Held held;
  return held;
}

// Held while a scope lives, else said at once.
void HoldOrTell(HeldLine entry) {
  // Outside a scope the line goes straight to TellOnce; inside, an exact duplicate is dropped and
  // the first arrival's order is kept.
  Held& held = CurrentHeld();
  if (!held.open) {
    TellOnce(entry.line, entry.modelPath);
    return;
  }
  if (std::find(held.lines.begin(), held.lines.end(), entry) == held.lines.end())
    held.lines.push_back(std::move(entry));
}

}  // namespace

// Depth 0 is the file the user chose; deeper files are ones unpacked from it, which is why Depth()
// > 0 becomes the unpacked flag.
void TellLeftOut(const Text& line, const Text& removed, const ReadContext& context, bool modelRead) {
  if (line.empty()) return;
  // The conversion's line says why the file gave nothing.
  if (!modelRead && context.Depth() == 0) {
    // The chosen file gave no model, so only `removed` reaches the refusal; an empty `removed`
    // still returns here without saying anything.
    NoteWhyNoModel(removed);
    return;
  }
  // A file unpacked from an archive is said even when it gives nothing:
  // the archive may give a model from another file.
  HoldOrTell({line, removed, context.Path(), context.Depth() > 0});
}

// A line is marked unpacked only when the scope was given a chosen path and modelPath differs from
// it; with no chosen path nothing is marked.
void TellLeftOutOf(const Text& line, const Text& modelPath) {
  if (line.empty()) return;
  const Text& chosen = CurrentHeld().chosen;
  HoldOrTell({line, line, modelPath, !chosen.empty() && modelPath != chosen});
}

// Only the scope made while none is open resets the shared state; an inner scope keeps the outer
// one's chosen path and lines.
HeldLeftOutScope::HeldLeftOutScope(const Text& chosen) : outermost_(!CurrentHeld().open) {
  if (outermost_) CurrentHeld() = Held{true, chosen, {}};
}

HeldLeftOutScope::~HeldLeftOutScope() {
  // Lines still held when the outermost scope ends are dropped, so TellHeldLeftOut must run first
  // if they are to be said.
  if (outermost_) CurrentHeld() = Held();
}

// Deduplication runs on the final text, since two held lines that differ in full line or path can
// give the same refusal text.
TextList HeldLeftOut() {
  TextList out;
  for (const HeldLine& h : CurrentHeld().lines) {
    if (h.removed.empty()) continue;
    const Text said = h.unpacked ? GetFileName(h.modelPath) + ": " + h.removed : h.removed;
    if (std::find(out.begin(), out.end(), said) == out.end()) out.push_back(said);
  }
  return out;
}

void TellHeldLeftOut() {
  // exchange empties the list before telling, so a second call says nothing again; the scope stays
  // open.
  for (const HeldLine& h : std::exchange(CurrentHeld().lines, {})) TellOnce(h.line, h.modelPath);
}

namespace {

// The first numbers of a value, up to the array's size: tokens read while
// they are numbers. How many were read.
template <size_t N>
size_t LeadingNumbers(std::string_view value, double (&out)[N]) {
  // A token counts as a number when it starts with an optional sign, an optional dot, then a
  // digit: "-.5" is read, while "x" or "e5" stops the scan, so "1 2 x 3" reads 2.
  size_t count = 0;
  std::string_view token;
  while (count < N && NextToken(value, kCommaSet, token)) {
    size_t at = token[0] == '+' || token[0] == '-' ? 1 : 0;
    if (at < token.size() && token[at] == '.') ++at;
    if (at >= token.size() || token[at] < '0' || token[at] > '9') break;
    out[count++] = ReadDouble(token);
  }
  return count;
}

template <size_t N>
bool AllZero(const std::array<uint64_t, N>& counts) {
  return std::all_of(counts.begin(), counts.end(), [](uint64_t n) { return n == 0; });
}

// Adds n to the count of the kind's place in the sorted table; a kind
// outside the table counts nothing.
template <size_t N>
void AddAt(std::span<const std::string_view, N> table, std::array<uint64_t, N>& counts, std::string_view kind,
           uint64_t n) {
  // AddCounts saturates at UINT64_MAX rather than wrapping.
  if (const size_t at = KindIndex(table, kind); at < N) counts[at] = AddCounts(counts[at], n);
}

}  // namespace

// n starts as the form's identity and size is how many numbers the form takes; read numbers
// overwrite the front, so kScale with value "2" becomes {2, 1, 1} and changes.
bool TransformChanges(TransformValue form, std::string_view value) {
  // Each form's identity: numbers missing from the value keep these.
  double n[16] = {};
  size_t size = 3;
  switch (form) {
    case TransformValue::kTranslation:
      break;
    case TransformValue::kScale:
      n[0] = n[1] = n[2] = 1;
      break;
    case TransformValue::kRotation:
      size = 4;
      n[2] = 1;
      break;
    case TransformValue::kMatrix4x4:
      size = 16;
      n[0] = n[5] = n[10] = n[15] = 1;
      break;
    case TransformValue::kMatrix4x3:
      size = 12;
      n[0] = n[4] = n[8] = 1;
      break;
    case TransformValue::kMatrix3x3:
      size = 9;
      n[0] = n[4] = n[8] = 1;
      break;
    case TransformValue::kLookAt:
      size = 9;
      n[5] = -1;
      n[7] = 1;
      break;
    case TransformValue::kSkew:
      size = 7;
      break;
  }
  double read[16];
  // Numbers past the form's size are ignored; read holds up to 16, enough for the largest form.
  const size_t count = std::min(LeadingNumbers(value, read), size);
  std::copy(read, read + count, n);
  switch (form) {
    case TransformValue::kScale:
      return n[0] != 1 || n[1] != 1 || n[2] != 1;
    case TransformValue::kRotation:
      // Rotation defaults to axis (0, 0, 1) and angle 0: "0 1 0 1.57" turns, while "0 0 0 1" has a
      // zero axis and does not.
      return n[3] != 0 && (n[0] != 0 || n[1] != 0 || n[2] != 0);
    case TransformValue::kMatrix4x4:
    case TransformValue::kMatrix4x3:
    case TransformValue::kMatrix3x3: {
      // Each row has `columns` entries, and the diagonal is where row equals column; for
      // kMatrix4x3, entries 0, 4 and 8 must be 1, and the fourth row (9 to 11) must be 0.
      const size_t columns = form == TransformValue::kMatrix4x4 ? 4 : 3;
      for (size_t k = 0; k < size; ++k)
        if (n[k] != (k / columns == k % columns ? 1 : 0)) return true;
      return false;
    }
    case TransformValue::kLookAt:
      // Eye at 0, looking down -z, the up vector's x 0 and y above 0.
      return n[0] != 0 || n[1] != 0 || n[2] != 0 || n[3] != 0 || n[4] != 0 || !(n[5] < 0) || n[6] != 0 ||
             !(n[7] > 0);
    case TransformValue::kSkew:
      return n[0] != 0;
    case TransformValue::kTranslation:
      break;
  }
  // Translation, and any case that breaks out of the switch, changes when one of the first three
  // numbers is not 0.
  return n[0] != 0 || n[1] != 0 || n[2] != 0;
}

// The table is cut to kMaxKinds so every index fits counts_ and the mask; read kinds that are not
// in the table set no bit.
LeftOutNodes::LeftOutNodes(GeometryKinds kinds, GeometryKinds read)
    : kinds_(kinds.first(std::min(kinds.size(), kMaxKinds))), read_(read) {
  for (const std::string_view r : read)
    if (const int kind = KindOf(r); kind >= 0) readMask_ |= uint64_t{1} << kind;
}

int LeftOutNodes::KindOf(std::string_view word) const {
  const size_t at = KindIndex(kinds_, word);
  return at < kinds_.size() ? static_cast<int>(at) : -1;
}

bool LeftOutNodes::IsRead(int kind) const { return kind >= 0 && ((readMask_ >> kind) & 1) != 0; }

void LeftOutNodes::Add(int kind) {
  // A kind of -1, or one past the table, counts nothing.
  if (kind >= 0 && static_cast<size_t>(kind) < kinds_.size()) ++counts_[static_cast<size_t>(kind)];
}

bool LeftOutNodes::AddIfLeftOut(std::string_view word) {
  const int kind = KindOf(word);
  // Unknown words and read kinds return false and count nothing.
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
  // others_ keeps at most kMaxKinds distinct names; a known name keeps counting, while each node
  // of a new name beyond that adds to laterOthers_.
  if (const auto at = others_.find(kind); at != others_.end()) ++at->second;
  else if (others_.size() < kMaxKinds) others_.emplace(kind, 1);
  else ++laterOthers_;
}

void LeftOutNodes::AddInline(std::string_view kind) {
  AddOther(kind);
  // inline_ changes only the reason text; the node itself is counted by AddOther.
  inline_ = true;
}

void LeftOutNodes::AddFaceSetsAfterFirst(uint64_t faceSets) {
  faceSetsAfterFirst_ = AddCounts(faceSetsAfterFirst_, faceSets);
}

void LeftOutNodes::AddShapesByUse(uint64_t shapes) { shapesByUse_ = AddCounts(shapesByUse_, shapes); }

void LeftOutNodes::AddCoordinatesByUse(std::string_view kind) {
  // A kind outside kCoordinateNodes, including an empty view, counts nothing.
  if (IsKindOf(kCoordinateNodes, kind)) AddAt(std::span(kNodesByUse), nodesByUse_, kind, 1);
}

void LeftOutNodes::AddMaterialByUse(std::string_view kind) {
  if (IsKindOf(kMaterialNodes, kind)) AddAt(std::span(kNodesByUse), nodesByUse_, kind, 1);
}

void LeftOutNodes::AddTextureByUse(std::string_view kind) {
  if (IsKindOf(kTextureNodes, kind) || IsKindOf(kTextureCoordinateNodes, kind))
    AddAt(std::span(kNodesByUse), nodesByUse_, kind, 1);
}

void LeftOutNodes::AddTransform(std::string_view kind, uint64_t n) {
  AddAt(std::span(kTransformNodes), transforms_, kind, n);
}

void LeftOutNodes::AddShape(const ShapeSeen& shape) {
  // Only the first reason that applies is counted per shape: an unread Box that also comes by USE
  // counts as one Box.
  if (shape.kind >= 0 && !IsRead(shape.kind)) Add(shape.kind);
  else if (!shape.other.empty()) AddOther(shape.other);
  else if (shape.byUse) AddShapesByUse(1);
  else if (!shape.coordinatesByUse.empty()) AddCoordinatesByUse(shape.coordinatesByUse);
  else if (shape.kind >= 0 && !shape.coordinate && shape.coordinateDouble) AddOther("CoordinateDouble");
  // The by-USE extras count only for drawn shapes; empty views fail IsKindOf, and an empty colour
  // is skipped by its test.
  if (!shape.drawn) return;
  AddMaterialByUse(shape.materialByUse);
  AddTextureByUse(shape.textureByUse);
  AddTextureByUse(shape.texCoordinatesByUse);
  if (!shape.colors.empty()) AddOther(shape.colors);
}

bool LeftOutNodes::Empty() const {
  // inline_ is not tested because it is only set together with an AddOther count.
  return shapesByUse_ == 0 && faceSetsAfterFirst_ == 0 && others_.empty() && laterOthers_ == 0 && AllZero(counts_) &&
         AllZero(transforms_) && AllZero(nodesByUse_);
}

std::vector<LeftOutCount> LeftOutNodes::CountList() const {
  std::vector<LeftOutCount> list;
  // The table's kinds, the transforms and the others, in alphabetical order.
  for (size_t k = 0; k < kinds_.size(); ++k)
    if (counts_[k] > 0) list.push_back({counts_[k], kinds_[k]});
  for (size_t k = 0; k < transforms_.size(); ++k)
    if (transforms_[k] > 0) list.push_back({transforms_[k], kTransformNodes[k]});
  for (const auto& [kind, n] : others_) list.push_back({n, kind});
  // The stable sort is by byte order of `one`, so the three groups are merged alphabetically.
  std::stable_sort(list.begin(), list.end(),
                   [](const LeftOutCount& a, const LeftOutCount& b) { return a.one < b.one; });
  // The entries from here on stay in fixed order and may be zero; SayCounts drops the zero ones.
  list.push_back({laterOthers_, "node of another kind", "nodes of other kinds"});
  list.push_back({faceSetsAfterFirst_, "IndexedFaceSet after a shape's first"});
  static constexpr std::string_view kByUse[] = {"Appearance by USE",
                                                "Coordinate by USE",
                                                "Coordinate3 by USE",
                                                "CoordinateDouble by USE",
                                                "ImageTexture by USE",
                                                "Material by USE",
                                                "MovieTexture by USE",
                                                "MultiTexture by USE",
                                                "MultiTextureCoordinate by USE",
                                                "PixelTexture by USE",
                                                "Texture2 by USE",
                                                "TextureCoordinate by USE",
                                                "TextureCoordinate2 by USE",
                                                "TextureCoordinateGenerator by USE"};
  // Each label must be its kNodesByUse entry plus " by USE" at the same index, so growing one
  // table without the other fails to compile.
  static_assert(std::size(kByUse) == std::size(kNodesByUse) && [] {
    for (size_t k = 0; k < std::size(kByUse); ++k)
      if (!kByUse[k].starts_with(kNodesByUse[k]) || kByUse[k].substr(kNodesByUse[k].size()) != " by USE")
        return false;
    return true;
  }());
  for (size_t k = 0; k < nodesByUse_.size(); ++k) list.push_back({nodesByUse_[k], kByUse[k]});
  list.push_back({shapesByUse_, "shape by USE", "shapes by USE"});
  return list;
}

Text LeftOutNodes::Counts() const { return SayCounts(CountList()); }

Text LeftOutNodes::Line() const {
  // Read kinds are joined with " and ": {"IndexedFaceSet", "IndexedLineSet"} gives "only
  // IndexedFaceSet and IndexedLineSet shapes are read".
  const TextList read(read_.begin(), read_.end());
  const Text why = "only " + Join(read, " and ") + " shapes are read, " +
                   (inline_ ? "USE and Inline are not followed" : "USE is not followed") +
                   (AllZero(transforms_) ? "" : ", transforms are not applied");
  return LeftOutLine(why, CountList());
}

Text LeftOutNodes::RemovedLine() const {
  // What changes no shape goes: the transforms not applied, and the nodes a
  // shape drawn is drawn without (a colour or texture by USE, texture
  // coordinates by USE, a colour node); coordinates by USE leave their set
  // nothing, and stay.
  LeftOutNodes removed = *this;
  // Clearing the transforms on the copy also drops ", transforms are not applied" from its reason,
  // because Line tests transforms_.
  removed.transforms_ = {};
  for (size_t k = 0; k < nodesByUse_.size(); ++k)
    if (!IsKindOf(kCoordinateNodes, kNodesByUse[k])) removed.nodesByUse_[k] = 0;
  for (std::string_view colors : kColorNodes) {
    const auto it = removed.others_.find(colors);
    if (it != removed.others_.end()) removed.others_.erase(it);
  }
  // When only transforms, colours or textures were counted, this is empty, and HeldLeftOut then
  // leaves the line out of a refusal.
  return removed.Line();
}

void LeftOutNodes::Tell(const ReadContext& context, bool modelRead) const {
  // Both lines are built on every call, even when TellLeftOut then ignores one of them.
  TellLeftOut(Line(), RemovedLine(), context, modelRead);
}
