// The PROTOs an X3D scene (XML encoding) declares, and the lists of its
// humanoids, so that the reader takes what is no scene content for what it
// is.
//
//   const X3dProtos protos(scene, runs, values);
//   if (protos.Hidden(shape)) ...                       // not drawn
//   switch (protos.RoleOf(element)) ...                // a declaration: passed by; not drawn: its DEFs only
//   if (const X3dProto* p = protos.InstanceOf(element))
//     if (p->drawsBody) leftOut.AddOther(p->name);      // "3 Tri"
//
// A "ProtoDeclare" (its "ProtoInterface" and "ProtoBody") and an
// "ExternProtoDeclare" are declarations: what stands in them is never drawn
// or counted, and names no DEF. Outside a "Script", the body of a
// ProtoDeclare draws when it holds a "Shape" (one with children, or by USE),
// an "Inline", or an instance of a PROTO declared before whose body draws;
// its shapes are those Shapes and those of the bodies of the instances in
// it. Its fields are drawn where the body connects them
// (<IS><connect nodeField="children" protoField="kids"/></IS> draws "kids").
//
// Outside the declarations and the shapes, a "ProtoInstance" (not by USE)
// whose name is that of the last ProtoDeclare ended before it is an
// instance of that PROTO: of its children, the "fieldValue"s of the fields
// its body draws are scene content, any other is not drawn. An
// ExternProtoDeclare's instance (its body lies in another file) and one of
// a name not declared are no instance here: their fields are read as a
// group's children. An "HAnimHumanoid"'s children with containerField
// "joints", "segments", "sites" or "viewpoints" (lists of the nodes its
// skeleton holds, mostly by USE) are not drawn either; a Shape there is read
// as ever.
//
// What is not drawn keeps its DEFs (a USE elsewhere names them), but draws
// and counts nothing. One pass over the tree in document order, with a work
// list (trees of any depth); a lookup is a hash lookup.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lib/xml/xml_element.h"
#include "meshpage/readers_xml/xml_parser.h"

// The element names a node by USE ("USE" with a name) and holds none of its own.
bool X3dByUse(const Xml_E& e);

struct X3dProto {
  std::string_view name;
  bool drawsBody = false;
  uint64_t shapes = 0;                             // the Shapes of its body, those of the drawing PROTOs' instances too
  std::vector<std::string_view> drawnFields = {};  // sorted, each once

  // The body connects the field (outside a Script).
  bool Draws(std::string_view field) const;
};

class X3dProtos {
 public:
  enum class Role { kScene, kDeclaration, kNotDrawn };

  // No PROTOs: everything is scene content.
  X3dProtos() = default;
  // The elements below the scene; runs: the markers of the shapes taken by
  // USE as the tree was parsed (XmlTakenRuns); values: the stand-ins of
  // values left in the text.
  explicit X3dProtos(const Xml_E& scene, const XmlTakenRuns* runs = nullptr, const XmlTextValues* values = nullptr);

  bool Empty() const { return marks_.empty(); }
  // A declaration, or the first element of what is not drawn (a field of
  // an instance its body does not draw, a humanoid's list); kScene for any
  // other, those below them too.
  Role RoleOf(const Xml_E& e) const;
  // The PROTO the element is an instance of; null for none.
  const X3dProto* InstanceOf(const Xml_E& e) const;
  // The shape stands in a declaration or in what is not drawn.
  bool Hidden(const Xml_E& shape) const { return !hidden_.empty() && hidden_.count(&shape) > 0; }

 private:
  class Builder;
  struct Mark {
    Role role = Role::kScene;
    size_t proto = SIZE_MAX;  // the PROTO of an instance
  };
  std::vector<X3dProto> protos_;  // in the order declared
  std::unordered_map<const Xml_E*, Mark> marks_;
  std::unordered_set<const Xml_E*> hidden_;
};
