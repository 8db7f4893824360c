// AMF files (the XML format for 3D printing), plain or packed in a ZIP archive
// (compressed AMF), read into a GonsA.
//
//   {.name = "AMF", .extensions = {"amf"}, .xmlRoot = "amf", .entry = AMF_FileToGonsA}
//
// Every "mesh" below the root, at any depth, gives one part per "volume"
// child that has triangles left: the volume's triangles over the mesh's vertices (and vertex
// normals), its colour, its last "metadata" text as the material name, and
// a texture made of the channels its first triangle's "texmap" names (see
// amf_textures.h). The root's "unit" scales the model to millimetres. Object
// ids, materials, constellations (no placement), edges and colours of
// objects, vertices or triangles are not read; the file's axes are kept.
//
// What that leaves out of the picture is said once per file (TellLeftOut):
//
//   meshpage: left out (only a volume's own color is read, constellations
//   are not placed): 1 constellation, 2 object colors, 12 triangle colors,
//   4 vertex colors, 1 volume color by material: <path>
//
// AMF colours a triangle by its own colour, else each corner by its
// vertex's, else by the volume's, the object's, the material's (a volume's
// "materialid"), in that order; a colour counts where it would show on a
// triangle drawn (one whose corners all name vertices): a triangle's and
// a vertex's where no triangle colour hides it (each vertex once), an
// object's when it would colour a volume that gives a part (each object
// once), a material's for each such volume in an object without colour. A
// constellation counts when one of its instances names an object drawn or
// another constellation.
//
// A part holds only the vertices its triangles use, renumbered in order of
// first use; a corner whose "v1", "v2" or "v3" is missing or names a vertex
// outside the mesh's list names no vertex (kNoVertex): the conversion leaves
// the triangle out and says so. A part without normals gets them at a 30
// degree crease angle.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/model/vectors.h"

// The vertex data of one "mesh": both lists in document order, filled each on
// its own (the i-th normal is the i-th vertex's only when every vertex has one).
struct AmfVertices {
  std::vector<Vec3d> coordinates;
  std::vector<Vec3d> normals;
};

// What a triangle's "texmap" (or "map") gives.
struct AmfTriangle {
  bool hasTexture = false;  // all six coordinates are there
  Text rTexId, gTexId, bTexId, aTexId;
  Vec2d uv1, uv2, uv3;
  // "R=<red> G=<green> B=<blue> a=<alpha> ", each group followed by one blank.
  Text ToText() const;
};

// What the reader leaves out of a file, counted where it would show.
struct AmfLeftOut {
  uint64_t constellations = 0;
  uint64_t objectColors = 0;
  uint64_t triangleColors = 0;
  uint64_t vertexColors = 0;
  uint64_t volumesByMaterial = 0;
  // "left out (only a volume's own color is read, constellations are not
  // placed): 1 constellation, 2 object colors, ..." (only the reasons of what
  // counts); empty when nothing counted.
  Text Line() const;
  bool operator==(const AmfLeftOut&) const = default;
};

// The factor of the root's "unit" text to millimetres: "millimeter" 1,
// "meter" 1000, "inch" 25.4, "feet" 304.8; anything else 1 (matched exactly).
double AmfUnitFactor(const Text* unit);

// The entry: the file, or the first "*.amf" of a ZIP archive; no parts (and no
// name) for an archive that cannot be unpacked or holds no such file, and
// for a root not named "amf". Textures are written, the model is scaled by
// the unit and named after the path. What is left out is said.
GonsA AMF_FileToGonsA(const ReadContext& context);
// The parts of every "mesh" within the element (itself included), in
// document order, neither scaled nor textured. With leftOut, what is left out
// is counted there (the element stands for the root: its materials,
// objects and constellations).
GonsA AMF_ToGonsA(const Xml_E& element, AmfLeftOut* leftOut = nullptr);
// The same for AMF text, parsed as the entry parses a file: the vertices and
// triangles of big meshes are kept in compact lists beside the tree (the
// parts and the counts are the same).
GonsA AMF_CompactToGonsA(std::string_view text, AmfLeftOut* leftOut = nullptr);
// One "mesh": one part per "volume" child with triangles; none when the
// element is no mesh.
GonsA AMF_mesh_To(const Xml_E& mesh);
// The first "vertices" below the mesh: of each child, every "coordinates" and
// "normal" child.
AmfVertices AMF_vertices_To(const Xml_E& mesh);
// "x", "y", "z" of a "coordinates" element ("nx", "ny", "nz" of a "normal");
// (0, 0, 0) for another element.
Vec3d AMF_coordinates_To(const Xml_E& element);
Vec3d AMF_normal_To(const Xml_E& element);
// One "volume" over its mesh's vertices.
Gons AMF_volume_To(const Xml_E& volume, const AmfVertices& vertices);
// A "texmap" or "map" element; no texture for any other.
AmfTriangle AMF_texmap_To(const Xml_E& element);
