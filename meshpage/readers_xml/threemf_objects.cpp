#include "meshpage/readers_xml/threemf_objects.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/normals.h"
#include "meshpage/readers_xml/threemf_placements.h"

namespace {

// One triangle of the current run: indices as written (-1 for a vertex
// index not written), checked when the run's part is made.
struct RunTriangle {
  int32_t vertex[3];
  int64_t texture[3];
};

// Triangles [begin, end) of the current run, of the compact list or of the
// reader's own list of triangles read from the tree: a run of a big mesh is
// a few stretches of the compact list, not a copy of it.
struct RunStretch {
  bool compact;
  size_t begin, end;
};

constexpr size_t kFromTree = SIZE_MAX;

RunTriangle ToRunTriangle(const ThreeMF_TriangleRecord& t) {
  RunTriangle r;
  for (int c = 0; c < 3; ++c) {
    r.vertex[c] = t.vertex[c];
    r.texture[c] = t.texture[c];
  }
  return r;
}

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
  template <class List>
  auto Take(const List& list) {
    std::vector<typename List::value_type> out;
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
  TriangleReader(std::span<const Vec3d> vertices, const std::vector<Vec2d>& textureVertices,
                 const ThreeMF_Resources& resources, std::string_view objectPid, const ThreeMF_Compact* compact)
      : vertices_(vertices), resources_(resources), objectPid_(objectPid), compact_(compact),
        texList_(&textureVertices) {}

  GonsA Read(const Xml_E& triangles) {
    for (const Xml_E& triangle : triangles.Children()) {
      if (triangle.Name() == "triangle") {
        ThreeMF_TriangleAttributes attributes;
        for (const Xml_Attribute& a : triangle.Attributes()) attributes.Add(a.Name(), a.Value());
        Add(attributes.Record(), kFromTree);
      } else if (const XmlTakenRuns::Run* run = compact_ ? compact_->triangleRuns.Of(triangle) : nullptr) {
        for (size_t k = run->begin; k < run->end; ++k) Add(compact_->Record(k), k);
      }
    }
    if (!run_.empty()) CloseRun();
    return std::move(result_);
  }

  size_t LostTexCoords() const { return lostTexCoords_; }

  // Triangles whose own "pid" names a base material group, and whether one
  // had no "pid" of its own.
  uint64_t BaseFaces() const { return baseFaces_; }
  bool AnyWithoutPid() const { return withoutPid_; }

 private:
  // Triangle t, number k of the compact list (kFromTree: read from the tree).
  void Add(const ThreeMF_TriangleRecord& t, size_t k) {
    const RunState now{t.pid, t.color, t.p2};
    // Looked up once per change of "pid", which runs of triangles share.
    if (now.pid != last_.pid) pidIsBase_ = !now.pid.empty() && resources_.IsBaseMaterials(now.pid);
    if (pidIsBase_) ++baseFaces_;
    withoutPid_ = withoutPid_ || now.pid.empty();
    const bool newRun = now.pid != last_.pid || (!now.p2 && now.color != last_.color);
    if (newRun && !run_.empty()) CloseRun();
    last_ = now;
    const bool compact = k != kFromTree;
    if (!compact) {
      k = fromTree_.size();
      fromTree_.push_back(ToRunTriangle(t));
    }
    if (!run_.empty() && run_.back().compact == compact && run_.back().end == k) {
      ++run_.back().end;
    } else {
      run_.push_back({compact, k, k + 1});
    }
  }

  RunTriangle At(const RunStretch& stretch, size_t k) const {
    return stretch.compact ? ToRunTriangle(compact_->Record(k)) : fromTree_[k];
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
    size_t count = 0;
    for (const RunStretch& stretch : run_) count += stretch.end - stretch.begin;
    part.faces.reserve(count);
    for (const RunStretch& stretch : run_) {
      for (size_t k = stretch.begin; k < stretch.end; ++k) {
        const RunTriangle t = At(stretch, k);
        Face& face = part.faces.emplace_back(3);
        for (int c = 0; c < 3; ++c) {
          // Not written, negative or past the list: the conversion leaves the face out and says so.
          face[c].vertex = NamesEntry(t.vertex[c], vertices_.size())
                               ? vertexNumbers_.Index(static_cast<size_t>(t.vertex[c]))
                               : kNoVertex;
          // Into an empty list a texture index means none, as packing reads it;
          // one outside a list names nothing and the corner goes without.
          face[c].texCoord = -1;
          if (texList.empty() || t.texture[c] == kThreeMfNoTexture) continue;
          if (t.texture[c] >= 0 && static_cast<uint64_t>(t.texture[c]) < texList.size())
            face[c].texCoord = texNumbers_.Index(static_cast<size_t>(t.texture[c]));
          else
            ++lostTexCoords_;
        }
      }
    }
    part.vertices = vertexNumbers_.Take(vertices_);
    part.texCoords = texNumbers_.Take(texList);
    run_.clear();
    fromTree_.clear();
    KeepPart(result_, std::move(part));
  }

  std::span<const Vec3d> vertices_;
  const ThreeMF_Resources& resources_;
  std::string_view objectPid_;
  const ThreeMF_Compact* compact_;
  // The list the texture indices point into: the object's texture vertices
  // until a run with "p2" brings the group's coordinates.
  const std::vector<Vec2d>* texList_;
  std::vector<RunStretch> run_;
  std::vector<RunTriangle> fromTree_;
  RunState last_;
  Renumbering vertexNumbers_, texNumbers_;
  GonsA result_;
  size_t lostTexCoords_ = 0;
  bool pidIsBase_ = false;
  uint64_t baseFaces_ = 0;
  bool withoutPid_ = false;
};

// The vertices of a "vertices" element: where they are one run of the
// compact list, that stretch of it, else read into held.
std::span<const Vec3d> VerticesOf(const Xml_E& list, const ThreeMF_Compact* compact, std::vector<Vec3d>& held) {
  const std::vector<Xml_E>& children = list.Children();
  if (const XmlTakenRuns::Run* run = compact && children.size() == 1 ? compact->vertexRuns.Of(children[0]) : nullptr) {
    held.clear();
    return std::span<const Vec3d>(compact->vertices).subspan(run->begin, run->end - run->begin);
  }
  held = ThreeMF_ReadVertices(list, compact);
  return held;
}

void TakeColor(Gons& part, const ThreeMF_Color& color) {
  part.SetColor(color.GetColorValue());
  part.SetTexture(color.GetText());
}

}  // namespace

std::vector<Vec3d> ThreeMF_ReadVertices(const Xml_E& vertices, const ThreeMF_Compact* compact) {
  std::vector<Vec3d> out;
  size_t count = 0;
  for (const Xml_E& vertex : vertices.Children()) {
    const XmlTakenRuns::Run* run = compact ? compact->vertexRuns.Of(vertex) : nullptr;
    count += run ? run->end - run->begin : 1;
  }
  out.reserve(count);
  for (const Xml_E& vertex : vertices.Children()) {
    if (vertex.Name() == "vertex") {
      ThreeMF_VertexAttributes point;
      for (const Xml_Attribute& a : vertex.Attributes()) point.Add(a.Name(), a.Value());
      out.push_back(point.Point());
    } else if (const XmlTakenRuns::Run* run = compact ? compact->vertexRuns.Of(vertex) : nullptr) {
      out.insert(out.end(), compact->vertices.begin() + static_cast<std::ptrdiff_t>(run->begin),
                 compact->vertices.begin() + static_cast<std::ptrdiff_t>(run->end));
    }
  }
  return out;
}

std::vector<Vec2d> ThreeMF_ReadTextureVertices(const Xml_E& textureVertices) {
  return ThreeMF_ReadUVs(textureVertices, "texturevertex");
}

GonsA ThreeMF_ReadTriangles(const Xml_E& triangles, std::span<const Vec3d> vertices,
                            const std::vector<Vec2d>& textureVertices, const ThreeMF_Resources& resources,
                            size_t* lostTexCoords, std::string_view objectPid, const ThreeMF_Compact* compact,
                            ThreeMF_LeftOut* leftOut) {
  if (lostTexCoords) *lostTexCoords = 0;
  TriangleReader reader(vertices, textureVertices, resources, objectPid, compact);
  GonsA parts = reader.Read(triangles);
  if (lostTexCoords) *lostTexCoords = reader.LostTexCoords();
  if (leftOut) {
    leftOut->baseFaces = AddCounts(leftOut->baseFaces, reader.BaseFaces());
    if (!parts.empty() && reader.AnyWithoutPid() && !objectPid.empty() && resources.IsBaseMaterials(objectPid))
      leftOut->baseObjects = AddCounts(leftOut->baseObjects, 1);
  }
  return parts;
}

GonsA ThreeMF_CompleteNormals(GonsA model, bool force) {
  for (Gons& part : model)
    if (force || part.normals.empty()) CalcNormal(part, 30);
  return model;
}

GonsA ThreeMF_ReadObjectMesh(const Xml_E& object, const Xml_E* mesh, const ThreeMF_Resources& resources,
                             const ThreeMF_MeshWay& way) {
  if (object.Name() != "object" || !mesh) return GonsA();
  std::vector<Vec3d> vertices;
  std::span<const Vec3d> vertexView;
  std::vector<Vec2d> textureVertices;
  for (const Xml_E& child : mesh->Children()) {
    if (child.Name() == "vertices") vertexView = VerticesOf(child, way.compact, vertices);
    else if (child.Name() == "texturevertices") textureVertices = ThreeMF_ReadTextureVertices(child);
  }
  GonsA result;
  for (const Xml_E& child : mesh->Children()) {
    if (child.Name() != "triangles") continue;
    size_t lost = 0;
    result = ThreeMF_ReadTriangles(child, vertexView, textureVertices, resources, &lost, object.AttributeView("pid"),
                                   way.compact, way.leftOut);
    if (lost)
      DumpLine("ThreeMF_ReadObject   " + std::to_string(lost) +
               " texture indices outside their list left out   id " + Text(object.AttributeView("id")));
    break;
  }
  if (result.size() == 1) {
    if (const std::string_view material = object.AttributeView("materialid"); !material.empty())
      TakeColor(result[0], resources.MaterialColor(material));
    if (const std::string_view color = object.AttributeView("colorid"); !color.empty())
      TakeColor(result[0], resources.GetColor(color));
  }
  if (way.normalsRedone) return result;
  return ThreeMF_CompleteNormals(std::move(result), false);
}

GonsA ThreeMF_ReadObject(const Xml_E& object, const ThreeMF_Resources& resources) {
  return ThreeMF_ReadObjectMesh(object, object.FindDescendant("mesh"), resources);
}
