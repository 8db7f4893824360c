#include "meshpage/readers_xml/collada_mesh.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/number_blocks.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_xml/model_dump.h"

namespace {

// Corners per tuple: the largest input offset plus one.
int64_t TupleWidth(const DAE_PrimitiveData& d) { return int64_t{std::max(d.maxOffset, 0)} + 1; }

// vcount entries per block of the face passes.
constexpr size_t kFaceBlock = size_t{1} << 16;

int64_t TupleCount(const DAE_PrimitiveData& d) {
  const auto length = static_cast<int64_t>(d.p.size());
  const int64_t width = TupleWidth(d);
  return (length + width - 1) / width;
}

// How many "vcount" entries, from the first, find all their corners among
// the whole tuples there are; tuplesBefore holds the blocks' sums of the
// entries before them.
size_t WholeEntries(const std::vector<int32_t>& counts, const std::vector<uint64_t>& tuplesBefore, uint64_t tuples) {
  const size_t blocks = tuplesBefore.size() - 1;
  size_t b = 0;
  while (b < blocks && tuplesBefore[b + 1] <= tuples) ++b;
  if (b == blocks) return counts.size();
  size_t k = b * kFaceBlock;
  for (uint64_t sum = tuplesBefore[b]; k < counts.size() && (sum += static_cast<uint32_t>(counts[k])) <= tuples;) ++k;
  return k;
}

// True when the faces' indices in member (the negative ones left out), read
// in corner order, first use 0, 1, 2, ... count - 1 in turn: the list of the
// values in order of first use is the shared list as it stands. Runs on
// several threads: each block of faces notes its largest index and the
// largest one the blocks before it must reach (an index more than one past
// every index before it in the block needs the blocks before to reach it
// less one).
bool UsesAllInOrder(const FaceList& faces, int32_t CornerIdx::*member, size_t count) {
  if (count == 0 || count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  const size_t blocks = (faces.size() + kFaceBlock - 1) / kFaceBlock;
  std::vector<int64_t> largest(blocks, -1), needed(blocks, -1);
  ParallelFor(faces.size(), kFaceBlock, [&](size_t begin, size_t end) {
    int64_t most = -1, need = -1;
    for (size_t f = begin; f < end; ++f)
      for (const CornerIdx& c : faces[f]) {
        const int64_t index = c.*member;
        if (index > most + 1) need = std::max(need, index - 1);
        most = std::max(most, index);
      }
    largest[begin / kFaceBlock] = most;
    needed[begin / kFaceBlock] = need;
  });
  int64_t reached = -1;
  for (size_t b = 0; b < blocks; ++b) {
    if (needed[b] > reached) return false;
    reached = std::max(reached, largest[b]);
  }
  return reached == static_cast<int64_t>(count) - 1;
}

// Gives the values of a mesh's shared list that a part uses their places in
// the part's own list, in order of first use. One per list and mesh: a stamp
// per value tells whether the current part has taken it, so no part costs
// more than its own corners. The stamps are made at the first part that
// needs them: a mesh of one part that uses its whole list in order (nearly
// every mesh) needs none.
template <class Value>
class PartValues {
 public:
  explicit PartValues(std::vector<Value>& shared) : shared_(shared) {}

  // Starts the part of these faces; true when its indices stay as they are
  // (but for negative ones, which become -1) and Place is not called: the
  // shared list is empty, or the mesh's last part uses all of it in order
  // and takes it over.
  bool Begin(std::vector<Value>& own, const FaceList& faces, int32_t CornerIdx::*member, bool last) {
    own_ = &own;
    ++generation_;
    outside_ = false;
    used_.clear();
    takesAll_ = last && UsesAllInOrder(faces, member, shared_.size());
    if (takesAll_ || shared_.empty()) return true;
    if (stamp_.size() != shared_.size()) {
      place_.assign(shared_.size(), 0);
      stamp_.assign(shared_.size(), 0);
    }
    return false;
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
      place_[at] = static_cast<int32_t>(used_.size());
      used_.push_back(static_cast<int32_t>(at));
    }
    return place_[at];
  }

  // The part's list: the values in order of first use. The mesh's last part
  // takes the shared list over when it uses all of it in order (a mesh of
  // one part, nearly always), instead of having it copied. A part whose
  // corners all lie outside keeps one (unused) value, so that Pack still
  // reads them as zero values instead of dropping them.
  // After the last part the shared list and the stamps are let go.
  void End(bool last) {
    if (takesAll_ || (last && InOrder())) {
      *own_ = std::move(shared_);
    } else {
      own_->reserve(used_.size());
      for (const int32_t at : used_) own_->push_back(shared_[static_cast<size_t>(at)]);
    }
    if (outside_ && own_->empty()) own_->push_back(shared_.front());
    if (last) {
      shared_ = std::vector<Value>();
      place_ = std::vector<int32_t>();
      stamp_ = std::vector<uint32_t>();
    }
  }

 private:
  bool InOrder() const {
    if (used_.empty() || used_.size() != shared_.size()) return false;
    for (size_t i = 0; i < used_.size(); ++i)
      if (used_[i] != static_cast<int32_t>(i)) return false;
    return true;
  }

  std::vector<Value>& shared_;
  std::vector<int32_t> place_;
  std::vector<uint32_t> stamp_;
  std::vector<int32_t> used_;  // the shared places the part uses, in order of first use
  std::vector<Value>* own_ = nullptr;
  uint32_t generation_ = 0;
  bool outside_ = false;
  bool takesAll_ = false;
};

// The sources of a mesh that its parts may read, found in one pass over its
// children before any is read.
struct MeshSources {
  std::vector<const Xml_E*> points3;  // of stride 3, in order: positions and normals
  std::vector<const Xml_E*> pairs;    // of stride 2, in order
  // Every source of stride 2 or more by its id (the first of an id): texture
  // coordinates are the S and T of the one a TEXCOORD input names.
  std::unordered_map<std::string_view, const Xml_E*> byId;
  // The ids that the mesh's TEXCOORD inputs name (of its "vertices" and of
  // its primitives); an input without a source names none.
  std::unordered_set<std::string_view> texCoordIds;
  DAE_VertexInputs inputs;
};

// An input's "source" without its first character (the "#").
std::string_view InputSource(const Xml_E& input) {
  const std::string_view source = DAE_Attribute(input, "source");
  return source.empty() ? source : source.substr(1);
}

MeshSources FindSources(const Xml_E& mesh) {
  MeshSources found;
  for (const Xml_E& child : mesh.Children()) {
    if (child.Name() == "source") {
      const int32_t stride = DAE_AccessorStride(child);
      if (stride == 3) found.points3.push_back(&child);
      if (stride == 2) found.pairs.push_back(&child);
      if (stride >= 2) found.byId.emplace(DAE_Attribute(child, "id"), &child);
      continue;
    }
    if (child.Name() == "vertices") found.inputs = DAE_ReadVertices(child);
    for (const Xml_E& input : child.Children())
      if (input.Name() == "input" && DAE_Attribute(input, "semantic") == "TEXCOORD" && !InputSource(input).empty())
        found.texCoordIds.insert(InputSource(input));
  }
  return found;
}

// The positions and the normals from the first two three-component sources
// (the one the POSITION input names gives the positions, the other the
// normals). A source that a TEXCOORD input names holds texture coordinates,
// not normals, and is passed over. True when the positions are read.
bool ReadPositionsAndNormals(const MeshSources& sources, std::vector<Vec3d>& positions,
                             std::vector<Vec3d>& normals) {
  size_t taken = 0;
  bool read = false;
  for (const Xml_E* element : sources.points3) {
    if (taken == 2) break;
    const std::string_view id = DAE_Attribute(*element, "id");
    if (id != sources.inputs.positionSource && sources.texCoordIds.count(id)) continue;
    ++taken;
    const bool isPositions = id == sources.inputs.positionSource;
    read = read || isPositions;
    DAE_Source3 source = DAE_ReadSource3(*element, isPositions ? DecimalForms::kCoordinate : DecimalForms::kDigits);
    (isPositions ? positions : normals) = std::move(source.points);
  }
  return read;
}

// The stride of the first source of the mesh that the POSITION input names,
// when it is not 3: those positions are not read. Nothing when the input
// names no source of the mesh, or one of stride 3.
std::optional<int32_t> UnreadPositionStride(const Xml_E& mesh, const DAE_VertexInputs& inputs) {
  if (inputs.positionSource.empty()) return std::nullopt;
  for (const Xml_E& child : mesh.Children()) {
    if (child.Name() != "source" || DAE_Attribute(child, "id") != inputs.positionSource) continue;
    const int32_t stride = DAE_AccessorStride(child);
    return stride == 3 ? std::nullopt : std::optional<int32_t>(stride);
  }
  return std::nullopt;
}

// The source a primitive's texture coordinates come from: the one its last
// TEXCOORD input names, else (without one) the one the "vertices" element's
// TEXCOORD input names, when that source has a stride of 2 or more; else the
// mesh's only source of stride 2. Null when the primitive reads no texture
// coordinates.
const Xml_E* TexCoordSource(const Xml_E& primitive, const MeshSources& sources) {
  const Xml_E* own = nullptr;
  for (const Xml_E& input : primitive.Children())
    if (input.Name() == "input" && DAE_Attribute(input, "semantic") == "TEXCOORD") own = &input;
  if (!own && sources.inputs.texCoord < 0) return nullptr;
  const std::string_view id = own ? InputSource(*own) : std::string_view(sources.inputs.texCoordSource);
  const auto named = id.empty() ? sources.byId.end() : sources.byId.find(id);
  if (named != sources.byId.end()) return named->second;
  return sources.pairs.size() == 1 ? sources.pairs.front() : nullptr;
}

// One texture-coordinate source of a mesh, read at the first part that uses
// it and let go after the last.
struct TexCoordList {
  explicit TexCoordList(const Xml_E* element) : source(element), places(values) {}
  const Xml_E* source;  // null: no texture coordinates
  std::vector<Vec2d> values;
  PartValues<Vec2d> places;
  size_t lastPart = 0;  // the last part that uses it
  bool read = false;
};

class PartBuilder {
 public:
  explicit PartBuilder(std::vector<Vec3d>& positions, std::vector<Vec3d>& normals)
      : vertices_(positions), normals_(normals) {}

  // last: no part of the mesh is built after this one; lastTexCoords: none
  // after this one reads its texture coordinates.
  Gons Build(const Text& material, FaceList faces, bool last, PartValues<Vec2d>& texCoords, bool lastTexCoords) {
    Gons part;
    part.SetName(material);
    const bool vertexAsIs = vertices_.Begin(part.vertices, faces, &CornerIdx::vertex, last);
    const bool normalAsIs = normals_.Begin(part.normals, faces, &CornerIdx::normal, last);
    const bool texCoordAsIs = texCoords.Begin(part.texCoords, faces, &CornerIdx::texCoord, lastTexCoords);
    if (vertexAsIs && normalAsIs && texCoordAsIs) {
      // Nothing to place: only the negative indices change, on several threads.
      ParallelFor(faces.size(), kFaceBlock, [&faces](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f)
          for (CornerIdx& c : faces[f]) c = CornerIdx{AsIs(c.vertex), AsIs(c.normal), AsIs(c.texCoord)};
      });
    } else {
      for (Face& face : faces)
        for (CornerIdx& c : face) {
          c.vertex = vertexAsIs ? AsIs(c.vertex) : vertices_.Place(c.vertex);
          c.normal = normalAsIs ? AsIs(c.normal) : normals_.Place(c.normal);
          c.texCoord = texCoordAsIs ? AsIs(c.texCoord) : texCoords.Place(c.texCoord);
        }
    }
    vertices_.End(last);
    normals_.End(last);
    texCoords.End(lastTexCoords);
    part.faces = std::move(faces);
    return part;
  }

 private:
  static int32_t AsIs(int32_t index) { return index < 0 ? -1 : index; }

  PartValues<Vec3d> vertices_;
  PartValues<Vec3d> normals_;
};

// The mesh's parts, not dumped; its primitives' face counts go to `counts`
// and those it does not read to `unread` when given. A mesh whose positions
// are not read gives no part: its faces would draw nothing true.
GonsA MeshParts(const Xml_E& element, DeclaredCounts* counts, DAE_UnreadPrimitives* unread = nullptr) {
  GonsA model;
  if (element.Name() != "mesh") return model;
  // Sources are read only when they are used.
  const MeshSources sources = FindSources(element);
  std::vector<Vec3d> positions, normals;
  bool positionsUnread = false;
  if (!ReadPositionsAndNormals(sources, positions, normals)) {
    if (const std::optional<int32_t> stride = UnreadPositionStride(element, sources.inputs)) {
      positionsUnread = true;
      if (unread) {
        unread->positionsUnread = true;
        unread->positionStride = *stride;
      }
    }
  }
  // The faces of every primitive first, so that the last part can take the
  // shared lists over; each primitive notes its texture-coordinate list, one
  // per source (nearly always one for the whole mesh).
  struct Primitive {
    const Xml_E* element;
    FaceList faces;
    TexCoordList* texCoords;
  };
  std::vector<Primitive> primitives;
  std::vector<std::unique_ptr<TexCoordList>> texCoordLists;
  std::unordered_map<const Xml_E*, TexCoordList*> texCoordsBySource;
  for (const Xml_E& child : element.Children()) {
    const Text& name = child.Name();
    FaceList faces;
    if (name == "polylist" || name == "triangles") {
      if (!positionsUnread) faces = DAE_ReadPrimitives(child, sources.inputs, counts);
    } else if (name != "source" && name != "vertices") {
      DAE_PrintElement(child);
      if (const size_t kind = KindIndex(DAE_UnreadPrimitives::kKinds, name); unread && kind < unread->counts.size())
        ++unread->counts[kind];
    }
    if (faces.empty()) continue;
    const Xml_E* source = TexCoordSource(child, sources);
    TexCoordList*& list = texCoordsBySource[source];
    if (!list) list = texCoordLists.emplace_back(std::make_unique<TexCoordList>(source)).get();
    list->lastPart = primitives.size();
    primitives.push_back({&child, std::move(faces), list});
  }
  PartBuilder builder(positions, normals);
  for (size_t i = 0; i < primitives.size(); ++i) {
    TexCoordList& texCoords = *primitives[i].texCoords;
    if (!texCoords.read && texCoords.source) texCoords.values = DAE_ReadSource2(*texCoords.source).points;
    texCoords.read = true;
    model.push_back(builder.Build(Text(DAE_Attribute(*primitives[i].element, "material")),
                                  std::move(primitives[i].faces), i + 1 == primitives.size(), texCoords.places,
                                  i == texCoords.lastPart));
  }
  return model;
}

}  // namespace

std::vector<DAE_Geometry> DAE_ReadGeometries(const Xml_E& element) {
  size_t meshDumps = 0;
  return DAE_ReadGeometries(element, meshDumps);
}

std::vector<DAE_Geometry> DAE_ReadGeometries(const Xml_E& element, size_t& dumps, DeclaredCounts* counts,
                                             std::vector<DAE_UnreadPrimitives>* unread) {
  std::vector<DAE_Geometry> geometries;
  if (element.Name() != "library_geometries") return geometries;
  for (const Xml_E& child : element.Children()) {
    if (child.Name() != "geometry") continue;
    const Xml_E* mesh = child.FindSelfOrDescendant("mesh");
    if (!mesh) continue;
    DAE_UnreadPrimitives left;
    GonsA model = MeshParts(*mesh, counts, &left);
    if (unread && left != DAE_UnreadPrimitives()) {
      left.geometry = Text(DAE_Attribute(child, "id"));
      unread->push_back(std::move(left));
    }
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
    geometries.emplace_back(Text(DAE_Attribute(child, "id")), std::move(model));
  }
  return geometries;
}

GonsA DAE_ReadMesh(const Xml_E& element) {
  GonsA model = MeshParts(element, nullptr);
  DumpQMO(model);
  return model;
}

int32_t DAE_AccessorStride(const Xml_E& element) {
  const Xml_E* accessor = element.FindSelfOrDescendant("accessor");
  if (!accessor) return 1;
  const std::string_view stride = DAE_Attribute(*accessor, "stride");
  return stride.empty() ? 1 : ReadInt32(stride);
}

namespace {

// A source's id, its "float_array" and the stride of its "technique_common"
// accessor; no array without either.
struct SourceParts {
  Text id;
  const Xml_E* floats = nullptr;
  int32_t stride = 1;
};

SourceParts ReadSourceParts(const Xml_E& element) {
  SourceParts parts;
  if (element.Name() != "source") return parts;
  parts.id = Text(DAE_Attribute(element, "id"));
  const Xml_E* floats = element.FindSelfOrDescendant("float_array");
  const Xml_E* technique = element.FindSelfOrDescendant("technique_common");
  if (!floats || !technique) return parts;
  parts.floats = floats;
  parts.stride = DAE_AccessorStride(*technique);
  return parts;
}

// The array as points of three components: none for another stride.
std::vector<Vec3d> Points3(const SourceParts& parts, DecimalForms forms = DecimalForms::kDigits) {
  if (!parts.floats || parts.stride != 3) return {};
  return ParseVec3dBlocks(DAE_Value(*parts.floats), kBlankSeparators, forms);
}

// The first two numbers of each whole point of the stride (2 or more).
std::vector<Vec2d> Points2(const SourceParts& parts) {
  if (!parts.floats || parts.stride < 2) return {};
  return ParseVec2dStrideBlocks(DAE_Value(*parts.floats), kBlankSeparators, static_cast<size_t>(parts.stride));
}

}  // namespace

DAE_Source DAE_ReadSource(const Xml_E& element) {
  const SourceParts parts = ReadSourceParts(element);
  DAE_Source source(parts.id);
  source.points3 = Points3(parts);
  if (parts.stride == 2) source.points2 = Points2(parts);
  return source;
}

DAE_Source3 DAE_ReadSource3(const Xml_E& element, DecimalForms forms) {
  const SourceParts parts = ReadSourceParts(element);
  DAE_Source3 out(parts.id);
  out.points = Points3(parts, forms);
  return out;
}

DAE_Source2 DAE_ReadSource2(const Xml_E& element) {
  const SourceParts parts = ReadSourceParts(element);
  DAE_Source2 out(parts.id);
  out.points = Points2(parts);
  return out;
}

DAE_VertexInputs DAE_ReadVertices(const Xml_E& element) {
  DAE_VertexInputs inputs;
  if (element.Name() != "vertices") return inputs;
  for (const Xml_E& input : element.Children()) {
    if (input.Name() != "input") continue;
    const std::string_view semantic = DAE_Attribute(input, "semantic");
    if (semantic == "POSITION") {
      inputs.positionSource = Text(InputSource(input));
      inputs.position = 0;
    } else if (semantic == "NORMAL") {
      inputs.normal = 0;
    } else if (semantic == "TEXCOORD") {
      inputs.texCoordSource = Text(InputSource(input));
      inputs.texCoord = 0;
    }
  }
  return inputs;
}

DAE_PrimitiveData DAE_ReadPrimitiveData(const Xml_E& element) {
  DAE_PrimitiveData d;
  if (element.Name() != "polylist" && element.Name() != "triangles") return d;
  d.count = ReadInt32(DAE_Attribute(element, "count"));
  for (const Xml_E& child : element.Children()) {
    const Text& name = child.Name();
    if (name == "input") {
      const int32_t offset = ReadInt32(DAE_Attribute(child, "offset"));
      const std::string_view semantic = DAE_Attribute(child, "semantic");
      if (semantic == "VERTEX") d.vertexOffset = offset;
      if (semantic == "NORMAL") d.normalOffset = offset;
      if (semantic == "TEXCOORD") d.texCoordOffset = offset;
      // Every input takes its place in the tuple, whatever its semantic.
      d.maxOffset = std::max(d.maxOffset, offset);
    } else if (name == "vcount") {
      d.vcount = ParseIntBlocks(DAE_Value(child), kBlankSeparators);
    } else if (name == "p") {
      d.p = ParseIntBlocks(DAE_Value(child), kBlankSeparators);
    }
  }
  if (element.Name() == "triangles" && d.vcount.empty() && d.count > 0) {
    // Faces beyond the tuples would be empty and dropped: never more entries than "p" can fill.
    const int64_t filled = (TupleCount(d) + 2) / 3;
    d.vcount.assign(static_cast<size_t>(std::min<int64_t>(d.count, filled)), 3);
  }
  return d;
}

FaceList DAE_ReadPrimitives(const Xml_E& element, const DAE_VertexInputs& inputs, DeclaredCounts* declared) {
  const DAE_PrimitiveData d = DAE_ReadPrimitiveData(element);
  if (d.vertexOffset < 0) return FaceList();
  // The faces it declares: "count" as written, or its "vcount" entries when there are more.
  DeclaredCount faceCount = ReadDeclaredCount(DAE_Attribute(element, "count"));
  if (!faceCount.Exceeds(d.vcount.size())) faceCount = d.vcount.size();
  auto sayHeld = [&](uint64_t held) {
    if (declared) declared->Add("faces", faceCount, held, DeclaredCounts::Where::kInside);
  };
  if (d.p.empty()) {
    sayHeld(0);
    return FaceList();
  }
  const int64_t width = TupleWidth(d);
  const auto tuples = static_cast<uint64_t>(TupleCount(d));
  const auto length = static_cast<int64_t>(d.p.size());
  const int64_t v = d.vertexOffset;
  const int64_t n = d.normalOffset >= 0 ? d.normalOffset : inputs.normal;
  const int64_t t = d.texCoordOffset >= 0 ? d.texCoordOffset : inputs.texCoord;
  auto index = [&](int64_t offset, uint64_t tuple) -> int32_t {
    if (offset < 0) return -1;
    const int64_t at = offset + static_cast<int64_t>(tuple) * width;
    return at < length ? d.p[static_cast<size_t>(at)] : -1;
  };
  // Each entry takes its count of tuples (read unsigned), as many as are
  // left: the tuples before an entry are the sum of the counts before it, up
  // to all of them. Runs on several threads: blocks of entries sum their
  // counts and count their faces, then make them in place. A face of fewer
  // than three corners is made too: the conversion leaves it out and says so.
  const std::vector<int32_t>& counts = d.vcount;
  const size_t blocks = (counts.size() + kFaceBlock - 1) / kFaceBlock;
  std::vector<uint64_t> tuplesBefore(blocks + 1, 0);
  std::vector<size_t> facesBefore(blocks + 1, 0);
  ParallelFor(counts.size(), kFaceBlock, [&](size_t begin, size_t end) {
    uint64_t sum = 0;
    for (size_t k = begin; k < end; ++k) sum += static_cast<uint32_t>(counts[k]);
    tuplesBefore[begin / kFaceBlock + 1] = sum;
  });
  for (size_t b = 0; b < blocks; ++b) tuplesBefore[b + 1] += tuplesBefore[b];
  sayHeld(WholeEntries(counts, tuplesBefore, static_cast<uint64_t>(length / width)));
  // Calls face(k, first tuple, corners) for every entry that makes a face.
  auto forEachFace = [&](size_t begin, size_t end, auto face) {
    uint64_t next = std::min(tuplesBefore[begin / kFaceBlock], tuples);
    for (size_t k = begin; k < end && next < tuples; ++k) {
      const uint64_t take = std::min<uint64_t>(static_cast<uint32_t>(counts[k]), tuples - next);
      face(next, take);
      next += take;
    }
  };
  ParallelFor(counts.size(), kFaceBlock, [&](size_t begin, size_t end) {
    size_t made = 0;
    forEachFace(begin, end, [&made](uint64_t, uint64_t) { ++made; });
    facesBefore[begin / kFaceBlock + 1] = made;
  });
  for (size_t b = 0; b < blocks; ++b) facesBefore[b + 1] += facesBefore[b];
  FaceList faces = ListTouchedOnAllCores<Face>(facesBefore[blocks]);
  ParallelFor(counts.size(), kFaceBlock, [&](size_t begin, size_t end) {
    size_t f = facesBefore[begin / kFaceBlock];
    forEachFace(begin, end, [&](uint64_t first, uint64_t take) {
      Face& face = faces[f++];
      face.resize(static_cast<size_t>(take));
      for (uint64_t k = 0; k < take; ++k)
        face[static_cast<size_t>(k)] = CornerIdx{index(v, first + k), index(n, first + k), index(t, first + k)};
    });
  });
  return faces;
}

FaceList DAE_ReadPolylist(const Xml_E& element, const DAE_VertexInputs& inputs, DeclaredCounts* counts) {
  return element.Name() == "polylist" ? DAE_ReadPrimitives(element, inputs, counts) : FaceList();
}

FaceList DAE_ReadTriangles(const Xml_E& element, const DAE_VertexInputs& inputs, DeclaredCounts* counts) {
  return element.Name() == "triangles" ? DAE_ReadPrimitives(element, inputs, counts) : FaceList();
}
