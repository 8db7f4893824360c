#include "meshpage/readers_xml/collada_mesh.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/readers_xml/model_dump.h"

namespace {

// Corners per tuple: the largest input offset plus one.
int64_t TupleWidth(const DAE_PrimitiveData& d) { return int64_t{std::max(d.maxOffset, 0)} + 1; }

int64_t TupleCount(const DAE_PrimitiveData& d) {
  const auto length = static_cast<int64_t>(d.p.size());
  const int64_t width = TupleWidth(d);
  return (length + width - 1) / width;
}

// Gives the values of a mesh's shared list that a part uses their places in
// the part's own list, in order of first use. One per list and mesh: a stamp
// per value tells whether the current part has taken it, so no part costs
// more than its own corners.
template <class Value>
class PartValues {
 public:
  explicit PartValues(const std::vector<Value>& shared)
      : shared_(shared), place_(shared.size()), stamp_(shared.size(), 0) {}

  void Begin(std::vector<Value>& own) {
    own_ = &own;
    ++generation_;
    outside_ = false;
  }

  int32_t Place(int32_t index) {
    // Pack gives -1 for a negative index and for any index into an empty list.
    if (index < 0) return -1;
    if (shared_.empty()) return index;
    const auto at = static_cast<size_t>(index);
    if (at >= shared_.size()) {
      outside_ = true;
      // Outside the part's list too, which never grows past the shared one.
      return static_cast<int32_t>(std::min<size_t>(shared_.size(), std::numeric_limits<int32_t>::max()));
    }
    if (stamp_[at] != generation_) {
      stamp_[at] = generation_;
      place_[at] = static_cast<int32_t>(own_->size());
      own_->push_back(shared_[at]);
    }
    return place_[at];
  }

  // A part whose corners all lie outside keeps one (unused) value, so that
  // Pack still reads them as zero values instead of dropping them.
  void End() {
    if (outside_ && own_->empty()) own_->push_back(shared_.front());
  }

 private:
  const std::vector<Value>& shared_;
  std::vector<int32_t> place_;
  std::vector<uint32_t> stamp_;
  std::vector<Value>* own_ = nullptr;
  uint32_t generation_ = 0;
  bool outside_ = false;
};

struct MeshLists {
  std::vector<Vec3d> positions;
  std::vector<Vec3d> normals;
  std::vector<Vec2d> texCoords;
};

class PartBuilder {
 public:
  explicit PartBuilder(const MeshLists& lists)
      : vertices_(lists.positions), normals_(lists.normals), texCoords_(lists.texCoords) {}

  Gons Build(const Text& material, FaceList faces) {
    Gons part;
    part.SetName(material);
    vertices_.Begin(part.vertices);
    normals_.Begin(part.normals);
    texCoords_.Begin(part.texCoords);
    for (Face& face : faces)
      for (CornerIdx& c : face) {
        c.vertex = vertices_.Place(c.vertex);
        c.normal = normals_.Place(c.normal);
        c.texCoord = texCoords_.Place(c.texCoord);
      }
    vertices_.End();
    normals_.End();
    texCoords_.End();
    part.faces = std::move(faces);
    return part;
  }

 private:
  PartValues<Vec3d> vertices_;
  PartValues<Vec3d> normals_;
  PartValues<Vec2d> texCoords_;
};

// The positions and normals from the first two three-component sources, the
// texture coordinates from the only two-component one.
MeshLists SharedLists(const std::vector<const Xml_E*>& sources3, const std::vector<const Xml_E*>& sources2,
                      const DAE_VertexInputs& inputs) {
  MeshLists lists;
  for (size_t i = 0; i < sources3.size() && i < 2; ++i) {
    DAE_Source3 source = DAE_ReadSource3(*sources3[i]);
    (source.Id() == inputs.positionSource ? lists.positions : lists.normals) = std::move(source.points);
  }
  if (sources2.size() == 1) lists.texCoords = DAE_ReadSource2(*sources2[0]).points;
  return lists;
}

// The mesh's parts, not dumped.
GonsA MeshParts(const Xml_E& element) {
  GonsA model;
  if (element.Name() != "mesh") return model;
  // Sources are read only when they are used.
  std::vector<const Xml_E*> sources3, sources2;
  DAE_VertexInputs inputs;
  for (const Xml_E& child : element.Children()) {
    if (child.Name() == "source") {
      const int32_t stride = DAE_AccessorStride(child);
      if (stride == 3) sources3.push_back(&child);
      if (stride == 2) sources2.push_back(&child);
    } else if (child.Name() == "vertices") {
      inputs = DAE_ReadVertices(child);
    }
  }
  const MeshLists lists = SharedLists(sources3, sources2, inputs);
  PartBuilder builder(lists);
  for (const Xml_E& child : element.Children()) {
    const Text& name = child.Name();
    FaceList faces;
    if (name == "polylist") {
      faces = DAE_ReadPolylist(child, inputs);
    } else if (name == "triangles") {
      faces = DAE_ReadTriangles(child, inputs);
    } else if (name != "source" && name != "vertices") {
      DAE_PrintElement(child);
    }
    if (!faces.empty()) model.push_back(builder.Build(Text(child.AttributeView("material")), std::move(faces)));
  }
  return model;
}

}  // namespace

std::vector<DAE_Geometry> DAE_ReadGeometries(const Xml_E& element) {
  size_t meshDumps = 0;
  return DAE_ReadGeometries(element, meshDumps);
}

std::vector<DAE_Geometry> DAE_ReadGeometries(const Xml_E& element, size_t& dumps) {
  std::vector<DAE_Geometry> geometries;
  if (element.Name() != "library_geometries") return geometries;
  for (const Xml_E& child : element.Children()) {
    if (child.Name() != "geometry") continue;
    const Xml_E* mesh = child.FindSelfOrDescendant("mesh");
    if (!mesh) continue;
    GonsA model = MeshParts(*mesh);
    if (model.empty()) continue;
    if (dumps < kDaeMaxMeshDumps) {
      DumpQMO(model);
    } else if (dumps == kDaeMaxMeshDumps) {
      const Text line =
          "DAE_ReadGeometries   more than " + ToRadixDigits(kDaeMaxMeshDumps, 10) + " meshes: no more dumps";
      DAE_WriteErr(line + "\n");
      DumpLine(line);
    }
    ++dumps;
    geometries.emplace_back(Text(child.AttributeView("id")), std::move(model));
  }
  return geometries;
}

GonsA DAE_ReadMesh(const Xml_E& element) {
  GonsA model = MeshParts(element);
  DumpQMO(model);
  return model;
}

int32_t DAE_AccessorStride(const Xml_E& element) {
  const Xml_E* accessor = element.FindSelfOrDescendant("accessor");
  if (!accessor) return 1;
  const std::string_view stride = accessor->AttributeView("stride");
  return stride.empty() ? 1 : ReadInt32(stride);
}

DAE_Source DAE_ReadSource(const Xml_E& element) {
  DAE_Source source;
  if (element.Name() != "source") return source;
  source.SetName(Text(element.AttributeView("id")));
  const Xml_E* floats = element.FindSelfOrDescendant("float_array");
  const Xml_E* technique = element.FindSelfOrDescendant("technique_common");
  if (!floats || !technique) return source;
  const int32_t stride = DAE_AccessorStride(*technique);
  if (stride == 3) source.points3 = ParseVec3dList(floats->Value(), kBlankSeparators);
  if (stride == 2) source.points2 = ParseVec2dList(floats->Value(), kBlankSeparators);
  return source;
}

DAE_Source3 DAE_ReadSource3(const Xml_E& element) {
  DAE_Source source = DAE_ReadSource(element);
  DAE_Source3 out(source.Id());
  out.points = std::move(source.points3);
  return out;
}

DAE_Source2 DAE_ReadSource2(const Xml_E& element) {
  DAE_Source source = DAE_ReadSource(element);
  DAE_Source2 out(source.Id());
  out.points = std::move(source.points2);
  return out;
}

DAE_VertexInputs DAE_ReadVertices(const Xml_E& element) {
  DAE_VertexInputs inputs;
  if (element.Name() != "vertices") return inputs;
  for (const Xml_E& input : element.Children()) {
    if (input.Name() != "input") continue;
    const std::string_view semantic = input.AttributeView("semantic");
    if (semantic == "POSITION") {
      const std::string_view source = input.AttributeView("source");
      inputs.positionSource = source.empty() ? Text() : Text(source.substr(1));
      inputs.position = 0;
    } else if (semantic == "NORMAL") {
      inputs.normal = 0;
    } else if (semantic == "TEXCOORD") {
      inputs.texCoord = 0;
    }
  }
  return inputs;
}

DAE_PrimitiveData DAE_ReadPrimitiveData(const Xml_E& element) {
  DAE_PrimitiveData d;
  if (element.Name() != "polylist" && element.Name() != "triangles") return d;
  d.count = ReadInt32(element.AttributeView("count"));
  for (const Xml_E& child : element.Children()) {
    const Text& name = child.Name();
    if (name == "input") {
      const int32_t offset = ReadInt32(child.AttributeView("offset"));
      const std::string_view semantic = child.AttributeView("semantic");
      if (semantic == "VERTEX") d.vertexOffset = offset;
      if (semantic == "NORMAL") d.normalOffset = offset;
      if (semantic == "TEXCOORD") d.texCoordOffset = offset;
      // Every input takes its place in the tuple, whatever its semantic.
      d.maxOffset = std::max(d.maxOffset, offset);
    } else if (name == "vcount") {
      d.vcount = ParseIntList(child.Value(), kBlankSeparators);
    } else if (name == "p") {
      d.p = ParseIntList(child.Value(), kBlankSeparators);
    }
  }
  if (element.Name() == "triangles" && d.vcount.empty() && d.count > 0) {
    // Faces beyond the tuples would be empty and dropped: never more entries than "p" can fill.
    const int64_t filled = (TupleCount(d) + 2) / 3;
    d.vcount.assign(static_cast<size_t>(std::min<int64_t>(d.count, filled)), 3);
  }
  return d;
}

FaceList DAE_ReadPrimitives(const Xml_E& element, const DAE_VertexInputs& inputs) {
  FaceList faces;
  const DAE_PrimitiveData d = DAE_ReadPrimitiveData(element);
  if (d.p.empty() || d.vertexOffset < 0) return faces;
  const int64_t width = TupleWidth(d);
  const int64_t tuples = TupleCount(d);
  const auto length = static_cast<int64_t>(d.p.size());
  const int64_t v = d.vertexOffset;
  const int64_t n = d.normalOffset >= 0 ? d.normalOffset : inputs.normal;
  const int64_t t = d.texCoordOffset >= 0 ? d.texCoordOffset : inputs.texCoord;
  auto index = [&](int64_t offset, int64_t tuple) -> int32_t {
    if (offset < 0) return -1;
    const int64_t at = offset + tuple * width;
    return at < length ? d.p[static_cast<size_t>(at)] : -1;
  };
  faces.reserve(std::min<size_t>(d.vcount.size(), static_cast<size_t>(tuples / 3)));
  int64_t next = 0;
  for (const int32_t entry : d.vcount) {
    // Once the tuples run out every later face is empty, and so dropped.
    if (next >= tuples) break;
    const int64_t take = std::min<int64_t>(static_cast<uint32_t>(entry), tuples - next);
    if (take >= 3) {
      Face face(static_cast<size_t>(take));
      for (int64_t k = 0; k < take; ++k)
        face[static_cast<size_t>(k)] = CornerIdx{index(v, next + k), index(n, next + k), index(t, next + k)};
      faces.push_back(std::move(face));
    }
    next += take;
  }
  return faces;
}

FaceList DAE_ReadPolylist(const Xml_E& element, const DAE_VertexInputs& inputs) {
  return element.Name() == "polylist" ? DAE_ReadPrimitives(element, inputs) : FaceList();
}

FaceList DAE_ReadTriangles(const Xml_E& element, const DAE_VertexInputs& inputs) {
  return element.Name() == "triangles" ? DAE_ReadPrimitives(element, inputs) : FaceList();
}
