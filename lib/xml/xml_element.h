// The in-memory XML (and HTML) element tree.
//
// Xml_E is one element: a name, a text value, attributes in the order added
// and child elements in the order added, so one Xml_E is a whole tree. The
// empty name marks an unnamed group (adding it adds its children only) and the
// name "---" marks a comment. Everything is held by value: getters return
// copies (readers use the by-reference accessors), AddChild stores a deep copy,
// and no element knows its parent. Names
// are compared exactly (case-sensitive, whole text).
//
// Copying, destroying, searching and writing (GetText here, Xml_Out in
// xml_out.h) walk the tree with an explicit work list, never one call per
// level, so a tree of any depth (for instance from a hostile file) cannot
// exhaust the stack.
//
//   Xml_E a(TX("a"));
//   a.AddAttribute(TX("href"), TX("x.htm"));
//   a.SetValue(TX("link"));
//   Text line = a.GetText();   // <a<TAB>href="x.htm"<TAB>>link</a>
#pragma once
#include <cstdint>
#include <vector>

#include "lib/text/text.h"

// A name and a value; shared by attributes and style entries.
class Xml_NameValue {
 public:
  Xml_NameValue() = default;
  Xml_NameValue(const Text& name, const Text& value) : name_(name), value_(value) {}
  virtual ~Xml_NameValue() = default;
  Xml_NameValue(const Xml_NameValue&) = default;
  Xml_NameValue& operator=(const Xml_NameValue&) = default;

  virtual bool Set(const Text& name, const Text& value);
  virtual Text GetName() const { return name_; }
  virtual Text GetValue() const { return value_; }
  // The same by reference, for readers walking big trees.
  const Text& Name() const { return name_; }
  const Text& Value() const { return value_; }

 private:
  Text name_;
  Text value_;
};

// One attribute of an element.
class Xml_Attribute : public Xml_NameValue {
 public:
  using Xml_NameValue::Xml_NameValue;
};

// One declaration of a style list.
class Xml_Style : public Xml_NameValue {
 public:
  using Xml_NameValue::Xml_NameValue;
};

// A style list, written as the text of an HTML "style" attribute.
class v_Xml_Style {
 public:
  virtual ~v_Xml_Style() = default;

  virtual bool Add(const Text& name, const Text& value);
  virtual int32_t GetCount() const { return static_cast<int32_t>(styles_.size()); }
  // A copy; empty name and value when the index is out of range.
  virtual Xml_Style GetAt(int32_t index) const;
#if !TW_NARROW
  // "name : value ;" for every entry with both parts, tab-separated, trimmed.
  virtual Text GetText() const;
#endif

 private:
  std::vector<Xml_Style> styles_;
};

class Xml_E {
 public:
  explicit Xml_E(const Text& name = Text());
  Xml_E(const Xml_E& other);
  Xml_E(Xml_E&& other) noexcept = default;
  Xml_E& operator=(const Xml_E& other);
  Xml_E& operator=(Xml_E&& other) noexcept;
  virtual ~Xml_E();

  // Name, value, attributes and children emptied; true.
  virtual bool Clear();
  // True when name and value are empty and there are no attributes or children.
  virtual bool IsEmptyElement() const;
  virtual bool SetName(const Text& name);
  virtual bool SetValue(const Text& value);
  // Makes this a comment: name "---", value tab + text + tab with every "--"
  // broken up by a tab, so the value never holds two hyphens in a row.
  virtual bool SetComment(const Text& text);
  // Appends; attributes of the same name may stand side by side.
  virtual bool AddAttribute(const Text& name, const Text& value);
  virtual Text GetName() const { return name_; }
  virtual Text GetValue() const { return value_; }
  virtual bool IsComment() const;
  virtual int32_t GetAttributeCount() const { return static_cast<int32_t>(attributes_.size()); }
  // The value of the first attribute of that name; empty when there is none.
  virtual Text GetAttributeValue(const Text& name) const;
  // A copy; empty name and value when the index is out of range.
  virtual Xml_Attribute GetAttributeAt(int32_t index) const;
  // A named element is appended as a deep copy; an unnamed one is a group:
  // its children are added in its place (nested groups flattened), its own
  // value and attributes dropped. True.
  virtual bool AddChild(const Xml_E& element);
  // The same, taking the element over instead of copying it.
  bool AddChild(Xml_E&& element);
  virtual int32_t GetChildCount() const { return static_cast<int32_t>(children_.size()); }
  // A copy; an empty unnamed element when the index is out of range.
  virtual Xml_E GetChildElement(int32_t index) const;
  // The first descendant of that name, depth first in document order, this
  // element excluded; an empty unnamed element when there is none.
  virtual Xml_E GetElement(const Text& name) const;
  // This element when its own name matches, else GetElement (name).
  virtual Xml_E FindElement(const Text& name) const;
  // Access by reference, for readers that walk big trees: nothing is copied.
  const Text& Name() const { return name_; }
  const Text& Value() const { return value_; }
  const std::vector<Xml_Attribute>& Attributes() const { return attributes_; }
  const std::vector<Xml_E>& Children() const { return children_; }
  // The value of the first attribute of that name, or null.
  const Text* FindAttributeValue(TextView name) const;
  // The same as a view, empty when there is none (readers that treat a
  // missing attribute as an empty one). It lives as long as the element.
  TextView AttributeView(TextView name) const;
  // GetElement and FindElement by reference (the same search and meters):
  // null when there is none.
  const Xml_E* FindDescendant(const Text& name) const;
  const Xml_E* FindSelfOrDescendant(const Text& name) const;
  // The element and its subtree as one line, tabs as the only separators.
  virtual Text GetText() const;
  // GetText of every child, joined with one tab.
  virtual Text GetChildText() const;

 private:
  friend class Xml_Out;  // writes children by reference

  template <class Element>
  static std::vector<Element*> NamedMembers(Element& element);
  // The first element of that name in pre-order below root (root excluded), or null.
  static const Xml_E* FindBelow(const Xml_E& root, const Text& name);
  // Copies name, value and attributes, not the children.
  Xml_E CopyNode() const;
  void CopySubtree(const Xml_E& from);
  void swap(Xml_E& other) noexcept;

  Text name_;
  Text value_;
  std::vector<Xml_Attribute> attributes_;
  std::vector<Xml_E> children_;
};
