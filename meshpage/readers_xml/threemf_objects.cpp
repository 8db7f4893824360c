#include "meshpage/readers_xml/threemf_objects.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/normals.h"

namespace {

// The triangle attributes kept, "colorid" and "p1" sharing one slot.
enum Slot { kV1, kV2, kV3, kCv1, kCv2, kCv3, kPid, kColor, kP2, kP3, kSlotCount, kNoSlot = kSlotCount };

Slot SlotOf(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (name[0] == 'v') return name[1] == '1' ? kV1 : name[1] == '2' ? kV2 : name[1] == '3' ? kV3 : kNoSlot;
      if (name[0] == 'p') return name[1] == '1' ? kColor : name[1] == '2' ? kP2 : name[1] == '3' ? kP3 : kNoSlot;
      return kNoSlot;
    case 3:
      if (name == "pid") return kPid;
      if (name[0] == 'c' && name[1] == 'v')
        return name[2] == '1' ? kCv1 : name[2] == '2' ? kCv2 : name[2] == '3' ? kCv3 : kNoSlot;
      return kNoSlot;
    case 7:
      return name == "colorid" ? kColor : kNoSlot;
    default:
      return kNoSlot;
  }
}

// A texture index not written.
constexpr int64_t kNoTexture = std::numeric_limits<int64_t>::min();

// One triangle of the current run: vertex indices checked already (-1 none),
// texture indices as written (checked when the run's list is known).
struct RunTriangle {
  int32_t vertex[3];
  int64_t texture[3];
};

// New, compact indices of the entries a run uses, in first-use order; only
// the entries touched are reset, so a run costs its own size.
class Renumbering {
 public:
  int32_t Index(size_t old) {
    if (fresh_.size() <= old) fresh_.resize(old + 1, -1);
    int32_t& f = fresh_[old];
    if (f < 0) {
      f = static_cast<int32_t>(used_.size());
      used_.push_back(old);
    }
    return f;
  }
  template <class P>
  std::vector<P> Take(const std::vector<P>& list) {
    std::vector<P> out;
    out.reserve(used_.size());
    for (size_t old : used_) {
      out.push_back(list[old]);
      fresh_[old] = -1;
    }
    used_.clear();
    return out;
  }

 private:
  std::vector<int32_t> fresh_;
  std::vector<size_t> used_;
};

struct RunState {
  std::string_view pid;
  std::string_view color;
  bool p2 = false;
};

class TriangleReader {
 public:
  TriangleReader(const std::vector<Vec3d>& vertices, const std::vector<Vec2d>& textureVertices,
                 const ThreeMF_Resources& resources, std::string_view objectPid)
      : vertices_(vertices), resources_(resources), objectPid_(objectPid), texList_(&textureVertices) {}

  GonsA Read(const Xml_E& triangles) {
    for (const Xml_E& triangle : triangles.Children()) {
      if (triangle.Name() != "triangle") continue;
      std::string_view text[kSlotCount];
      for (const Xml_Attribute& a : triangle.Attributes()) {
        const Slot slot = SlotOf(a.Name());
        if (slot != kNoSlot) text[slot] = a.Value();
      }
      const RunState now{text[kPid], text[kColor], !text[kP2].empty()};
      const bool newRun = now.pid != last_.pid || (!now.p2 && now.color != last_.color);
      if (newRun && !run_.empty()) CloseRun();
      last_ = now;
      Append(text);
    }
    if (!run_.empty()) CloseRun();
    return std::move(result_);
  }

  size_t Dropped() const { return dropped_; }

 private:
  void Append(const std::string_view (&text)[kSlotCount]) {
    RunTriangle t;
    for (int c = 0; c < 3; ++c) {
      t.vertex[c] = -1;
      if (!text[kV1 + c].empty()) {
        const int32_t v = ReadInt32(text[kV1 + c]);
        if (v < 0 || static_cast<size_t>(v) >= vertices_.size()) {
          ++dropped_;
          return;
        }
        t.vertex[c] = v;
      }
    }
    // With "p2" the corners' texture coordinates are p1 (the colour slot), p2, p3.
    const bool p2 = !text[kP2].empty();
    const std::string_view tex[3] = {p2 ? text[kColor] : text[kCv1], p2 ? text[kP2] : text[kCv2],
                                     p2 ? text[kP3] : text[kCv3]};
    for (int c = 0; c < 3; ++c) t.texture[c] = tex[c].empty() ? kNoTexture : ReadInt32(tex[c]);
    run_.push_back(t);
  }

  void CloseRun() {
    Gons part;
    const ThreeMF_Color& color = resources_.GetColor(last_.color);
    part.SetColor(color.GetColorValue());
    part.SetTexture(color.GetText());
    if (last_.p2) {
      // The group the run's triangles name, or their object names for them.
      const ThreeMF_Tex2dGroup& group = resources_.Tex2dGroupOf(last_.pid.empty() ? objectPid_ : last_.pid);
      part.SetTexture(group.GetTexturePath());
      if (!group.GetUVs().empty()) texList_ = &group.GetUVs();
    }
    const std::vector<Vec2d>& texList = *texList_;
    part.faces.reserve(run_.size());
    for (const RunTriangle& t : run_) {
      // Into an empty list a texture index means none, as packing reads it.
      bool inside = true;
      for (int c = 0; c < 3 && !texList.empty(); ++c)
        inside = inside && (t.texture[c] == kNoTexture ||
                            (t.texture[c] >= 0 && static_cast<uint64_t>(t.texture[c]) < texList.size()));
      if (!inside) {
        ++dropped_;
        continue;
      }
      Face face(3);
      for (int c = 0; c < 3; ++c) {
        face[c].vertex = t.vertex[c] < 0 ? -1 : vertexNumbers_.Index(static_cast<size_t>(t.vertex[c]));
        face[c].texCoord = texList.empty() || t.texture[c] == kNoTexture
                               ? -1
                               : texNumbers_.Index(static_cast<size_t>(t.texture[c]));
      }
      part.faces.push_back(std::move(face));
    }
    part.vertices = vertexNumbers_.Take(vertices_);
    part.texCoords = texNumbers_.Take(texList);
    run_.clear();
    KeepPart(result_, std::move(part));
  }

  const std::vector<Vec3d>& vertices_;
  const ThreeMF_Resources& resources_;
  std::string_view objectPid_;
  // The list the texture indices point into: the object's texture vertices
  // until a run with "p2" brings the group's coordinates.
  const std::vector<Vec2d>* texList_;
  std::vector<RunTriangle> run_;
  RunState last_;
  Renumbering vertexNumbers_, texNumbers_;
  GonsA result_;
  size_t dropped_ = 0;
};

void TakeColor(Gons& part, const ThreeMF_Color& color) {
  part.SetColor(color.GetColorValue());
  part.SetTexture(color.GetText());
}

}  // namespace

std::vector<Vec3d> ThreeMF_ReadVertices(const Xml_E& vertices) {
  std::vector<Vec3d> out;
  out.reserve(vertices.Children().size());
  for (const Xml_E& vertex : vertices.Children()) {
    if (vertex.Name() != "vertex") continue;
    std::string_view x, y, z;
    for (const Xml_Attribute& a : vertex.Attributes()) {
      const Text& n = a.Name();
      if (n.size() != 1) continue;
      if (n[0] == 'x') x = a.Value();
      else if (n[0] == 'y') y = a.Value();
      else if (n[0] == 'z') z = a.Value();
    }
    out.emplace_back(ReadDouble(x), ReadDouble(y), ReadDouble(z));
  }
  return out;
}

std::vector<Vec2d> ThreeMF_ReadTextureVertices(const Xml_E& textureVertices) {
  return ThreeMF_ReadUVs(textureVertices, "texturevertex");
}

GonsA ThreeMF_ReadTriangles(const Xml_E& triangles, const std::vector<Vec3d>& vertices,
                            const std::vector<Vec2d>& textureVertices, const ThreeMF_Resources& resources,
                            size_t* dropped, std::string_view objectPid) {
  if (dropped) *dropped = 0;
  if (vertices.empty()) return GonsA();
  TriangleReader reader(vertices, textureVertices, resources, objectPid);
  GonsA parts = reader.Read(triangles);
  if (dropped) *dropped = reader.Dropped();
  return parts;
}

GonsA ThreeMF_CompleteNormals(GonsA model, bool force) {
  for (Gons& part : model)
    if (force || part.normals.empty()) CalcNormal(part, 30);
  return model;
}

GonsA ThreeMF_ReadObjectMesh(const Xml_E& object, const Xml_E* mesh, const ThreeMF_Resources& resources) {
  if (object.Name() != "object" || !mesh) return GonsA();
  std::vector<Vec3d> vertices;
  std::vector<Vec2d> textureVertices;
  for (const Xml_E& child : mesh->Children()) {
    if (child.Name() == "vertices") vertices = ThreeMF_ReadVertices(child);
    else if (child.Name() == "texturevertices") textureVertices = ThreeMF_ReadTextureVertices(child);
  }
  GonsA result;
  for (const Xml_E& child : mesh->Children()) {
    if (child.Name() != "triangles") continue;
    size_t dropped = 0;
    result = ThreeMF_ReadTriangles(child, vertices, textureVertices, resources, &dropped, object.AttributeView("pid"));
    if (dropped)
      DumpLine("ThreeMF_ReadObject   " + std::to_string(dropped) +
               " triangles dropped: indices outside the object's lists   id " + Text(object.AttributeView("id")));
    break;
  }
  if (result.size() == 1) {
    if (const std::string_view material = object.AttributeView("materialid"); !material.empty())
      TakeColor(result[0], resources.MaterialColor(material));
    if (const std::string_view color = object.AttributeView("colorid"); !color.empty())
      TakeColor(result[0], resources.GetColor(color));
  }
  return ThreeMF_CompleteNormals(std::move(result), false);
}

GonsA ThreeMF_ReadObject(const Xml_E& object, const ThreeMF_Resources& resources) {
  return ThreeMF_ReadObjectMesh(object, object.FindDescendant("mesh"), resources);
}
