#include "meshpage/io/declared_counts.h"

#include <algorithm>

#include "lib/text/strings.h"
#include "meshpage/io/referenced_files.h"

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
      said.push_back(ToRadixDigits(k.held, 10) + " of " + ToRadixDigits(k.declared, 10) + " " + Text(k.what));
  Text out;
  for (size_t i = 0; i < said.size(); ++i)
    out += (i == 0 ? "" : i + 1 == said.size() ? " and " : ", ") + said[i];
  return out;
}

void DeclaredCounts::Tell(const Text& path) const {
  if (!Short()) return;
  TellOnce(Shortfall() + " read, " + (inside_ ? "the file holds fewer than it declares" : "the file ends before the rest"),
           path);
}
