#include "meshpage/readers_xml/threemf_placements.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "meshpage/io/left_out_nodes.h"

namespace {

constexpr size_t kNone = SIZE_MAX;

// An item or a component that names an object of another part (the
// production extension's "p:path", whatever its prefix).
bool NamesAnotherPart(const Xml_E& e) {
  constexpr std::string_view kPath = ":path";
  for (const Xml_Attribute& a : e.Attributes()) {
    const std::string_view name = a.Name();
    if (name.size() > kPath.size() && name.ends_with(kPath) && !a.Value().empty()) return true;
  }
  return false;
}

bool Moves(const Xml_E& e) { return TransformChanges(TransformValue::kMatrix4x3, e.AttributeView("transform")); }

// One placement of an object by another's component.
struct Component {
  size_t to;
  bool moves;
};

class Placements {
 public:
  explicit Placements(const ThreeMF_ReadObjects& read) {
    for (size_t k = 0; k < read.objects.size(); ++k)
      if (byId_.try_emplace(read.objects[k]->AttributeView("id"), objects_.size()).second) {
        objects_.push_back(read.objects[k]);
        drawn_.push_back(read.drawn[k]);
      }
    ReadComponents();
  }

  void Count(const Xml_E& root, ThreeMF_LeftOut& leftOut) {
    Order();
    placed_.assign(objects_.size(), 0);
    for (const Xml_E& build : root.Children()) {
      if (build.Name() != "build") continue;
      for (const Xml_E& item : build.Children()) {
        if (item.Name() != "item") continue;
        const size_t o = ObjectOf(item);
        if (o == kNone) continue;
        placed_[o] = AddCounts(placed_[o], 1);
        if (reaches_[o] && Moves(item)) leftOut.buildItems = AddCounts(leftOut.buildItems, 1);
      }
    }
    // Parents before what they place: the latest finished first.
    for (size_t k = order_.size(); k-- > 0;) {
      const size_t o = order_[k];
      if (placed_[o] == 0) continue;
      for (size_t c = first_[o]; c < first_[o + 1]; ++c) {
        const Component& component = components_[c];
        if (component.to == kNone || !Forward(o, component.to)) continue;
        placed_[component.to] = AddCounts(placed_[component.to], placed_[o]);
        if (reaches_[component.to] && component.moves) leftOut.components = AddCounts(leftOut.components, 1);
      }
    }
    for (size_t o = 0; o < objects_.size(); ++o)
      if (drawn_[o] && placed_[o] > 1) leftOut.placedAgain = AddCounts(leftOut.placedAgain, 1);
  }

 private:
  size_t ObjectOf(const Xml_E& reference) const {
    if (NamesAnotherPart(reference)) return kNone;
    const auto it = byId_.find(reference.AttributeView("objectid"));
    return it == byId_.end() ? kNone : it->second;
  }

  // Each object's components, in one list: object o's from first_[o] on.
  void ReadComponents() {
    first_.assign(objects_.size() + 1, 0);
    for (size_t o = 0; o < objects_.size(); ++o) {
      first_[o] = components_.size();
      for (const Xml_E& list : objects_[o]->Children()) {
        if (list.Name() != "components") continue;
        for (const Xml_E& component : list.Children())
          if (component.Name() == "component") components_.push_back({ObjectOf(component), Moves(component)});
      }
    }
    first_[objects_.size()] = components_.size();
  }

  // A depth-first order of the objects along their components, without
  // recursion: each object finishes after what it places, but for a
  // component that closes a cycle (it names an object not yet finished).
  // Whether each object is drawn or holds one that is, on the way.
  void Order() {
    finished_.assign(objects_.size(), kNone);
    reaches_.assign(objects_.size(), false);
    std::vector<bool> open(objects_.size(), false);
    std::vector<std::pair<size_t, size_t>> stack;  // object, next component
    for (size_t start = 0; start < objects_.size(); ++start) {
      if (finished_[start] != kNone || open[start]) continue;
      stack.push_back({start, first_[start]});
      open[start] = true;
      while (!stack.empty()) {
        auto& [o, next] = stack.back();
        if (next < first_[o + 1]) {
          const size_t to = components_[next++].to;
          if (to != kNone && finished_[to] == kNone && !open[to]) {
            open[to] = true;
            stack.push_back({to, first_[to]});
          }
          continue;
        }
        bool reaches = drawn_[o];
        for (size_t c = first_[o]; c < first_[o + 1] && !reaches; ++c) {
          const size_t to = components_[c].to;
          reaches = to != kNone && Forward(o, to) && reaches_[to];
        }
        reaches_[o] = reaches;
        finished_[o] = order_.size();
        order_.push_back(o);
        open[o] = false;
        stack.pop_back();
      }
    }
  }

  // The component from o to `to` does not close a cycle: `to` finished first.
  bool Forward(size_t o, size_t to) const { return finished_[to] != kNone && finished_[to] < finished_[o]; }

  std::vector<const Xml_E*> objects_;
  std::unordered_map<std::string_view, size_t> byId_;
  std::vector<bool> drawn_;
  std::vector<Component> components_;
  std::vector<size_t> first_;
  std::vector<size_t> finished_;  // place in order_
  std::vector<size_t> order_;
  std::vector<bool> reaches_;
  std::vector<uint64_t> placed_;  // by items, and by components of objects placed
};

}  // namespace

Text ThreeMF_LeftOut::Line() const {
  const LeftOutCount counts[] = {
      {buildItems, "build item", "build items"},
      {components, "component", "components"},
      {placedAgain, "object placed more than once", "objects placed more than once"},
      {baseFaces, "face coloured by a base material", "faces coloured by base materials"},
      {baseObjects, "object coloured by a base material", "objects coloured by base materials"},
  };
  return LeftOutLine("build items, components and base materials are not read: each object is drawn once, "
                     "where its mesh lies",
                     counts);
}

void ThreeMF_CountPlacements(const Xml_E& root, const ThreeMF_ReadObjects& read, ThreeMF_LeftOut& leftOut) {
  if (root.Name() != "model" || std::find(read.drawn.begin(), read.drawn.end(), true) == read.drawn.end()) return;
  Placements(read).Count(root, leftOut);
}
