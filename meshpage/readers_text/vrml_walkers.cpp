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
#include "meshpage/readers_text/vrml_protos.h"
#include "meshpage/readers_text/vrml_transforms.h"

namespace {

// Parts are appended to one model as they are found, so that a part moves
// once, however deep it lies.
struct Walk {
  GonsA& out;
  VrmlDropped* dropped;
  bool normalsRedone;
  const VrmlProtos* protos = nullptr;  // VRML 2 with PROTOs only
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
// it; in the body of an instance, those in the fields its PROTO draws), an
// Inline (VRML 1: WWWInline), and in VRML 1 a node of a geometry kind the
// shapes do not read (a Cube of its own).
template <bool kVrml1>
void CountPassed(BlockNode node, const Walk& walk, const VrmlProto* instance = nullptr) {
  if (!walk.dropped) return;
  LeftOutNodes& leftOut = walk.dropped->nodes;
  if (walk.dropped->defs) leftOut.AddShapesByUse(walk.dropped->defs->ShapesUsedIn(node.GetName(), instance));
  if (!node.IsLabel()) return;
  const std::string_view type = node.TypeWord();
  if (type == (kVrml1 ? "WWWInline" : "Inline")) leftOut.AddInline(type);
  else if (kVrml1) leftOut.AddIfLeftOut(type);
}

// A PROTO's declaration is no scene content: the walks pass it by.
bool IsDeclaration(BlockNode node, const Walk& walk) { return walk.protos && walk.protos->IsDeclaration(node); }

// A field of an instance (a label in its body) that its PROTO's body does
// not draw: no part of the scene.
bool NotDrawn(BlockNode node, const VrmlProto* instance) {
  return instance && node.IsLabel() && !instance->Draws(FieldOf(node));
}

// The PROTO declared in the file whose instance the node is; its body is
// not drawn, which is said by the PROTO's name when it would draw.
const VrmlProto* InstanceSeen(BlockNode node, const Walk& walk) {
  const VrmlProto* const proto = walk.protos ? walk.protos->InstanceOf(node) : nullptr;
  if (proto && proto->drawsBody && walk.dropped) walk.dropped->nodes.AddOther(proto->name);
  return proto;
}

// instance: the node stands in the body of an instance of that PROTO (or is
// that body).
void Vrml2Walk(BlockNode node, Walk& walk, const VrmlProto* instance) {
  if (IsDeclaration(node, walk)) return;
  CountPassed<false>(node, walk, instance);
  if (NotDrawn(node, instance)) return;
  if (node.TypeWord() == "Shape") {
    // A Shape holds no further shapes; its inside is not searched again, so
    // nested Shapes cannot make the walk quadratic.
    KeepPart(walk.out, VRML2_Shape(node, walk.dropped, walk.normalsRedone));
    return;
  }
  // The children of a label: its body, an instance's when it is one; of a
  // body: the fields of the same instance, if any.
  const VrmlProto* const below = node.IsLabel() ? InstanceSeen(node, walk) : instance;
  LevelMeter meter("Import WRL ...", node);
  for (BlockNode child : node.Children()) {
    meter.Step();
    Vrml2Walk(child, walk, below);
  }
}

// instance: the node's children stand in the body of an instance of that
// PROTO (or are that body).
void Vrml2Merge(BlockNode node, Walk& walk, const VrmlProto* instance) {
  Gons merged;
  LevelMeter meter("Import WRL ...", node);
  for (BlockNode child : node.Children()) {
    meter.Step();
    if (IsDeclaration(child, walk)) continue;
    CountPassed<false>(child, walk, instance);
    if (NotDrawn(child, instance)) continue;
    if (child.TypeWord() == "Shape") MergeInto(merged, VRML2_Shape(child, walk.dropped, walk.normalsRedone));
    else Vrml2Merge(child, walk, child.IsLabel() ? InstanceSeen(child, walk) : instance);
  }
  if (HasVerticesOrCorners(merged)) walk.out.push_back(std::move(merged));
}

void Vrml2WalkTree(BlockNode node, Walk& walk) { Vrml2Walk(node, walk, nullptr); }
void Vrml2MergeTree(BlockNode node, Walk& walk) { Vrml2Merge(node, walk, nullptr); }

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

// A VRML 2 walk reads the tree's PROTOs first, so that it passes their
// declarations by. With a VrmlDropped, the DEFs of the tree below the node
// are read next, so that the USEs the walk passes count the shapes they
// name; the node's tail (the root's text after its last block) is passed
// too. The transforms around the shapes read are counted last. A VRML 1
// walk always reads the DEFs: its shapes know coordinates by USE by the
// type of the node named.
template <void (*Run)(BlockNode, Walk&), bool kVrml1>
GonsA Collect(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  GonsA out;
  VrmlDropped uncounted;
  if (!dropped && kVrml1) dropped = &uncounted;
  const VrmlProtos protos = kVrml1 ? VrmlProtos() : VrmlProtos(node);
  Walk walk{out, dropped, normalsRedone, protos.Empty() ? nullptr : &protos};
  if (!dropped) {
    Run(node, walk);
    return out;
  }
  const VrmlDefs defs(node, !kVrml1, walk.protos);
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
  return Collect<Vrml2WalkTree, false>(node, dropped, normalsRedone);
}
GonsA VRML2_Merge(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return Collect<Vrml2MergeTree, false>(node, dropped, normalsRedone);
}
GonsA VRML1_Walk(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return Collect<Vrml1Walk, true>(node, dropped, normalsRedone);
}
GonsA VRML1_Merge(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return Collect<Vrml1Merge, true>(node, dropped, normalsRedone);
}
