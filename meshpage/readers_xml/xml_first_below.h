// Finding, for elements of a tree, the first element of each of a few names
// in their subtrees, as Xml_E::FindDescendant finds one: depth first in
// document order, the element itself excluded.
//
// Readers that make one part per owner element (an X3D "Shape", an NXR
// "geometry") look up the same few names below every owner. Searching each
// owner's subtree on its own costs the depth times the size when owners nest
// (a crafted file can nest thousands), so OwnersBelow answers every owner in
// one pass: when an element of a wanted name is met, each open owner still
// without one takes it, and those owners are always the innermost ones.
//
//   const TextList names = {"Coordinate", "Normal"};
//   for (const OwnerLookup& s : OwnersBelow(scene, "Shape", names))
//     if (const Xml_E* coordinate = s.first[0]) ...
//
// Nothing recurses: trees of any depth are walked with a work list.
//
// An owner without children finds nothing below it and so makes a part with
// nothing to draw: ChildlessOwnerDropper leaves such owners out of the tree
// as it is parsed, so that a file of a million empty owners costs no tree.
//
//   ChildlessOwnerDropper dropper("Shape");
//   const Xml_E root = ParseXml(ReadTextFile(path), &dropper);
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/readers_xml/xml_parser.h"

struct OwnerLookup {
  const Xml_E* owner = nullptr;
  // Per wanted name, in the order given: the first such element below the
  // owner, or null.
  std::vector<const Xml_E*> first;
};

// Every element named ownerName below top (top excluded), in document order,
// with its lookups.
std::vector<OwnerLookup> OwnersBelow(const Xml_E& top, const Text& ownerName, const TextList& names);
// The same with top itself first when it is named ownerName.
std::vector<OwnerLookup> OwnersWithin(const Xml_E& top, const Text& ownerName, const TextList& names);

// The lookups of one element.
OwnerLookup FirstBelow(const Xml_E& owner, const TextList& names);

// Takes every element named ownerName that has no children, and counts them.
class ChildlessOwnerDropper : public XmlTaker {
 public:
  explicit ChildlessOwnerDropper(Text ownerName) : ownerName_(std::move(ownerName)) {}
  bool Take(Xml_E& child, Xml_E& parent) override;
  size_t Dropped() const { return dropped_; }

 private:
  Text ownerName_;
  size_t dropped_ = 0;
};
