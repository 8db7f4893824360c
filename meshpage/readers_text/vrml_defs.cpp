#include "meshpage/readers_text/vrml_defs.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

#include "meshpage/io/left_out_nodes.h"
#include "meshpage/readers_text/vrml_protos.h"

namespace {

// The name of "DEF Chair Transform", the end of a label's head: the block
// is DEF'd so. Empty without such an end.
std::string_view BlockDefName(std::string_view head) {
  std::optional<std::string_view> rest = AfterLastWord(head, "DEF");
  std::string_view name, type, more;
  if (!rest || !NextToken(*rest, kCommaSet, name) || !NextToken(*rest, kCommaSet, type) ||
      NextToken(*rest, kCommaSet, more))
    return {};
  return name;
}

// A VRML 2 Shape names its geometry: "geometry" followed by a node, a DEF
// or a USE (not NULL), in the text of its body or before one of its fields.
bool NamesGeometry(BlockNode shape) {
  auto names = [](std::string_view head) {
    std::optional<std::string_view> rest = AfterLastWord(head, "geometry");
    std::string_view value;
    return rest && NextToken(*rest, kCommaSet, value) && value != "NULL";
  };
  for (BlockNode body : shape.Children()) {
    if (names(body.GetName())) return true;
    for (BlockNode field : body.Children())
      if (names(field.GetName())) return true;
  }
  return false;
}

}  // namespace

// Walks the tree in the order of its text, block by block: a node's shapes
// are known when its block closes, and a USE meets the last node of its name
// closed before it.
class VrmlDefs::Builder {
 public:
  Builder(std::vector<Def>& defs, bool vrml2, const VrmlProtos* protos)
      : defs_(defs), vrml2_(vrml2), protos_(protos && !protos->Empty() ? protos : nullptr) {}

  // The shapes the USEs of a head stand for; in the body of an instance,
  // those in the fields its PROTO draws.
  uint64_t UsedIn(std::string_view head, const VrmlProto* instance) const {
    uint64_t shapes = 0;
    EachUse(head, [&](size_t use, std::string_view name) {
      if (instance && !instance->Draws(WordBefore(head, use))) return;
      if (const auto at = last_.find(name); at != last_.end()) shapes = AddCounts(shapes, defs_[at->second].shapes);
    });
    return shapes;
  }

  // The shapes of the label's block; the USEs in its own head stand before
  // it, for the node around it to count.
  uint64_t Block(BlockNode label, bool inShape) {
    if (protos_ && protos_->IsDeclaration(label)) return 0;
    const VrmlProto* const instance = protos_ && !inShape ? protos_->InstanceOf(label) : nullptr;
    const std::string_view type = label.TypeWord();
    const bool isShape = vrml2_ ? type == "Shape" : std::binary_search(std::begin(kVrml1Geometry),
                                                                       std::end(kVrml1Geometry), type);
    uint64_t shapes = 0;
    if (isShape && !inShape && (!vrml2_ || NamesGeometry(label))) shapes = 1;
    // An instance stands for the shapes of its PROTO's body too.
    if (instance) shapes = instance->shapes;
    // Nothing in a VRML 2 shape holds a shape: a USE there names its
    // geometry or coordinates.
    const bool inside = inShape || (vrml2_ && isShape);
    std::string_view closing;
    for (BlockNode body : label.Children()) {
      for (BlockNode child : body.Children()) {
        if (!inside) shapes = AddCounts(shapes, UsedIn(child.GetName(), instance));
        // A field of the instance that its PROTO does not draw keeps its DEFs, not its shapes.
        const uint64_t below = Block(child, inside);
        if (!instance || instance->Draws(FieldOf(child))) shapes = AddCounts(shapes, below);
      }
      closing = body.GetName();
      if (!inside) shapes = AddCounts(shapes, UsedIn(closing, instance));
    }
    if (const std::string_view name = BlockDefName(label.GetName()); !name.empty()) {
      last_[name] = defs_.size();
      defs_.push_back(Def{name, closing.data() + closing.size(), shapes, type});
    }
    return shapes;
  }

 private:
  std::vector<Def>& defs_;
  bool vrml2_;
  const VrmlProtos* protos_;  // null without PROTOs
  std::unordered_map<std::string_view, size_t> last_;  // the last DEF of each name so far
};

VrmlDefs::VrmlDefs(BlockNode root, bool vrml2, const VrmlProtos* protos) {
  Builder builder(defs_, vrml2, protos);
  for (BlockNode label : root.Children()) builder.Block(label, false);
  std::sort(defs_.begin(), defs_.end(), [](const Def& a, const Def& b) {
    return a.name != b.name ? a.name < b.name : std::less<>()(a.closed, b.closed);
  });
}

const VrmlDefs::Def* VrmlDefs::Named(std::string_view name) const {
  // The first DEF past those of the name closed before it, and the one before.
  const auto after = std::upper_bound(defs_.begin(), defs_.end(), name, [](std::string_view n, const Def& d) {
    return n != d.name ? n < d.name : std::less<>()(n.data(), d.closed);
  });
  if (after == defs_.begin() || std::prev(after)->name != name) return nullptr;
  return &*std::prev(after);
}

uint64_t VrmlDefs::ShapesOf(std::string_view name) const {
  const Def* def = Named(name);
  return def ? def->shapes : 0;
}

std::string_view VrmlDefs::TypeOf(std::string_view name) const {
  const Def* def = Named(name);
  return def ? def->type : std::string_view();
}

uint64_t VrmlDefs::ShapesUsedIn(std::string_view head, const VrmlProto* instance) const {
  uint64_t shapes = 0;
  if (defs_.empty()) return shapes;
  EachUse(head, [&](size_t at, std::string_view name) {
    if (!instance || instance->Draws(WordBefore(head, at))) shapes = AddCounts(shapes, ShapesOf(name));
  });
  return shapes;
}
