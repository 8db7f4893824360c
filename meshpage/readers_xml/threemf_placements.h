// What the 3MF reader leaves out of a model part, counted so that the
// conversion says it in its one left-out line (left_out_nodes.h):
//
//   meshpage: left out (build items, components and base materials are not
//   read: each object is drawn once, where its mesh lies): 9 build items,
//   3 components, 2 objects placed more than once, 120 faces coloured by
//   base materials: <path>
//
// The reader draws every object with a mesh once, as defined. What the
// build would do with them is counted where it changes what is drawn:
//   - a build "item" whose "transform" moves, turns or scales its object
//     (TransformChanges: an identity or no transform changes nothing) and
//     whose object is drawn, or holds through its components one that is;
//   - a "component", of an object the build places, whose "transform"
//     changes the object it names, drawn or holding one that is;
//   - an object drawn that the build places more than once, by its items
//     and the components of the objects they place (one count per object).
// Objects are found by "id" (the first of each) among the objects the reader
// read, those of every "resources" element; an item or a component that
// names an object in another part (a "...:path" attribute) names none here.
// Components that make a cycle place nothing along it.
//
// Colours of base material groups ("basematerials") are not read either:
// the triangle reader counts the triangles whose "pid" names one, and the
// objects whose "pid" names one for triangles that have no "pid" of their
// own (ThreeMF_ReadTriangles).
//
// The placements are counted in one pass over the objects and their
// components (a depth-first order without recursion), so a chain or a
// lattice of a million components stays linear; counts saturate.
#pragma once
#include <cstdint>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

struct ThreeMF_LeftOut {
  uint64_t buildItems = 0;
  uint64_t components = 0;
  uint64_t placedAgain = 0;  // objects
  uint64_t baseFaces = 0;
  uint64_t baseObjects = 0;

  // "left out (...): 9 build items, ..."; empty when nothing counted.
  Text Line() const;
};

// The object elements of every "resources" element, in the order the reader
// read them, and whether each gave the model parts.
struct ThreeMF_ReadObjects {
  std::vector<const Xml_E*> objects;
  std::vector<bool> drawn;
};

// Counts the build's placements of the model part whose root is given into
// leftOut (nothing unless the root is "model").
void ThreeMF_CountPlacements(const Xml_E& root, const ThreeMF_ReadObjects& read, ThreeMF_LeftOut& leftOut);
