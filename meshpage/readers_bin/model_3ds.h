// The model of a 3DS chunk tree: one part per face material group of each
// mesh object. The binary 3DS reader and the qx3 reader both end here.
//
//   GonsA model = ThreeDS_ToGonsA(ParseMain3DS(bytes));
//
// Only the first EDIT3DS below the root is used; the keyframer is not. Every
// OBJECT with a TRIMESH and a FACEL gives, for each of its material groups in
// order, a part of the group's faces (numbers at or above the face count are
// dropped, repeats kept) with the object's vertices and texture coordinates,
// packed and given normals at 30 degrees. The faces that no group names
// (all of them in a mesh written without groups) give one more part after the
// groups', with the default material. A part without faces is not kept. A
// corner names vertex and texture coordinate by the same number; vertex
// numbers outside the lists read as Pack reads them (zero values). A group
// whose name matches a material (the first of that name) takes it; otherwise
// the part keeps the material the object's previous group had (the default
// for its first group). No axis is turned and nothing is scaled.
//
// Work stays linear in the tree: a group's part is built from the values its
// faces use (the same result as packing all of the object's values), and
// materials are looked up by name in a hash. The file entries need not hold
// the whole tree: ThreeDS_ModelMaker takes the editor's objects one at a time.
#pragma once
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "meshpage/io/declared_counts.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_bin/chunk_tree_3ds.h"

// The model of the tree; no parts unless the root is MAIN3DS holding an EDIT3DS.
// The model has no name.
GonsA ThreeDS_ToGonsA(const Chunk3DS& root);

// What both file entries give: the model of the file, named after it
// (modified flag set), texture names resolved beside it.
GonsA ThreeDS_FileModel(GonsA model, const Text& path);

// One material per MATERIAL child of the editor chunk, in file order
// (Material3DS of each).
std::vector<GonsMtl> Materials3DS(const Chunk3DS& edit);
// A MATERIAL chunk's name, texture file name as stored, diffuse colour
// (0xC0C0C0 without one); a later child of the same kind overrides an earlier one.
GonsMtl Material3DS(const Chunk3DS& material);

// Whether ThreeDS_ModelMaker::AddObject gives the object any part.
bool ThreeDS_ObjectHasParts(const Chunk3DS& object);

// What the counted lists are said as, in this order: vertex, texture-coordinate,
// face and material group lists.
inline constexpr const char* kThreeDSListsSaid[] = {"vertices", "texture coordinates", "faces",
                                                    "faces of material groups"};
// The counted lists of a chunk's subtree (their counts as the XML form
// writes them, countWritten) against the entries they hold, into counts
// (where: a shortfall's place, the same for all of them).
void ThreeDS_CountLists(const Chunk3DS& chunk, DeclaredCounts& counts,
                        DeclaredCounts::Where where = DeclaredCounts::Where::kInside);

class MessageBase;

// The model of one editor chunk, its objects given one at a time in file
// order after all of its materials are known; what ThreeDS_ToGonsA gives
// for a tree holding that editor chunk.
//
//   ThreeDS_ModelMaker maker(Materials3DS(edit), edit.children.size());
//   for (const Chunk3DS& child : edit.children) maker.AddObject(child);
//   GonsA model = maker.Take();
class ThreeDS_ModelMaker {
 public:
  // childCount: the editor chunk's children, for the meter. Lean parts are
  // left without normals and not packed further (values of the same bits
  // are taken once as they are read), for a caller that packs the model and
  // computes its normals afresh (ReadOptions::normalsRedone).
  ThreeDS_ModelMaker(std::vector<GonsMtl> materials, size_t childCount, bool lean = false);
  ~ThreeDS_ModelMaker();
  // The parts of an OBJECT chunk; any other chunk gives none.
  void AddObject(const Chunk3DS& object);
  GonsA Take();

  // AddObject in two halves. MakeParts reads the object and changes nothing
  // of the maker, so several threads may make the parts of several objects
  // at once; Add then joins them to the model in file order, on the maker's
  // thread, with the meter's steps, packing them and giving them normals
  // unless lean.
  struct ObjectParts {
    bool meshed = false;  // a mesh with a face list: it moves the meter
    size_t faceRecords = 0, children = 0;  // of the face list
    GonsA parts;
    std::vector<size_t> madeAt;  // per part: its group's child number (children for the rest)
  };
  ObjectParts MakeParts(const Chunk3DS& object) const;
  void Add(ObjectParts made);

 private:
  std::vector<GonsMtl> materials_;
  std::unordered_map<Text, size_t> byName_;
  std::unique_ptr<MessageBase> meter_;
  bool lean_;
  GonsA model_;
};
