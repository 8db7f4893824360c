// Small element makers shared by the tree and writer tests.
#pragma once
#include <initializer_list>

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

inline Xml_E Comment(const Text& text) {
  Xml_E e;
  e.SetComment(text);
  return e;
}

}  // namespace xmltest
