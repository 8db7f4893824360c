// The nodes a VRML tree (brace_tree.h) names with DEF, their type and how
// many shapes each holds, so that a USE of one, which the reader does not
// follow, counts the shapes it stands for, or is known as coordinates.
//
//   const VrmlDefs defs(tree.Root(), true);    // VRML 2 and classic X3D; false: VRML 1
//   leftOut.AddShapesByUse(defs.ShapesUsedIn(node.GetName()));
//   if (defs.TypeOf(name) == "Coordinate3") ...
//
// A shape is, in VRML 2, a "Shape" that names its geometry ("geometry Box",
// "geometry USE Roof"; nothing in a Shape is another), in VRML 1 a node of
// a geometry kind (kVrml1Geometry). The shapes of a node are those below it
// and its own, and those of the nodes that the USEs below it name (in VRML
// 2 outside the shapes), each as often as it is named: a house that uses its
// chair four times holds four chairs. A USE names the last node of its name
// whose block closed before the USE (a node does not hold itself).
//
// With the tree's PROTOs (vrml_protos.h), a declaration holds no DEF the
// scene can name, and the shapes of an instance of a PROTO declared in the
// file are those of its body and of the fields its body draws: a USE, or a
// shape, in a field it does not draw stands for nothing.
//
// One pass over the tree builds the table (a hash lookup per DEF and USE);
// it keeps one record per DEF. A USE is looked up by its place in the text
// (a binary search). Counts that overflow stay at the largest count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "meshpage/readers_text/brace_tree.h"
#include "meshpage/readers_text/vrml_words.h"

class VrmlProtos;
struct VrmlProto;

class VrmlDefs {
 public:
  // No DEFs: every USE stands for no shape.
  VrmlDefs() = default;
  VrmlDefs(BlockNode root, bool vrml2, const VrmlProtos* protos = nullptr);

  // The shapes of the node a USE names: name is the word after the USE, a
  // view into the tree's text. 0 when no such node closed before it.
  uint64_t ShapesOf(std::string_view name) const;
  // The type word of the node a USE names ("Coordinate3" of "DEF C
  // Coordinate3 { ... }"), a view into the tree's text; empty when no such
  // node closed before it.
  std::string_view TypeOf(std::string_view name) const;
  // The shapes of the nodes every USE in a head (a view into the tree's
  // text) names; in the body of an instance (a head there), those in the
  // fields its PROTO draws.
  uint64_t ShapesUsedIn(std::string_view head, const VrmlProto* instance = nullptr) const;

 private:
  struct Def {
    std::string_view name;
    const char* closed;  // where its block closes, in the tree's text
    uint64_t shapes;
    std::string_view type;
  };
  class Builder;
  // The node a USE of the name names; null when none.
  const Def* Named(std::string_view name) const;
  std::vector<Def> defs_;  // by name, then by where they close
};
