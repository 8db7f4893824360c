#include "meshpage/readers_xml/x3d_protos.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "meshpage/io/left_out_nodes.h"

bool X3dByUse(const Xml_E& e) {
  const Text* name = e.FindAttributeValue("USE");
  return name && !name->empty();
}

bool X3dProto::Draws(std::string_view field) const {
  return std::binary_search(drawnFields.begin(), drawnFields.end(), field);
}

// Reads the tree in document order: a PROTO is known once its declaration
// has ended, for the instances after it.
class X3dProtos::Builder {
 public:
  Builder(X3dProtos& protos, const XmlTakenRuns* runs, const XmlTextValues* values)
      : protos_(protos), runs_(runs), values_(values) {}

  void Run(const Xml_E& scene) {
    std::vector<Frame> frames{Frame{.element = &scene}};
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next == frame.element->Children().size()) {
        if (frame.declares != SIZE_MAX) Declared(frame.declares);
        frames.pop_back();
        continue;
      }
      const Xml_E& child = frame.element->Children()[frame.next++];
      frames.push_back(Enter(child, frame));
    }
  }

 private:
  // One element on the way down, and what holds for those below it.
  struct Frame {
    const Xml_E* element;
    size_t next = 0;
    size_t body = SIZE_MAX;      // the PROTO whose body the elements below stand in
    size_t declares = SIZE_MAX;  // a ProtoDeclare's PROTO, known at its end
    size_t instance = SIZE_MAX;  // the PROTO of an instance, whose children are its fields
    bool script = false;         // in a Script of that body
    bool declaration = false;    // in a declaration
    bool hidden = false;         // in a declaration or in what is not drawn
    bool shape = false;          // in a Shape
    bool humanoid = false;       // an HAnimHumanoid, whose children are its fields
  };

  std::string_view Attribute(const Xml_E& e, const char* name) const {
    const std::string_view value = e.AttributeView(name);
    return values_ ? values_->Of(value) : value;
  }
  // The last ProtoDeclare of the name ended so far.
  size_t Declared(std::string_view name) const {
    const auto at = last_.find(name);
    return at == last_.end() ? SIZE_MAX : at->second;
  }

  void Declared(size_t proto) {
    X3dProto& p = protos_.protos_[proto];
    std::sort(p.drawnFields.begin(), p.drawnFields.end());
    p.drawnFields.erase(std::unique(p.drawnFields.begin(), p.drawnFields.end()), p.drawnFields.end());
    last_[p.name] = proto;
  }

  // What an element in a body (outside a Script) tells of it.
  void InBody(const Xml_E& e, X3dProto& body) {
    const Text& name = e.Name();
    if (const XmlTakenRuns::Run* run = runs_ ? runs_->Of(e) : nullptr) {
      body.shapes = AddCounts(body.shapes, run->end - run->begin);
      body.drawsBody = true;
    } else if (name == "Shape") {
      if (e.Children().empty() && !X3dByUse(e)) return;
      body.shapes = AddCounts(body.shapes, 1);
      body.drawsBody = true;
    } else if (name == "Inline") {
      body.drawsBody = true;
    } else if (name == "ProtoInstance" && !X3dByUse(e)) {
      if (const size_t at = Declared(Attribute(e, "name")); at != SIZE_MAX) {
        const X3dProto& inner = protos_.protos_[at];
        body.drawsBody = body.drawsBody || inner.drawsBody;
        body.shapes = AddCounts(body.shapes, inner.shapes);
      }
    } else if (name == "connect") {
      if (const std::string_view field = Attribute(e, "protoField"); !field.empty()) body.drawnFields.push_back(field);
    }
  }

  // Marks the element; the frame of those below it.
  Frame Enter(const Xml_E& e, const Frame& around) {
    const Text& name = e.Name();
    Frame frame{.element = &e, .body = around.body, .script = around.script, .declaration = around.declaration,
                .hidden = around.hidden, .shape = around.shape};
    if (around.body != SIZE_MAX && !around.script) InBody(e, protos_.protos_[around.body]);
    Role role = Role::kScene;
    if (name == "ProtoDeclare" || name == "ExternProtoDeclare") {
      role = Role::kDeclaration;
      frame = Frame{.element = &e, .declaration = true, .hidden = true};
      if (name == "ProtoDeclare") {
        frame.declares = protos_.protos_.size();
        protos_.protos_.push_back(X3dProto{.name = Attribute(e, "name")});
      } else {
        last_.erase(Attribute(e, "name"));
      }
    } else if (around.declares != SIZE_MAX) {
      frame.body = name == "ProtoBody" ? around.declares : SIZE_MAX;
    } else if (around.instance != SIZE_MAX) {
      if (name != "fieldValue" || !protos_.protos_[around.instance].Draws(Attribute(e, "name"))) role = Role::kNotDrawn;
    } else if (around.humanoid && name != "Shape") {
      const std::string_view field = Attribute(e, "containerField");
      if (IsKindOf(kHumanoidLists, field)) role = Role::kNotDrawn;
    }
    frame.script = frame.script || (frame.body != SIZE_MAX && name == "Script");
    frame.hidden = frame.hidden || role != Role::kScene;
    Mark mark{role};
    if (name == "Shape") {
      frame.shape = true;
      if (frame.hidden) protos_.hidden_.insert(&e);
    } else if (!frame.declaration && !frame.shape) {
      if (name == "ProtoInstance" && !X3dByUse(e)) mark.proto = frame.instance = Declared(Attribute(e, "name"));
      frame.humanoid = name == "HAnimHumanoid";
    }
    if (mark.role != Role::kScene || mark.proto != SIZE_MAX) protos_.marks_[&e] = mark;
    return frame;
  }

  X3dProtos& protos_;
  const XmlTakenRuns* runs_;
  const XmlTextValues* values_;
  std::unordered_map<std::string_view, size_t> last_;  // the last ProtoDeclare of each name ended so far
};

X3dProtos::X3dProtos(const Xml_E& scene, const XmlTakenRuns* runs, const XmlTextValues* values) {
  Builder(*this, runs, values).Run(scene);
}

X3dProtos::Role X3dProtos::RoleOf(const Xml_E& e) const {
  if (marks_.empty()) return Role::kScene;
  const auto at = marks_.find(&e);
  return at == marks_.end() ? Role::kScene : at->second.role;
}

const X3dProto* X3dProtos::InstanceOf(const Xml_E& e) const {
  if (marks_.empty()) return nullptr;
  const auto at = marks_.find(&e);
  return at == marks_.end() || at->second.proto == SIZE_MAX ? nullptr : &protos_[at->second.proto];
}
