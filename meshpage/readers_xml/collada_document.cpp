#include "meshpage/readers_xml/collada_document.h"

#include <ios>

#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/obj_writer.h"

namespace {

std::FILE* g_errorStream = nullptr;
thread_local const XmlTextValues* g_values = nullptr;

std::string_view Read(std::string_view value) { return g_values ? g_values->Of(value) : std::string_view(value); }

}  // namespace

bool DAE_Element::SetName(const Text& id) {
  id_ = id;
  return true;
}

Text DAE_Image::ToText() const { return Id() + "\t" + file_; }

Text DAE_Effect::ToText() const { return Id() + "\t" + ToRadixStringPad(color_, 16, 8) + "\t" + image_; }

bool DAE_Reference::IsEmpty() const { return Id().empty() && reference_.empty(); }

Text DAE_Reference::ToText() const { return Id() + "\t" + reference_; }

bool DAE_Reference::SetValue(const Text& reference) {
  reference_ = reference;
  return true;
}

Text DAE_Node::ToText() const { return DAE_Reference::ToText() + "\t" + target_; }

bool DAE_Node::IsEmptyInstance() const {
  return Id().empty() && Reference().empty() && symbol_.empty() && target_.empty();
}

void DAE_Node::Bind(const Text& symbol, const Text& target) {
  symbol_ = symbol;
  target_ = target;
  for (DAE_Binding& b : bindings_)
    if (b.symbol == symbol) {
      b.target = target;
      return;
    }
  bindings_.push_back({symbol, target});
}

const DAE_Binding* DAE_Node::FindBinding(const Text& symbol) const {
  for (const DAE_Binding& b : bindings_)
    if (b.symbol == symbol) return &b;
  return nullptr;
}

void DAE_Elsewhere::Add(std::string_view kind, const Text& document) { AddNamed(Text(kind) + " of " + document, 1); }

void DAE_Elsewhere::Add(const DAE_Elsewhere& other) {
  for (const auto& [name, n] : other.counts) AddNamed(name, n);
  later = AddCounts(later, other.later);
  laterTakingAway = AddCounts(laterTakingAway, other.laterTakingAway);
}

bool DAE_Elsewhere::TakesAway(std::string_view name) {
  return !name.starts_with("instance_material of ") && !name.starts_with("instance_effect of ");
}

void DAE_Elsewhere::AddNamed(const Text& name, uint64_t n) {
  if (const auto at = counts.find(name); at != counts.end()) {
    at->second = AddCounts(at->second, n);
  } else if (counts.size() < kMaxNames) {
    counts.emplace(name, n);
  } else {
    later = AddCounts(later, n);
    if (TakesAway(name)) laterTakingAway = AddCounts(laterTakingAway, n);
  }
}

Text DAE_Asset::ToText() const { return DoubleToText(unit, 0, 6, std::ios_base::fixed); }

Text ListToText(const std::vector<GonsMtl>& list) {
  Text out;
  for (const GonsMtl& m : list) out += m.ToString() + "\r\n";
  return out;
}

Text ListToText(const std::vector<Vec4d>& list, const Text& separator, const Text& lineEnd) {
  Text out;
  for (const Vec4d& v : list)
    out +=
        NumToText(v.x) + separator + NumToText(v.y) + separator + NumToText(v.z) + separator + NumToText(v.w) + lineEnd;
  return out;
}

void DAE_WriteErr(const Text& text) {
  std::FILE* out = g_errorStream ? g_errorStream : stderr;
  const std::string utf8 = TextToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fflush(out);
}

std::FILE* DAE_SetErrorStream(std::FILE* stream) {
  std::FILE* previous = g_errorStream;
  g_errorStream = stream;
  return previous;
}

DAE_TextValuesScope::DAE_TextValuesScope(const XmlTextValues* values) : previous_(g_values) { g_values = values; }

DAE_TextValuesScope::~DAE_TextValuesScope() { g_values = previous_; }

std::string_view DAE_Attribute(const Xml_E& element, const char* name) { return Read(element.AttributeView(name)); }

std::string_view DAE_Value(const Xml_E& element) { return Read(element.Value()); }

Text DAE_ElementSummary(const Xml_E& element) {
  if (element.IsEmptyElement()) return Text();
  Text summary = element.Name();
  const std::vector<Xml_Attribute>& attributes = element.Attributes();
  if (!attributes.empty()) {
    summary += "\t" + ToRadixStringSigned(static_cast<int32_t>(attributes.size()), 10) + "\t" + attributes[0].Name() +
               "\t" + Text(Read(attributes[0].Value()));
  }
  return summary;
}

bool DAE_PrintElement(const Xml_E& element) {
  const Text summary = DAE_ElementSummary(element);
  if (summary.empty()) return false;
  DAE_WriteErr(summary + "\n");
  return true;
}
