// The PROTOs a VRML 2 tree (brace_tree.h) declares, so that the walks take
// a declaration for what it is: no scene content.
//
//   const VrmlProtos protos(tree.Root());
//   if (protos.IsDeclaration(label)) ...              // skip it
//   if (const VrmlProto* p = protos.InstanceOf(label)) {
//     if (p->drawsBody) leftOut.AddOther(p->name);  // "3 Tri"
//     ... p->Draws(FieldOf(fieldLabel)) ...          // a field its body places
//   }
//
// "PROTO Tri [ interface ] { body }" gives two blocks: the interface, whose
// label ends in "PROTO Tri", and the body, the next block at its level (a
// label of blanks). "EXTERNPROTO Tri [ interface ] [ urls ]" gives the
// interface and, when the urls are a list, a block of them. All of these
// are declarations; what stands in them is never drawn or counted.
//
// A Script draws nothing of what it holds. Outside one, the body of a
// PROTO declared in the file draws when it holds a Shape, an Inline, or an
// instance of a PROTO declared before whose body draws; its shapes are its
// Shapes and those of the bodies of the instances in it (a USE of an
// instance stands for them). Its fields are drawn where the body names them
// with "IS": a field it does not name so (a Humanoid's "joints", listing by
// USE the joints its "humanoidBody" holds) is no part of the scene. An
// EXTERNPROTO's body lies in another file: its instances are no PROTO's
// here (InstanceOf gives none).
//
// An HAnimHumanoid (of X3D) is taken as an instance of a PROTO whose body
// draws every field but its lists of the nodes its skeleton holds
// ("joints", "segments", "sites", "viewpoints", mostly by USE), unless the
// file declares a PROTO of that name.
//
// An instance is a label whose type word names a PROTO declared before it,
// the last of its name. One pass over the tree, in text order, builds the
// table; a lookup is a binary search.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "meshpage/readers_text/brace_tree.h"

struct VrmlProto {
  std::string_view name;
  const char* declared = nullptr;  // where its body closes, in the tree's text
  bool drawsBody = false;
  uint64_t shapes = 0;  // the Shapes of its body, those of the drawing PROTOs' instances in it too
  std::vector<std::string_view> drawnFields = {};  // sorted, each once
  bool drawsOthers = false;                         // drawnFields lists the fields it does not draw

  // The body names the field with IS (outside a Script).
  bool Draws(std::string_view field) const;
};

class VrmlProtos {
 public:
  // No PROTOs: nothing is a declaration or an instance.
  VrmlProtos() = default;
  explicit VrmlProtos(BlockNode root);

  bool Empty() const { return protos_.empty() && declarations_.empty() && !humanoids_; }
  // The label opens a PROTO's interface or body, or an EXTERNPROTO's
  // interface or url list.
  bool IsDeclaration(BlockNode label) const;
  // The PROTO declared in the file that the label is an instance of (an
  // HAnimHumanoid's own, see above); null for none.
  const VrmlProto* InstanceOf(BlockNode label) const;

 private:
  class Builder;
  std::vector<VrmlProto> protos_;            // by name, then by where they are declared
  std::vector<const char*> declarations_;    // the labels' openers, in text order
  bool humanoids_ = false;                   // an HAnimHumanoid stands in the tree
};

// The field a label in a node's body gives its value to: "joints" of
// " joints " (a list), "humanoidBody" of " humanoidBody DEF hr Joint " (a
// node, its DEF name skipped). Empty when there is none.
std::string_view FieldOf(BlockNode label);
