#include "lib/xml/xml_out.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "lib/messages/message_base.h"

#include "lib/text/strings.h"
#if !TW_NARROW
#include "lib/files/file_io.h"
#include "lib/folders/folders.h"
#endif

namespace {

// name="value" and the tab after it. With chooseQuote a value holding a
// double quote goes in single quotes; one holding both kinds stays in double
// quotes with its double quotes as "&quot;", so the markup keeps its shape.
void AppendAttribute(Text& out, const Xml_Attribute& attribute, bool chooseQuote) {
  const Text value = attribute.GetValue();
  out += attribute.GetName();
  const bool hasDouble = value.find(Char('"')) != Text::npos;
  if (chooseQuote && hasDouble && value.find(Char('\'')) == Text::npos) {
    out += TX("='");
    out += value;
    out += TX("'\t");
    return;
  }
  out += TX("=\"");
  if (chooseQuote && hasDouble) {
    for (Char c : value) {
      if (c == Char('"')) {
        out += TX("&quot;");
      } else {
        out += c;
      }
    }
  } else {
    out += value;
  }
  out += TX("\"\t");
}

// "<" + name + tab + the attributes.
Text OpeningTag(const Xml_E& element, bool chooseQuote) {
  Text out = TX("<");
  out += element.GetName();
  out += Char('\t');
  const int32_t count = element.GetAttributeCount();
  for (int32_t i = 0; i < count; ++i) AppendAttribute(out, element.GetAttributeAt(i), chooseQuote);
  return out;
}

}  // namespace

// ---- One-line text ----

namespace {

// True when an element writes no text: an unnamed one without value whose
// children write none (there are none, or one such). Walks down a chain of
// such elements only, so every element is passed at most once per writer.
bool WritesNothing(const Xml_E* element) {
  for (;;) {
    if (!element->Name().empty() || !element->Value().empty()) return false;
    const std::vector<Xml_E>& children = element->Children();
    if (children.size() != 1) return children.empty();
    element = &children[0];
  }
}

bool ChildrenWriteNothing(const Xml_E& element) {
  const std::vector<Xml_E>& children = element.Children();
  return children.empty() || (children.size() == 1 && WritesNothing(&children[0]));
}

// The one-line writer, with a list of what is still to write in place of one
// call per level, so a tree of any depth can be written.
class LineWriter {
 public:
  explicit LineWriter(Text& out) : out_(out) {}

  void Element(const Xml_E& element) { Run({&element, kElement}); }
  void Children(const Xml_E& element) { Run({&element, kChildren}); }

 private:
  enum Kind { kElement, kChildren, kTab, kCloseTag, kCloseComment };
  struct Step {
    const Xml_E* element;
    Kind kind;
  };

  void Run(Step first) {
    todo_.push_back(first);
    while (!todo_.empty()) {
      const Step step = todo_.back();
      todo_.pop_back();
      const Xml_E& e = *step.element;
      switch (step.kind) {
        case kElement: Open(e); break;
        case kChildren: PushChildren(e); break;
        case kTab: out_ += Char('\t'); break;
        case kCloseTag: out_ += TX("\t</") + e.Name() + TX(">"); break;
        case kCloseComment: out_ += TX("-->"); break;
      }
    }
  }

  // Children in order, a tab between neighbours (pushed last to first).
  void PushChildren(const Xml_E& e) {
    const std::vector<Xml_E>& children = e.Children();
    for (size_t i = children.size(); i-- > 0;) {
      todo_.push_back({&children[i], kElement});
      if (i > 0) todo_.push_back({&e, kTab});
    }
  }

  void Open(const Xml_E& e) {
    if (e.Name().empty()) {
      if (!e.Value().empty()) {
        out_ += e.Value();
      } else {
        PushChildren(e);
      }
      return;
    }
    if (e.IsComment()) {
      out_ += TX("<!--") + e.Value() + TX("-->");
      if (!e.Children().empty()) {
        out_ += TX("\r\n<!--");
        todo_.push_back({&e, kCloseComment});
        PushChildren(e);
      }
      return;
    }
    out_ += OpeningTag(e, false);
    const bool hasValue = !e.Value().empty();
    if (hasValue) out_ += TX(">") + e.Value();
    if (!ChildrenWriteNothing(e)) {
      out_ += hasValue ? TX("\t\t") : TX(">\t\t");
      todo_.push_back({&e, kCloseTag});
      PushChildren(e);
    } else if (hasValue) {
      out_ += TX("</") + e.Name() + TX(">");
    } else {
      out_ += TX("/>");
    }
  }

  Text& out_;
  std::vector<Step> todo_;
};

}  // namespace

Text Xml_E::GetText() const {
  Text out;
  LineWriter(out).Element(*this);
  return out;
}

Text Xml_E::GetChildText() const {
  Text out;
  LineWriter(out).Children(*this);
  return out;
}

#if !TW_NARROW

// ---- Style text ----

Text v_Xml_Style::GetText() const {
  Text out;
  for (const Xml_Style& s : styles_) {
    const Text name = s.GetName();
    const Text value = s.GetValue();
    if (name.empty() || value.empty()) continue;
    out += name + TX(" : ") + value + TX(" ;\t");
  }
  return Trim(out);
}

// ---- Indented lines ----

namespace {

Text Indent(int32_t depth) { return Text(static_cast<size_t>(std::clamp(depth, 0, 13)), Char('\t')); }

}  // namespace

TextList Xml_Out::CreateElement(const Xml_E& element, int32_t depth) {
  TextList lines;
  AppendLines(lines, element, depth);
  return lines;
}

namespace {

// An element whose children are being written by Xml_Out::AppendLines.
struct OpenElement {
  OpenElement(const Xml_E& e, int32_t d, TextList& out) : element(&e), depth(d), lines(&out) {}
  const Xml_E* element;
  int32_t depth;
  TextList* lines;      // where the element's own lines go
  size_t next = 0;      // the next child to write
  TextList childLines;  // a comment's children, which become part of its one entry
  std::unique_ptr<MessageBase> meter;
};

}  // namespace

void Xml_Out::AppendLines(TextList& lines, const Xml_E& element, int32_t depth) {
  // A list of open elements in place of one call per level, so a tree of any
  // depth can be written. A deque keeps the lists of open elements in place.
  std::deque<OpenElement> open;
  // Writes what an element writes before its children; true when it has
  // children to write.
  auto start = [&](const Xml_E& e, int32_t d, TextList& out) {
    if (e.name_.empty()) return;
    if (e.IsComment()) {
      if (e.children_.empty()) {
        out.push_back(Indent(d) + TX("<!--") + e.value_ + TX("-->"));
      } else {
        open.emplace_back(e, d, out);
      }
      return;
    }
    Text line = Indent(d) + OpeningTag(e, true);
    if (e.value_.empty() && e.children_.empty()) {
      out.push_back(line + TX("/>"));
      return;
    }
    line += TX(">") + e.value_;
    if (e.children_.empty()) {
      out.push_back(line + TX("</") + e.name_ + TX(">"));
      return;
    }
    out.push_back(std::move(line));
    open.emplace_back(e, d, out);
    open.back().meter = MakeMeter(TX("Xml_Out::CreateElement ..."), static_cast<uint32_t>(e.children_.size()));
  };
  start(element, depth, lines);
  while (!open.empty()) {
    OpenElement& top = open.back();
    const Xml_E& e = *top.element;
    if (top.next < e.children_.size()) {
      if (top.meter) top.meter->Step();
      start(e.children_[top.next++], top.depth + 1, e.IsComment() ? top.childLines : *top.lines);
      continue;
    }
    if (e.IsComment()) {
      Text entry = Indent(top.depth) + TX("<!--") + e.value_ + TX("-->\r\n") + Indent(top.depth) + TX("<!--");
      if (!top.childLines.empty()) entry += TX("\r\n") + Join(top.childLines, Text(TX("\r\n"))) + TX("\r\n");
      entry += Indent(top.depth + 1) + TX("-->");
      top.lines->push_back(std::move(entry));
    } else {
      // The closing tag is indented like the children.
      top.lines->push_back(Indent(top.depth + 1) + TX("</") + e.name_ + TX(">"));
    }
    open.pop_back();
  }
}

// ---- HTML page ----

bool SaveHtmlDocument(const Xml_E& element, const Text& path) {
  TextList lines{TX("<!DOCTYPE html>")};
  TextList body = Xml_Out::CreateElement(element, 0);
  lines.insert(lines.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
  const Text text = JoinLines(lines);
  if (SaveUtf8Bom(path, text, false)) return true;
  // A copy in the work folder, if it can be written; the save has failed either way.
  (void)SaveUtf8Bom(GetWorkFolder() + ReplaceUnsafeChars(path), text, false);
  return false;
}

#endif
