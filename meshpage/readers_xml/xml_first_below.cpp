#include "meshpage/readers_xml/xml_first_below.h"

#include <algorithm>

namespace {

// The walk behind both entries; with topIsOwner the top element is the first
// owner, else only the elements named ownerName below it are.
std::vector<OwnerLookup> Walk(const Xml_E& top, const Text* ownerName, const TextList& names, bool topIsOwner) {
  std::vector<OwnerLookup> owners;
  // Positions in owners of the owners whose subtree is being walked.
  std::vector<size_t> open;
  // Per name: open owners from this position on have not met it yet.
  std::vector<size_t> lacking(names.size(), 0);

  struct Level {
    const Xml_E* element;
    size_t next;  // child to visit next
    bool owner;
  };
  std::vector<Level> levels;
  auto enter = [&](const Xml_E& e, bool isOwner) {
    if (isOwner) {
      owners.push_back(OwnerLookup{&e, std::vector<const Xml_E*>(names.size(), nullptr)});
      open.push_back(owners.size() - 1);
    }
    levels.push_back(Level{&e, 0, isOwner});
  };
  enter(top, topIsOwner);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.element->Children().size()) {
      if (level.owner) {
        open.pop_back();
        for (size_t& from : lacking) from = std::min(from, open.size());
      }
      levels.pop_back();
      continue;
    }
    const Xml_E& child = level.element->Children()[level.next++];
    for (size_t j = 0; j < names.size(); ++j) {
      if (child.Name() != names[j]) continue;
      for (size_t k = lacking[j]; k < open.size(); ++k) owners[open[k]].first[j] = &child;
      lacking[j] = open.size();
    }
    enter(child, ownerName && child.Name() == *ownerName);
  }
  return owners;
}

}  // namespace

std::vector<OwnerLookup> OwnersBelow(const Xml_E& top, const Text& ownerName, const TextList& names) {
  return Walk(top, &ownerName, names, false);
}

std::vector<OwnerLookup> OwnersWithin(const Xml_E& top, const Text& ownerName, const TextList& names) {
  return Walk(top, &ownerName, names, top.Name() == ownerName);
}

bool ChildlessOwnerDropper::Take(Xml_E& child, Xml_E&) {
  if (!child.Children().empty() || child.Name() != ownerName_) return false;
  ++dropped_;
  return true;
}

OwnerLookup FirstBelow(const Xml_E& owner, const TextList& names) {
  return Walk(owner, nullptr, names, true).front();
}
