/*
 * Sets what a model file declares it holds against what was actually read, kind by kind, and words
 * the shortfall for the user. DeclaredCount is a saturating count: once a parse, sum or product
 * overflows, beyond is set and value is pinned to UINT64_MAX. DeclaredCounts keeps one entry per
 * kind in the order kinds were first added, summing the declared and held counts, and notes
 * whether a shortfall lay inside the file. Tell hands the shortfall sentence to TellLeftOutOf.
 */
#include "meshpage/io/declared_counts.h"

#include <algorithm>
#include <utility>

#include "lib/parse/chars.h"
#include "lib/parse/numbers.h"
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

// A linear lookup; a kind that is not listed comes back as given, so "normals" stays plural even
// for a count of 1.
std::string_view OneOf(std::string_view kind) {
  for (const auto& [many, one] : kOneOfKind)
    if (many == kind) return one;
  return kind;
}

}  // namespace

DeclaredCount& DeclaredCount::operator+=(const DeclaredCount& other) {
  // Once beyond is set it stays set, and the add runs only while neither side is beyond. Example:
  // UINT64_MAX - 1 plus 2 overflows, so beyond is set and value is pinned to UINT64_MAX.
  beyond = beyond || other.beyond || __builtin_add_overflow(value, other.value, &value);
  if (beyond) value = UINT64_MAX;
  return *this;
}

DeclaredCount operator*(const DeclaredCount& a, const DeclaredCount& b) {
  DeclaredCount product;
  // Nothing times anything is nothing, however large the other count.
  if ((a.value == 0 && !a.beyond) || (b.value == 0 && !b.beyond)) return product;
  product.beyond = a.beyond || b.beyond || __builtin_mul_overflow(a.value, b.value, &product.value);
  if (product.beyond) product.value = UINT64_MAX;
  return product;
}

Text DeclaredCount::Said() const {
  // A count past the range is said as "more than" the largest 64-bit value.
  return beyond ? "more than " + ToRadixDigits(UINT64_MAX, 10) : ToRadixDigits(value, 10);
}

DeclaredCount ReadDeclaredCount(std::string_view text) {
  // Leading whitespace is skipped before the number is scanned.
  const IntegerScan scan = ScanInteger(TrimCSpaceLeft(text));
  DeclaredCount count;
  // A negative number gives the default count, the same "nothing" that operator* returns.
  if (scan.negative) return count;
  count.value = scan.overflow ? UINT64_MAX : scan.value;
  count.beyond = scan.overflow;
  return count;
}

void DeclaredCounts::Add(std::string_view what, const DeclaredCount& declared, uint64_t held, Where where) {
  // Kinds match by exact text, and a new kind goes at the end, which fixes the order Shortfall
  // lists them in.
  auto kind = std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.what == what; });
  if (kind == kinds_.end()) kind = kinds_.insert(kinds_.end(), Kind{what, {}, 0});
  kind->declared += declared;
  // The entries past a list's count add nothing.
  kind->held += declared.Exceeds(held) ? held : declared.value;
  // inside_ is set only for a shortfall the caller marked kInside.
  if (declared.Exceeds(held) && where == Where::kInside) inside_ = true;
}

void DeclaredCounts::Add(const DeclaredCounts& other) {
  for (const Kind& k : other.kinds_) Add(k.what, k.declared, k.held);
  // inside_ is carried over with OR; the merged Add calls do not pass a Where of their own.
  inside_ = inside_ || other.inside_;
}

bool DeclaredCounts::Short() const {
  return std::any_of(kinds_.begin(), kinds_.end(), [](const Kind& k) { return k.declared.Exceeds(k.held); });
}

Text DeclaredCounts::Shortfall() const {
  TextList said;
  // Entries read like "0 of 1 triangle", with the singular word used only when exactly 1 was
  // declared.
  for (const Kind& k : kinds_)
    if (k.declared.Exceeds(k.held))
      said.push_back(ToRadixDigits(k.held, 10) + " of " + k.declared.Said() + " " +
                     Text(k.declared == DeclaredCount(1) ? OneOf(k.what) : k.what));
  Text out;
  for (size_t i = 0; i < said.size(); ++i)
    out += (i == 0 ? "" : i + 1 == said.size() ? " and " : ", ") + said[i];
  return out;
}

void DeclaredCounts::Tell(const Text& path) const {
  // Nothing is told when no kind falls short.
  if (!Short()) return;
  // Held for the conversion's line while it lives: it may be why nothing is drawn.
  TellLeftOutOf(
      Shortfall() + " read, " + (inside_ ? "the file holds fewer than it declares" : "the file ends before the rest"),
      path);
}
