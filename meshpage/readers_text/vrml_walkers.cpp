#include "meshpage/readers_text/vrml_walkers.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "lib/parse/chars.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/progress.h"
#include "meshpage/readers_text/vrml_defs.h"
#include "meshpage/readers_text/vrml_transforms.h"

namespace {

// Parts are appended to one model as they are found, so that a part moves
// once, however deep it lies.
struct Walk {
  GonsA& out;
  VrmlDropped* dropped;
  bool normalsRedone;
};

// A meter for a level with ten children or more; fewer would get no total
// and never show.
class LevelMeter {
 public:
  LevelMeter(const char* caption, BlockNode node) {
    const int count = node.ChildCount();
    if (count >= 10) meter_.emplace(caption, count);
  }
  void Step() {
    if (meter_) meter_->Step();
  }

 private:
  std::optional<ModelMeter> meter_;
};

bool IsVrml1Group(BlockNode node) {
  const std::string_view word = node.TypeWord();
  return word == "Separator" || word == "Group";
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (word == w) return true;
  return false;
}

// The node is one of the words, or (its own text being blank) one of its
// children is.
bool Holds(BlockNode node, std::initializer_list<std::string_view> words) {
  const std::string_view own = TrimCSpace(node.TypeWord());
  if (IsOneOf(own, words)) return true;
  if (!own.empty()) return false;
  for (BlockNode child : node.Children())
    if (IsOneOf(child.TypeWord(), words)) return true;
  return false;
}

// One of the node's children holds one of the words.
bool AnyChildHolds(BlockNode node, std::initializer_list<std::string_view> words) {
  for (BlockNode child : node.Children())
    if (Holds(child, words)) return true;
  return false;
}

void MergeInto(Gons& merged, Gons shape) {
  if (merged.faces.empty()) {
    merged = std::move(shape);
    return;
  }
  if (!merged.vertices.empty()) {
    AppendGons(merged, shape);
    return;
  }
  // AppendGons gives a part without vertices the shape's lists in place of
  // its own: its faces (whose corners name no vertex) go first again, naming
  // nothing else.
  FaceList none = std::move(merged.faces);
  for (Face& face : none) std::fill(face.begin(), face.end(), CornerIdx{kNoVertex, -1, -1});
  AppendGons(merged, shape);
  merged.faces.insert(merged.faces.begin(), std::make_move_iterator(none.begin()), std::make_move_iterator(none.end()));
}

// What the walk passes outside the shapes and leaves out: the shapes the
// USEs in a node's head stand for (those in a shape's own head stand before
// it), an Inline (VRML 1: WWWInline), and in VRML 1 a node of a geometry
// kind the shapes do not read (a Cube of its own).
template <bool kVrml1>
void CountPassed(BlockNode node, const Walk& walk) {
  if (!walk.dropped) return;
  LeftOutNodes& leftOut = walk.dropped->nodes;
  if (walk.dropped->defs) leftOut.AddShapesByUse(walk.dropped->defs->ShapesUsedIn(node.GetName()));
  if (!node.IsLabel()) return;
  const std::string_view type = node.TypeWord();
  if (type == (kVrml1 ? "WWWInline" : "Inline")) leftOut.AddInline(type);
  else if (kVrml1) leftOut.AddIfLeftOut(type);
}

void Vrml2Walk(BlockNode node, Walk& walk) {
  CountPassed<false>(node, walk);
  if (node.TypeWord() == "Shape") {
    // A Shape holds no further shapes; its inside is not searched again, so
    // nested Shapes cannot make the walk quadratic.
    KeepPart(walk.out, VRML2_Shape(node, walk.dropped, walk.normalsRedone));
    return;
  }
  LevelMeter meter("Import WRL ...", node);
  for (BlockNode child : node.Children()) {
    meter.Step();
    Vrml2Walk(child, walk);
  }
}

void Vrml2Merge(BlockNode node, Walk& walk) {
  Gons merged;
  LevelMeter meter("Import WRL ...", node);
  for (BlockNode child : node.Children()) {
    meter.Step();
    CountPassed<false>(child, walk);
    if (child.TypeWord() == "Shape") MergeInto(merged, VRML2_Shape(child, walk.dropped, walk.normalsRedone));
    else Vrml2Merge(child, walk);
  }
  if (HasVerticesOrCorners(merged)) walk.out.push_back(std::move(merged));
}

void Vrml1Walk(BlockNode node, Walk& walk) {
  CountPassed<true>(node, walk);
  if (IsVrml1Group(node) && AnyChildHolds(node, {"Coordinate3", "IndexedFaceSet"})) {
    KeepPart(walk.out, VRML1_Shape(node, walk.dropped, walk.normalsRedone));
    return;
  }
  for (BlockNode child : node.Children()) Vrml1Walk(child, walk);
}

void Vrml1Merge(BlockNode node, Walk& walk) {
  Gons merged;
  LevelMeter meter("Import WRL 1 ...", node);
  for (BlockNode child : node.Children()) {
    meter.Step();
    CountPassed<true>(child, walk);
    if (IsVrml1Group(child) && AnyChildHolds(child, {"Material"})) {
      MergeInto(merged, VRML1_Shape(child, walk.dropped, walk.normalsRedone));
    } else {
      Vrml1Merge(child, walk);
    }
  }
  if (HasVerticesOrCorners(merged)) walk.out.push_back(std::move(merged));
}

// With a VrmlDropped, the DEFs of the tree below the node are read first,
// so that the USEs the walk passes count the shapes they name; the node's
// tail (the root's text after its last block) is passed too. The transforms
// around the shapes read are counted last. A VRML 1 walk always reads the
// DEFs: its shapes know coordinates by USE by the type of the node named.
template <void (*Run)(BlockNode, Walk&), bool kVrml1>
GonsA Collect(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  GonsA out;
  VrmlDropped uncounted;
  if (!dropped && kVrml1) dropped = &uncounted;
  Walk walk{out, dropped, normalsRedone};
  if (!dropped) {
    Run(node, walk);
    return out;
  }
  const VrmlDefs defs(node, !kVrml1);
  const VrmlDefs* const before = std::exchange(dropped->defs, &defs);
  const size_t readBefore = dropped->read.size();
  Run(node, walk);
  dropped->nodes.AddShapesByUse(defs.ShapesUsedIn(node.Tail()));
  dropped->defs = before;
  // The walks read in text order; the search needs it for certain.
  const std::span<const char*> read = std::span<const char*>(dropped->read).subspan(readBefore);
  if (!std::is_sorted(read.begin(), read.end(), std::less<>())) std::sort(read.begin(), read.end(), std::less<>());
  CountVrmlTransforms(node, !kVrml1, read, dropped->nodes);
  return out;
}

}  // namespace

GonsA VRML2_Walk(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return Collect<Vrml2Walk, false>(node, dropped, normalsRedone);
}
GonsA VRML2_Merge(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return Collect<Vrml2Merge, false>(node, dropped, normalsRedone);
}
GonsA VRML1_Walk(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return Collect<Vrml1Walk, true>(node, dropped, normalsRedone);
}
GonsA VRML1_Merge(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return Collect<Vrml1Merge, true>(node, dropped, normalsRedone);
}
