#include "meshpage/io/declared_counts.h"

#include <algorithm>
#include <utility>

#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"

namespace {

// The kinds the readers count, with the word for one of them: "0 of 1
// triangle". A kind not listed is said as given whatever its count.
constexpr std::pair<std::string_view, std::string_view> kOneOfKind[] = {
    {"bytes", "byte"},
    {"control points", "control point"},
    {"corners", "corner"},
    {"faces", "face"},
    {"faces of material groups", "face of material groups"},
    {"materials", "material"},
    {"objects", "object"},
    {"surfaces", "surface"},
    {"texture coordinates", "texture coordinate"},
    {"triangles", "triangle"},
    {"vertices", "vertex"},
};

std::string_view OneOf(std::string_view kind) {
  for (const auto& [many, one] : kOneOfKind)
    if (many == kind) return one;
  return kind;
}

}  // namespace

void DeclaredCounts::Add(std::string_view what, uint64_t declared, uint64_t held, Where where) {
  auto kind = std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.what == what; });
  if (kind == kinds_.end()) kind = kinds_.insert(kinds_.end(), Kind{what});
  kind->declared += declared;
  kind->held += std::min(held, declared);
  if (held < declared && where == Where::kInside) inside_ = true;
}

void DeclaredCounts::Add(const DeclaredCounts& other) {
  for (const Kind& k : other.kinds_) Add(k.what, k.declared, k.held);
  inside_ = inside_ || other.inside_;
}

bool DeclaredCounts::Short() const {
  return std::any_of(kinds_.begin(), kinds_.end(), [](const Kind& k) { return k.held < k.declared; });
}

Text DeclaredCounts::Shortfall() const {
  TextList said;
  for (const Kind& k : kinds_)
    if (k.held < k.declared)
      said.push_back(ToRadixDigits(k.held, 10) + " of " + SayCount({k.declared, OneOf(k.what), k.what}));
  Text out;
  for (size_t i = 0; i < said.size(); ++i)
    out += (i == 0 ? "" : i + 1 == said.size() ? " and " : ", ") + said[i];
  return out;
}

void DeclaredCounts::Tell(const Text& path) const {
  if (!Short()) return;
  // Held for the conversion's line while it lives: it may be why nothing is drawn.
  TellLeftOutOf(
      Shortfall() + " read, " + (inside_ ? "the file holds fewer than it declares" : "the file ends before the rest"),
      path);
}
