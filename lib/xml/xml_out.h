// Writers that turn element trees into indented text and HTML pages.
//
// Nothing is escaped: names and values are written as stored (builders store
// ready-made text, entities and markup included). The only adjustment is the
// quote around attribute values: single quotes for a value holding a double
// quote, and for a value holding both kinds double quotes with the double
// quote written as "&quot;".
//
//   SaveHtmlDocument(html, TX("C:/site/index.htm"));
#pragma once
#include <cstdint>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

#if !TW_NARROW
class Xml_Out {
 public:
  // The element and its subtree as lines, one tag per line, indented with
  // one tab per level (at most 13). An unnamed element gives no lines; a
  // comment with children gives one entry of several CR LF-joined lines.
  static TextList CreateElement(const Xml_E& element, int32_t depth);

 private:
  // Appends those lines to lines, so every line is built once in its place.
  static void AppendLines(TextList& lines, const Xml_E& element, int32_t depth);
};

// "<!DOCTYPE html>" and the element's lines, CR LF after every line, written
// as UTF-8 without byte-order mark. When that write fails the same text goes
// into the work folder under a name made from the whole path (a rescue copy
// nobody reports). True when the page was written at the given path.
[[nodiscard]] bool SaveHtmlDocument(const Xml_E& element, const Text& path);
#endif
