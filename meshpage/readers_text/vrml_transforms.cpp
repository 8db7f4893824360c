/*
 * Counts, as left out, each transform node whose fields change what it places while a drawn shape
 * lies within its reach. One pass over the block tree matches each label's type word against the
 * VRML 1 or VRML 2 kind table and reads that kind's fields from the label's block. It then
 * binary-searches the sorted read positions between the end of the label's head and the end of the
 * reach. In VRML 2 the reach is the transform's own block; in VRML 1 it runs to the end of the
 * nearest enclosing separator, or of the file.
 */
#include "meshpage/readers_text/vrml_transforms.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "meshpage/readers_text/vrml_defs.h"

namespace {

// Pairs a field's name as the file writes it with the form TransformChanges reads its value in.
struct Field {
  std::string_view name;
  TransformValue form;
};

struct TransformKind {
  std::string_view type;
  std::span<const Field> fields;
};

constexpr Field kTransform2[] = {{"translation", TransformValue::kTranslation},
                                 {"rotation", TransformValue::kRotation},
                                 {"scale", TransformValue::kScale}};
// VRML 1 names the Transform's scale field scaleFactor, where VRML 2 names it scale.
constexpr Field kTransform1[] = {{"translation", TransformValue::kTranslation},
                                 {"rotation", TransformValue::kRotation},
                                 {"scaleFactor", TransformValue::kScale}};
constexpr Field kTranslation1[] = {{"translation", TransformValue::kTranslation}};
constexpr Field kRotation1[] = {{"rotation", TransformValue::kRotation}};
constexpr Field kScale1[] = {{"scaleFactor", TransformValue::kScale}};
constexpr Field kMatrix1[] = {{"matrix", TransformValue::kMatrix4x4}};

constexpr TransformKind kVrml2Kinds[] = {{"Transform", kTransform2}};
constexpr TransformKind kVrml1Kinds[] = {{"MatrixTransform", kMatrix1},
                                         {"Rotation", kRotation1},
                                         {"Scale", kScale1},
                                         {"Transform", kTransform1},
                                         {"Translation", kTranslation1}};

// The field's value in the node's own text: after its name in the first
// head at the block's level that holds it as a word.
std::optional<std::string_view> FieldValue(BlockNode body, std::string_view field) {
  // Child heads are tried before the body's own text, so a field written before a nested block is
  // found first.
  for (BlockNode child : body.Children())
    if (auto value = AfterLastWord(child.GetName(), field)) return value;
  return AfterLastWord(body.GetName(), field);
}

bool Changes(BlockNode body, std::span<const Field> fields) {
  for (const Field& f : fields)
    if (const auto value = FieldValue(body, f.name); value && TransformChanges(f.form, *value)) return true;
  return false;
}

// Where a body ends: its closing bracket (where the reading stopped for a
// block left open).
const char* EndOf(BlockNode body) {
  const std::string_view head = body.GetName();
  return head.data() + head.size();
}

bool IsSeparator1(std::string_view type) {
  return type == "Separator" || type == "TransformSeparator" || type == "WWWAnchor";
}

class Counter {
 public:
  Counter(bool vrml2, std::span<const char* const> read, LeftOutNodes& leftOut)
      : kinds_(vrml2 ? std::span<const TransformKind>(kVrml2Kinds) : std::span<const TransformKind>(kVrml1Kinds)),
        vrml2_(vrml2), read_(read), leftOut_(leftOut) {}

  // The labels below a body (or the root); scopeEnd ends what a VRML 1
  // transform places (null: the end of the file).
  void Below(BlockNode body, const char* scopeEnd) {
    for (BlockNode label : body.Children()) {
      const std::string_view type = label.TypeWord();
      const BlockNode inner = label.GetChild(0);
      if (const TransformKind* kind = KindOf(type); kind && Changes(inner, kind->fields)) {
        const std::string_view head = label.GetName();
        // The search starts just after the label's head, so shapes read earlier in the text never
        // count for this transform.
        const char* opener = head.data() + head.size();
        if (ShapeReadIn(opener, vrml2_ ? EndOf(inner) : scopeEnd)) leftOut_.AddTransform(kind->type);
      }
      // A VRML 1 separator ends the reach of transforms inside it at its own end; any other node
      // passes on the reach it was given.
      Below(inner, !vrml2_ && IsSeparator1(type) ? EndOf(inner) : scopeEnd);
    }
  }

 private:
  const TransformKind* KindOf(std::string_view type) const {
    for (const TransformKind& kind : kinds_)
      if (kind.type == type) return &kind;
    return nullptr;
  }

  // A shape read stands after from and before to (null: anywhere after).
  bool ShapeReadIn(const char* from, const char* to) const {
    // read_ must be sorted by std::less<>, which totally orders pointers. Example: read {p10,
    // p50}, from p20, to p40 gives p50, which is not before p40, so no shape is in reach.
    const auto next = std::upper_bound(read_.begin(), read_.end(), from, std::less<>());
    return next != read_.end() && (!to || std::less<>()(*next, to));
  }

  std::span<const TransformKind> kinds_;
  bool vrml2_;
  std::span<const char* const> read_;
  LeftOutNodes& leftOut_;
};

}  // namespace

void CountVrmlTransforms(BlockNode root, bool vrml2, std::span<const char* const> read, LeftOutNodes& leftOut) {
  // With no shape read, no transform can reach one.
  if (read.empty()) return;
  // A null scope end lets a top-level VRML 1 transform reach to the end of the file.
  Counter(vrml2, read, leftOut).Below(root, nullptr);
}
