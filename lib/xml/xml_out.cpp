#include "lib/xml/xml_out.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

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

Text Xml_E::GetText() const {
  if (name_.empty()) return value_.empty() ? GetChildText() : value_;
  if (IsComment()) {
    Text out = TX("<!--") + value_ + TX("-->");
    if (!children_.empty()) out += TX("\r\n<!--") + GetChildText() + TX("-->");
    return out;
  }
  Text out = OpeningTag(*this, false);
  const bool hasValue = !value_.empty();
  if (hasValue) out += TX(">") + value_;
  const Text childText = GetChildText();
  if (!childText.empty()) {
    out += hasValue ? TX("\t\t") : TX(">\t\t");
    out += childText;
    out += TX("\t</") + name_ + TX(">");
  } else if (hasValue) {
    out += TX("</") + name_ + TX(">");
  } else {
    out += TX("/>");
  }
  return out;
}

Text Xml_E::GetChildText() const {
  Text out;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (i > 0) out += Char('\t');
    out += children_[i].GetText();
  }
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

void Xml_Out::AppendLines(TextList& lines, const Xml_E& element, int32_t depth) {
  if (element.name_.empty()) return;
  const Text close = TX("</") + element.name_ + TX(">");
  if (element.IsComment()) {
    Text entry = Indent(depth) + TX("<!--") + element.value_ + TX("-->");
    if (!element.children_.empty()) {
      entry += TX("\r\n") + Indent(depth) + TX("<!--");
      TextList childLines;
      for (const Xml_E& child : element.children_) AppendLines(childLines, child, depth + 1);
      if (!childLines.empty()) entry += TX("\r\n") + Join(childLines, Text(TX("\r\n"))) + TX("\r\n");
      entry += Indent(depth + 1) + TX("-->");
    }
    lines.push_back(std::move(entry));
    return;
  }
  Text line = Indent(depth) + OpeningTag(element, true);
  if (element.value_.empty() && element.children_.empty()) {
    lines.push_back(line + TX("/>"));
    return;
  }
  line += TX(">") + element.value_;
  if (element.children_.empty()) {
    lines.push_back(line + close);
    return;
  }
  lines.push_back(std::move(line));
  std::unique_ptr<MessageBase> meter =
      MakeMeter(TX("Xml_Out::CreateElement ..."), static_cast<uint32_t>(element.children_.size()));
  for (const Xml_E& child : element.children_) {
    meter->Step();
    AppendLines(lines, child, depth + 1);
  }
  // The closing tag is indented like the children.
  lines.push_back(Indent(depth + 1) + close);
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
