#include "lib/xml/xml_element.h"

#include <memory>
#include <utility>

#include "lib/messages/message_base.h"

namespace {

const Char kCommentName[] = {'-', '-', '-', 0};

}  // namespace

// ---- Xml_NameValue, v_Xml_Style ----

bool Xml_NameValue::Set(const Text& name, const Text& value) {
  name_ = name;
  value_ = value;
  return true;
}

bool v_Xml_Style::Add(const Text& name, const Text& value) {
  styles_.emplace_back(name, value);
  return true;
}

Xml_Style v_Xml_Style::GetAt(int32_t index) const {
  if (index < 0 || index >= GetCount()) return Xml_Style();
  return styles_[static_cast<size_t>(index)];
}

// ---- Xml_E: construction, copy, destruction ----

Xml_E::Xml_E(const Text& name) : name_(name) {}

Xml_E::Xml_E(const Xml_E& other) : name_(other.name_), value_(other.value_), attributes_(other.attributes_) {
  CopySubtree(other);
}

Xml_E& Xml_E::operator=(const Xml_E& other) {
  // Copy first: other may lie inside this tree.
  if (this != &other) {
    Xml_E copy(other);
    swap(copy);
  }
  return *this;
}

Xml_E& Xml_E::operator=(Xml_E&& other) noexcept {
  if (this != &other) {
    // Take other out first: it may lie inside this tree, which the old value
    // (destroyed with tmp) still owns.
    Xml_E tmp(std::move(other));
    swap(tmp);
  }
  return *this;
}

namespace {
// How many destructors of elements with children are running inside each
// other on this thread.
thread_local int destroyNesting = 0;
// Below this nesting the children die with their list, each destroying its
// own subtree: no element is moved. Deeper, the iterative unlinking takes over.
constexpr int kDestroyNestingLimit = 200;
}  // namespace

Xml_E::~Xml_E() {
  if (children_.empty()) return;
  if (destroyNesting < kDestroyNestingLimit) {
    ++destroyNesting;
    children_.clear();
    --destroyNesting;
    return;
  }
  // Unlink the rest of a deep subtree level by level so that each element
  // dies childless and the destruction nests no further.
  std::vector<Xml_E> pending = std::move(children_);
  children_.clear();
  while (!pending.empty()) {
    Xml_E last = std::move(pending.back());
    pending.pop_back();
    for (Xml_E& child : last.children_) pending.push_back(std::move(child));
    last.children_.clear();
  }
}

void Xml_E::swap(Xml_E& other) noexcept {
  name_.swap(other.name_);
  value_.swap(other.value_);
  attributes_.swap(other.attributes_);
  children_.swap(other.children_);
}

Xml_E Xml_E::CopyNode() const {
  Xml_E node(name_);
  node.value_ = value_;
  node.attributes_ = attributes_;
  return node;
}

void Xml_E::CopySubtree(const Xml_E& from) {
  // Each source element's children are copied node by node into its twin;
  // the twins' addresses stay fixed because a child list is filled once, in
  // full, before any of its members is visited.
  std::vector<std::pair<const Xml_E*, Xml_E*>> work{{&from, this}};
  while (!work.empty()) {
    auto [source, target] = work.back();
    work.pop_back();
    target->children_.reserve(source->children_.size());
    for (const Xml_E& child : source->children_) target->children_.push_back(child.CopyNode());
    for (size_t i = source->children_.size(); i-- > 0;) {
      if (!source->children_[i].children_.empty()) work.emplace_back(&source->children_[i], &target->children_[i]);
    }
  }
}

// ---- Xml_E: building ----

bool Xml_E::Clear() {
  *this = Xml_E();
  return true;
}

bool Xml_E::IsEmptyElement() const {
  return name_.empty() && value_.empty() && attributes_.empty() && children_.empty();
}

bool Xml_E::SetName(const Text& name) {
  name_ = name;
  return true;
}

bool Xml_E::SetValue(const Text& value) {
  value_ = value;
  return true;
}

bool Xml_E::SetComment(const Text& text) {
  name_ = kCommentName;
  Text value;
  value.reserve(text.size() + 2);
  value += Char('\t');
  value += text;
  value += Char('\t');
  // The second hyphen of every pair becomes a tab; the scan goes on from the
  // replaced character, so "---" gives hyphen, tab, hyphen.
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i - 1] == Char('-') && value[i] == Char('-')) value[i] = Char('\t');
  }
  return SetValue(value);
}

bool Xml_E::AddAttribute(const Text& name, const Text& value) {
  attributes_.emplace_back(name, value);
  return true;
}

template <class Element>
std::vector<Element*> Xml_E::NamedMembers(Element& element) {
  // What adding the element stands for: itself when named, else the named
  // elements below it in document order, seen through nested groups.
  std::vector<Element*> named;
  std::vector<Element*> stack{&element};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (!e->name_.empty()) {
      named.push_back(e);
      continue;
    }
    for (size_t i = e->children_.size(); i-- > 0;) stack.push_back(&e->children_[i]);
  }
  return named;
}

bool Xml_E::AddChild(const Xml_E& element) {
  // Copy everything first, then append: the element may lie in this tree.
  std::vector<const Xml_E*> named = NamedMembers(element);
  std::vector<Xml_E> copies;
  copies.reserve(named.size());
  for (const Xml_E* e : named) copies.push_back(*e);
  for (Xml_E& c : copies) children_.push_back(std::move(c));
  return true;
}

bool Xml_E::AddChild(Xml_E&& element) {
  Xml_E taken(std::move(element));
  // The common case, a named element, needs no search for what it stands for.
  if (!taken.name_.empty()) {
    children_.push_back(std::move(taken));
    return true;
  }
  for (Xml_E* e : NamedMembers(taken)) children_.push_back(std::move(*e));
  return true;
}

// ---- Xml_E: reading ----

bool Xml_E::IsComment() const { return name_ == kCommentName; }

const Text* Xml_E::FindAttributeValue(TextView name) const {
  for (const Xml_Attribute& a : attributes_) {
    if (a.Name() == name) return &a.Value();
  }
  return nullptr;
}

TextView Xml_E::AttributeView(TextView name) const {
  const Text* value = FindAttributeValue(name);
  return value ? TextView(*value) : TextView();
}

Text Xml_E::GetAttributeValue(const Text& name) const {
  const Text* value = FindAttributeValue(name);
  return value ? *value : Text();
}

Xml_Attribute Xml_E::GetAttributeAt(int32_t index) const {
  if (index < 0 || index >= GetAttributeCount()) return Xml_Attribute();
  return attributes_[static_cast<size_t>(index)];
}

Xml_E Xml_E::GetChildElement(int32_t index) const {
  if (index < 0 || index >= GetChildCount()) return Xml_E();
  return children_[static_cast<size_t>(index)];
}

const Xml_E* Xml_E::FindBelow(const Xml_E& root, const Text& name) {
  // Depth first in document order over references; only the hit is copied by
  // the caller. Every element whose children are searched runs a meter over
  // them, nested like the levels, as a search of one call per level would.
  struct Level {
    const Xml_E* element;
    size_t next;
    std::unique_ptr<MessageBase> meter;
  };
  const Text caption = TX("Xml_E::GetElement ...");
  auto open = [&caption](const Xml_E* e) {
    return Level{e, 0, MakeMeter(caption, static_cast<uint32_t>(e->children_.size()))};
  };
  std::vector<Level> levels;
  levels.push_back(open(&root));
  const Xml_E* hit = nullptr;
  while (!levels.empty() && !hit) {
    Level& level = levels.back();
    if (level.next == level.element->children_.size()) {
      levels.pop_back();
      continue;
    }
    const Xml_E& child = level.element->children_[level.next++];
    level.meter->Step();
    if (child.name_ == name) {
      hit = &child;
    } else {
      levels.push_back(open(&child));
    }
  }
  // Inner meters end first.
  while (!levels.empty()) levels.pop_back();
  return hit;
}

const Xml_E* Xml_E::FindDescendant(const Text& name) const { return FindBelow(*this, name); }

const Xml_E* Xml_E::FindSelfOrDescendant(const Text& name) const {
  return name_ == name ? this : FindBelow(*this, name);
}

Xml_E Xml_E::GetElement(const Text& name) const {
  const Xml_E* hit = FindDescendant(name);
  return hit ? *hit : Xml_E();
}

Xml_E Xml_E::FindElement(const Text& name) const {
  const Xml_E* hit = FindSelfOrDescendant(name);
  return hit ? *hit : Xml_E();
}
