#include "meshpage/readers_text/vrml_protos.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/readers_text/vrml_words.h"

namespace {

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return kCommaSet.Has(c); });
}

// Where a label's head ends: at its opening bracket.
const char* OpenerOf(BlockNode label) {
  const std::string_view head = label.GetName();
  return head.data() + head.size();
}

// "PROTO" or "EXTERNPROTO" before a label's type word: the label opens the
// interface of the PROTO of that name.
std::string_view DeclarationKeyword(BlockNode label) {
  const std::string_view head = label.GetName();
  const std::string_view type = WordBefore(head, head.size());
  const std::string_view keyword = WordBefore(head, static_cast<size_t>(type.data() - head.data()));
  return keyword == "PROTO" || keyword == "EXTERNPROTO" ? keyword : std::string_view();
}

// The lists of an HAnimHumanoid name nodes that its skeleton holds.
const VrmlProto& HAnimHumanoid() {
  static const VrmlProto humanoid{.name = "HAnimHumanoid",
                                  .drawnFields = {std::begin(kHumanoidLists), std::end(kHumanoidLists)},
                                  .drawsOthers = true};
  return humanoid;
}

}  // namespace

bool VrmlProto::Draws(std::string_view field) const {
  return std::binary_search(drawnFields.begin(), drawnFields.end(), field) != drawsOthers;
}

std::string_view FieldOf(BlockNode label) {
  const std::string_view head = label.GetName();
  auto before = [&](std::string_view word) { return WordBefore(head, static_cast<size_t>(word.data() - head.data())); };
  const std::string_view last = WordBefore(head, head.size());
  if (label.Opener() == '[') return last;
  // A node: [field] [DEF name] Type.
  const std::string_view word = before(last);
  const std::string_view def = before(word);
  return def == "DEF" ? before(def) : word;
}

// Reads the tree in text order: a PROTO is known once its body has been
// read, for the instances after it.
class VrmlProtos::Builder {
 public:
  explicit Builder(VrmlProtos& protos) : protos_(protos) {}

  // The labels below a body; in: the PROTO whose body they stand in, which
  // learns what it draws (null outside every body); script: inside a Script.
  void Below(BlockNode body, VrmlProto* in, bool script) {
    // After a PROTO's interface comes its body, after an EXTERNPROTO's its urls.
    std::string_view keyword, name;
    for (BlockNode label : body.Children()) {
      const std::string_view head = label.GetName();
      if (!keyword.empty() && IsBlank(head)) {
        protos_.declarations_.push_back(OpenerOf(label));
        if (keyword == "PROTO") Declare(name, label.GetChild(0));
        keyword = {};
        continue;
      }
      keyword = DeclarationKeyword(label);
      if (!keyword.empty()) {
        protos_.declarations_.push_back(OpenerOf(label));
        name = WordBefore(head, head.size());
        continue;
      }
      const std::string_view type = label.TypeWord();
      protos_.humanoids_ = protos_.humanoids_ || type == "HAnimHumanoid";
      // A Script draws nothing of what it holds.
      if (in && !script) {
        NoteFields(head, *in);
        if (type == "Shape") in->shapes = AddCounts(in->shapes, 1);
        if (type == "Shape" || type == "Inline") {
          in->drawsBody = true;
        } else if (const auto at = last_.find(type); at != last_.end()) {
          in->drawsBody = in->drawsBody || built_[at->second].drawsBody;
          in->shapes = AddCounts(in->shapes, built_[at->second].shapes);
        }
      }
      Below(label.GetChild(0), in, script || type == "Script");
    }
    if (in && !script) NoteFields(body.GetName(), *in);
  }

  void Finish() {
    protos_.protos_ = std::move(built_);
    std::sort(protos_.protos_.begin(), protos_.protos_.end(), [](const VrmlProto& a, const VrmlProto& b) {
      return a.name != b.name ? a.name < b.name : std::less<>()(a.declared, b.declared);
    });
    // Declarations nest in bodies: the body's label is noted after those inside it.
    std::sort(protos_.declarations_.begin(), protos_.declarations_.end(), std::less<>());
  }

 private:
  static void NoteFields(std::string_view text, VrmlProto& proto) {
    EachWord(text, "IS", [&](size_t, std::string_view field) {
      if (!field.empty()) proto.drawnFields.push_back(field);
    });
  }

  void Declare(std::string_view name, BlockNode body) {
    VrmlProto proto{.name = name};
    Below(body, &proto, false);
    const std::string_view end = body.GetName();
    proto.declared = end.data() + end.size();
    std::sort(proto.drawnFields.begin(), proto.drawnFields.end());
    proto.drawnFields.erase(std::unique(proto.drawnFields.begin(), proto.drawnFields.end()), proto.drawnFields.end());
    last_[name] = built_.size();
    built_.push_back(std::move(proto));
  }

  VrmlProtos& protos_;
  std::vector<VrmlProto> built_;                         // in the order declared
  std::unordered_map<std::string_view, size_t> last_;  // the last PROTO of each name so far
};

VrmlProtos::VrmlProtos(BlockNode root) {
  Builder builder(*this);
  builder.Below(root, nullptr, false);
  builder.Finish();
}

bool VrmlProtos::IsDeclaration(BlockNode label) const {
  if (declarations_.empty() || !label.IsLabel()) return false;
  return std::binary_search(declarations_.begin(), declarations_.end(), OpenerOf(label), std::less<>());
}

const VrmlProto* VrmlProtos::InstanceOf(BlockNode label) const {
  if ((protos_.empty() && !humanoids_) || !label.IsLabel() || IsDeclaration(label)) return nullptr;
  const std::string_view name = label.TypeWord();
  const char* const opener = OpenerOf(label);
  // The first PROTO past those of the name declared before the label, and the one before.
  const auto after = std::upper_bound(protos_.begin(), protos_.end(), name, [&](std::string_view n, const VrmlProto& p) {
    return n != p.name ? n < p.name : std::less<>()(opener, p.declared);
  });
  if (after != protos_.begin() && std::prev(after)->name == name) return &*std::prev(after);
  return humanoids_ && name == HAnimHumanoid().name ? &HAnimHumanoid() : nullptr;
}
