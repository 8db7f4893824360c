// Small element makers shared by the tree and writer tests.
#pragma once
#include <initializer_list>
#include <utility>

#include "lib/xml/xml_element.h"

namespace xmltest {

inline Xml_E Make(const Text& name, const Text& value = Text()) {
  Xml_E e(name);
  e.SetValue(value);
  return e;
}

inline Xml_E WithChildren(Xml_E e, std::initializer_list<Xml_E> children) {
  for (const Xml_E& c : children) e.AddChild(c);
  return e;
}

inline Xml_E WithAttribute(Xml_E e, const Text& name, const Text& value) {
  e.AddAttribute(name, value);
  return e;
}

// A chain of depth elements named name, each the only child of the one above;
// built by moving, so any depth is cheap.
inline Xml_E Chain(const Text& name, int depth) {
  Xml_E chain(name);
  for (int i = 1; i < depth; ++i) {
    Xml_E parent(name);
    parent.AddChild(std::move(chain));
    chain = std::move(parent);
  }
  return chain;
}

inline Xml_E Comment(const Text& text) {
  Xml_E e;
  e.SetComment(text);
  return e;
}

}  // namespace xmltest
