#include "meshpage/readers_bin/model_3ds.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "lib/messages/message_base.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/point_search.h"

namespace {

// The values of one object's list that a part's corners use, in order of
// first use, with each corner's index into them. Packing this short list
// gives the part that packing the whole list gives: both keep the distinct
// values in order of first reference. Values of the same bits are taken
// once, so the part comes packed already but for what the pack itself must
// decide (values equal without the same bits, such as 0.0 and -0.0, and
// values with a NaN): a file that writes every triangle's corners apart
// gives a list of its distinct points, not of its corners. A number outside
// the list names nothing: -1 (for a vertex kNoVertex, so that the conversion
// leaves the face out; a texture coordinate is left off). The file's values
// (From) become the model's (P) once per object.
template <class P, class From>
class UsedValues {
 public:
  explicit UsedValues(const std::vector<From>& all) : all_(all.size()), slot_(all.size(), -1) {
    for (size_t i = 0; i < all.size(); ++i) all_[i] = Convert(all[i]);
    same_ = FirstEqual(all_);
    for (size_t i = 0; i < same_.size(); ++i) {
      const int32_t first = same_[i];
      if (first < 0 || std::memcmp(&all_[first], &all_[i], sizeof(P)) != 0) same_[i] = static_cast<int32_t>(i);
      distinct_ += same_[i] == static_cast<int32_t>(i);
    }
  }

  // Room for the values of a part of corners corners: no more than the
  // list's distinct values.
  void Expect(size_t corners) { used_.reserve(std::min(corners, distinct_)); }

  int32_t Corner(uint16_t index) {
    if (index >= all_.size()) return -1;  // kNoVertex for a vertex
    const int32_t first = same_[index];
    int32_t& slot = slot_[first];
    if (slot < 0) {
      slot = Append(all_[first]);
      taken_.push_back(first);
    }
    return slot;
  }

  // The values used since the last call; the object's slots are free again.
  std::vector<P> Release() {
    for (int32_t i : taken_) slot_[i] = -1;
    taken_.clear();
    return std::move(used_);
  }

 private:
  static Vec3d Convert(const Vec3f& p) { return ToVec3d(p); }
  static Vec2d Convert(const Vec2f& t) { return Vec2d(t.u, t.v); }

  int32_t Append(const P& p) {
    used_.push_back(p);
    return static_cast<int32_t>(used_.size()) - 1;
  }

  std::vector<P> all_;
  // Per value of the object: the first value of the same bits (itself for
  // a NaN), whose slot the value takes.
  std::vector<int32_t> same_;
  size_t distinct_ = 0;
  std::vector<int32_t> slot_;  // per first value: its index in used_, -1 while unused
  std::vector<int32_t> taken_;
  std::vector<P> used_;
};

const std::vector<Vec3f>& VerticesOf(const Chunk3DS* chunk) { return chunk ? chunk->vertices : Chunk3DS::Empty().vertices; }
const std::vector<Vec2f>& TexCoordsOf(const Chunk3DS* chunk) {
  return chunk ? chunk->texCoords : Chunk3DS::Empty().texCoords;
}

// The mesh and face list the parts of an object come from; null when none.
struct ObjectMesh {
  const Chunk3DS* mesh = nullptr;
  const Chunk3DS* faceList = nullptr;
};
ObjectMesh MeshOf(const Chunk3DS& object) {
  if (object.id != kChunkObject) return {};
  const Chunk3DS* mesh = object.Find(kChunkTriMesh);
  const Chunk3DS* faceList = mesh ? mesh->Find(kChunkFaceList) : nullptr;
  return faceList ? ObjectMesh{mesh, faceList} : ObjectMesh{};
}

// One part of an object: the faces given by number (numbers at or above the
// face count dropped), over the values they use, with the material; kept
// only when it has something to draw, unpacked and without normals (the
// maker's Add gives them where it must). It holds the values its faces use,
// in order of first use.
template <class Numbers>
void AddPart(const Numbers& numbers, const std::vector<ChunkFace3DS>& faces, const GonsMtl& material,
             UsedValues<Vec3d, Vec3f>& usedVertices, UsedValues<Vec2d, Vec2f>& usedTexCoords, size_t child,
             ThreeDS_ModelMaker::ObjectParts& made) {
  Gons part;
  part.faces.reserve(numbers.size());
  usedVertices.Expect(3 * numbers.size());
  usedTexCoords.Expect(3 * numbers.size());
  for (const auto n : numbers) {
    if (n >= faces.size()) continue;
    const ChunkFace3DS& f = faces[n];
    Face face(3);
    const uint16_t corners[3] = {f.a, f.b, f.c};
    for (int k = 0; k < 3; ++k)
      face[k] = CornerIdx{usedVertices.Corner(corners[k]), -1, usedTexCoords.Corner(corners[k])};
    part.faces.push_back(std::move(face));
  }
  part.Assign(material);
  part.vertices = usedVertices.Release();
  part.texCoords = usedTexCoords.Release();
  if (!HasDrawing(part)) return;  // a group of no face, or none left
  made.parts.push_back(std::move(part));
  made.madeAt.push_back(child);
}

}  // namespace

GonsMtl Material3DS(const Chunk3DS& material) {
  GonsMtl m;
  m.SetColor(kDefaultPartColor);
  for (const Chunk3DS& c : material.children) {
    if (c.id == kChunkMatName) {
      m.SetName(c.name);
    } else if (c.id == kChunkMatDiffuse) {
      if (const Chunk3DS* color = c.Find(kChunkColorTrue)) m.SetColor(static_cast<int32_t>(color->value));
    } else if (c.id == kChunkMatTexMap) {
      if (const Chunk3DS* map = c.Find(kChunkMatMapName)) m.SetTexture(map->name);
    }
  }
  return m;
}

std::vector<GonsMtl> Materials3DS(const Chunk3DS& edit) {
  std::vector<GonsMtl> out;
  for (const Chunk3DS& material : edit.children)
    if (material.id == kChunkMaterial) out.push_back(Material3DS(material));
  return out;
}

ThreeDS_ModelMaker::ThreeDS_ModelMaker(std::vector<GonsMtl> materials, size_t childCount, bool lean)
    : materials_(std::move(materials)),
      meter_(MakeMeter("3DS to GonsA ...", static_cast<uint32_t>(childCount))),
      lean_(lean) {
  // emplace keeps the first material of a name
  for (size_t i = 0; i < materials_.size(); ++i) byName_.emplace(materials_[i].name, i);
}

ThreeDS_ModelMaker::~ThreeDS_ModelMaker() = default;

void ThreeDS_CountLists(const Chunk3DS& chunk, DeclaredCounts& counts, DeclaredCounts::Where where) {
  // Only the chunks of a mesh nest, a few levels deep.
  switch (chunk.id) {
    case kChunkVertexList:
      counts.Add(kThreeDSListsSaid[0], chunk.countWritten, chunk.vertices.size(), where);
      break;
    case kChunkMappingCoords:
      counts.Add(kThreeDSListsSaid[1], chunk.countWritten, chunk.texCoords.size(), where);
      break;
    case kChunkFaceList:
      counts.Add(kThreeDSListsSaid[2], chunk.countWritten, chunk.faces.size(), where);
      break;
    case kChunkMeshMatGroup:
      counts.Add(kThreeDSListsSaid[3], chunk.countWritten, chunk.faceNumbers.size(), where);
      break;
    default:
      break;
  }
  for (const Chunk3DS& child : chunk.children) ThreeDS_CountLists(child, counts, where);
}

bool ThreeDS_ObjectHasParts(const Chunk3DS& object) {
  // Every face is in a group's part or in the part of the faces no group names.
  const ObjectMesh m = MeshOf(object);
  return m.faceList && !m.faceList->faces.empty();
}

ThreeDS_ModelMaker::ObjectParts ThreeDS_ModelMaker::MakeParts(const Chunk3DS& object) const {
  ObjectParts made;
  const auto [mesh, faceList] = MeshOf(object);
  if (!faceList) return made;
  const std::vector<ChunkFace3DS>& faces = faceList->faces;
  made.meshed = true;
  made.faceRecords = faces.size();
  made.children = faceList->children.size();

  UsedValues<Vec3d, Vec3f> usedVertices(VerticesOf(mesh->Find(kChunkVertexList)));
  UsedValues<Vec2d, Vec2f> usedTexCoords(TexCoordsOf(mesh->Find(kChunkMappingCoords)));
  // Faces no group names; exporters write meshes without any group.
  std::vector<bool> named(faces.size(), false);
  // A group without a material of its name keeps the one the object's
  // previous group had; the first starts from the default part's.
  GonsMtl material = Gons().GetMtl();
  for (size_t child = 0; child < made.children; ++child) {
    const Chunk3DS& group = faceList->children[child];
    if (group.id != kChunkMeshMatGroup) continue;
    for (uint16_t n : group.faceNumbers)
      if (n < faces.size()) named[n] = true;
    if (const auto hit = byName_.find(group.name); hit != byName_.end()) material.Assign(materials_[hit->second]);
    AddPart(group.faceNumbers, faces, material, usedVertices, usedTexCoords, child, made);
  }
  // Those faces form one more part, with the default material.
  std::vector<size_t> rest;
  for (size_t n = 0; n < faces.size(); ++n)
    if (!named[n]) rest.push_back(n);
  AddPart(rest, faces, Gons().GetMtl(), usedVertices, usedTexCoords, made.children, made);
  return made;
}

void ThreeDS_ModelMaker::Add(ObjectParts made) {
  if (!made.meshed) return;
  // One step per face record and one per child of the face list; the
  // records are used as they stand, so their share passes at once. Each
  // part comes after the step of the group that made it.
  MessageBase& meter = *meter_;
  meter.SetTotal(static_cast<uint32_t>(made.faceRecords + made.children));
  for (size_t i = 0; i < made.faceRecords; ++i) meter.Step();
  size_t p = 0;
  for (size_t child = 0; child <= made.children; ++child) {
    if (child < made.children) meter.Step();
    for (; p < made.parts.size() && made.madeAt[p] == child; ++p) {
      Gons& part = made.parts[p];
      if (!lean_) {
        Pack(part);
        CalcNormal(part, 30);
      }
      model_.push_back(std::move(part));
    }
  }
}

void ThreeDS_ModelMaker::AddObject(const Chunk3DS& object) { Add(MakeParts(object)); }

GonsA ThreeDS_ModelMaker::Take() { return std::move(model_); }

GonsA ThreeDS_ToGonsA(const Chunk3DS& root) {
  GonsA model;
  if (root.id != kChunkMain3DS) return model;
  const Chunk3DS* edit = nullptr;
  for (const Chunk3DS& c : root.children)
    if (c.id == kChunkEdit3DS) {
      edit = &c;
      break;
    }
  if (!edit) return model;

  ThreeDS_ModelMaker maker(Materials3DS(*edit), edit->children.size());
  for (const Chunk3DS& child : edit->children) maker.AddObject(child);
  return maker.Take();
}

GonsA ThreeDS_FileModel(GonsA model, const Text& path) {
  NameAfterPath(model, path);
  return ResolveTexturePaths(std::move(model));
}
