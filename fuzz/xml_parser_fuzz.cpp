// The XML parser on any bytes (taken as code page 932 text, as the readers
// get it): the tree is walked, copied and destroyed, and its depth checked
// against the bound. The tree written again another legal way (blanks
// around every "=", either quote, references in attribute values, every
// text as CDATA) reads to the same tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/parse/chars.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

// A name the parser reads back as it is: none of the characters that end,
// split, quote or decode it, and not the start of a declaration.
bool WritableName(std::string_view name) {
  if (name.empty() || name[0] == '!' || name[0] == '?') return false;
  for (const char c : name)
    if (IsCSpace(c) || c == '/' || c == '<' || c == '>' || c == '=' || c == '"' || c == '\'' || c == '&') return false;
  return true;
}

void AppendCharacterReference(std::string& out, char c) {
  out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
}

// An attribute value between quotes, the characters the parser would read
// another way as references.
void AppendQuoted(std::string& out, std::string_view value, char quote) {
  out += quote;
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  out += quote;
}

// An element's text as CDATA, split before every "]]>"; the blanks at its
// ends (which the parser trims from text) as character references.
void AppendText(std::string& out, std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsCSpace(text[begin])) ++begin;
  while (end > begin && IsCSpace(text[end - 1])) --end;
  for (size_t k = 0; k < begin; ++k) AppendCharacterReference(out, text[k]);
  if (end > begin) {
    std::string_view middle = text.substr(begin, end - begin);
    out += "<![CDATA[";
    for (size_t at = middle.find("]]>"); at != std::string_view::npos; at = middle.find("]]>")) {
      out.append(middle.substr(0, at + 2));
      out += "]]><![CDATA[";
      middle.remove_prefix(at + 2);
    }
    out.append(middle);
    out += "]]>";
  }
  for (size_t k = end; k < text.size(); ++k) AppendCharacterReference(out, text[k]);
}

// The tree written again; false when it holds what cannot be written back
// (a name the parser would read another way, an unnamed element, a comment
// element whose text is not a comment's).
bool Rewrite(const Xml_E& root, std::string& out) {
  static constexpr std::string_view kEquals[] = {" = ", "\t=\n", "\r\n=\r\n", " =", "= ", "="};
  size_t attributes = 0;
  struct Open {
    const Xml_E* e;
    size_t next;
  };
  std::vector<Open> open;
  // The element's start, and all of it when it has no children.
  const auto start = [&](const Xml_E& e) {
    if (e.IsComment()) {
      const std::string& v = e.Value();
      if (v.size() < 2 || v.front() != '\t' || v.back() != '\t' || !e.Attributes().empty() || !e.Children().empty())
        return false;
      const std::string_view text = std::string_view(v).substr(1, v.size() - 2);
      // The comment's end is searched from its "<".
      if (text.find("--") != std::string_view::npos || text.substr(0, 1) == ">" || text.substr(0, 2) == "->")
        return false;
      out += "<!--";
      out.append(text);
      out += "-->";
      return true;
    }
    if (!WritableName(e.Name())) return false;
    out += "<" + e.Name();
    for (const Xml_Attribute& a : e.Attributes()) {
      if (!WritableName(a.Name())) return false;
      out += " " + a.Name();
      out.append(kEquals[attributes % std::size(kEquals)]);
      AppendQuoted(out, a.Value(), attributes % 2 ? '\'' : '"');
      ++attributes;
    }
    if (e.Value().empty() && e.Children().empty()) {
      out += "/>";
      return true;
    }
    out += ">";
    AppendText(out, e.Value());
    open.push_back({&e, 0});
    return true;
  };
  if (!start(root)) return false;
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next < top.e->Children().size()) {
      if (!start(top.e->Children()[top.next++])) return false;
      continue;
    }
    out += "</" + top.e->Name() + ">";
    open.pop_back();
  }
  return true;
}

bool SameTree(const Xml_E& a, const Xml_E& b) {
  std::vector<std::pair<const Xml_E*, const Xml_E*>> work{{&a, &b}};
  while (!work.empty()) {
    const auto [x, y] = work.back();
    work.pop_back();
    if (x->Name() != y->Name() || x->Value() != y->Value() || x->Attributes().size() != y->Attributes().size() ||
        x->Children().size() != y->Children().size())
      return false;
    for (size_t k = 0; k < x->Attributes().size(); ++k)
      if (x->Attributes()[k].Name() != y->Attributes()[k].Name() ||
          x->Attributes()[k].Value() != y->Attributes()[k].Value())
        return false;
    for (size_t k = 0; k < x->Children().size(); ++k) work.emplace_back(&x->Children()[k], &y->Children()[k]);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Xml_E root = ParseXml(text);
  std::vector<std::pair<const Xml_E*, size_t>> work{{&root, 1}};
  while (!work.empty()) {
    const auto [e, depth] = work.back();
    work.pop_back();
    if (depth > kXmlMaxDepth) __builtin_trap();
    for (const Xml_E& c : e->Children()) work.emplace_back(&c, depth + 1);
  }
  const Xml_E copy = root;
  std::string again;
  if (Rewrite(root, again) && !SameTree(ParseXml(again), root)) __builtin_trap();
  size_t i = 0;
  ImportXml(text, i);
  if (i > size) __builtin_trap();
  return 0;
}
