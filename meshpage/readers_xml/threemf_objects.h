// 3MF objects: the mesh of one "object" (its vertices, texture vertices and
// triangles) becomes one or more parts, coloured and textured through the
// resources of its "resources" element.
//
//   GonsA parts = ThreeMF_ReadObject(objectElement, resources);
//
// The triangle list is cut into runs of consecutive triangles with the same
// property group ("pid") and colour ("colorid" or "p1", whichever is written
// later; a triangle with "p2" starts a run only by a change of "pid"). Each
// run gives a part with the colour and texture its colour id names; a run
// whose last triangle had "p2" takes its texture and texture coordinates from
// the texture-coordinate group its "pid" names (the object's "pid" for
// triangles without one; see ThreeMF_Resources::Tex2dGroupOf), and later
// runs keep those coordinates as the list their indices point into. An object that gave one
// part takes the colour of its own "materialid", then of its "colorid".
// Normals are computed at a 30 degree crease angle, unless the caller
// computes them afresh.
//
// Each part holds only the vertices and texture coordinates its faces use,
// in the order they are first used (so a mesh of many runs costs what its
// triangles cost, and packing gives what the whole lists would give). A
// corner whose "v1", "v2" or "v3" is not written or names no vertex of the
// list (negative, past its end; every index of an object without vertices)
// names no vertex (kNoVertex): the conversion leaves its face out and says
// so. A texture index outside a non-empty texture-coordinate list names
// nothing: only that corner goes without a texture coordinate, with one debug
// line per object; into an empty texture-coordinate list an index means none.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "lib/xml/xml_element.h"
#include "meshpage/model/gons.h"
#include "meshpage/model/vectors.h"
#include "meshpage/readers_xml/threemf_compact.h"
#include "meshpage/readers_xml/threemf_resources.h"

struct ThreeMF_LeftOut;

// How meshes are read: the lists the parse kept beside the tree (null: the
// tree holds all), whether normals are left to the caller
// (ReadOptions::normalsRedone), and where what is left out is counted (null:
// nowhere; threemf_placements.h).
struct ThreeMF_MeshWay {
  const ThreeMF_Compact* compact = nullptr;
  bool normalsRedone = false;
  ThreeMF_LeftOut* leftOut = nullptr;
};

// The parts of an "object" element (an empty model for any other element),
// from the first "mesh" below it.
GonsA ThreeMF_ReadObject(const Xml_E& object, const ThreeMF_Resources& resources);
// The same with the object's mesh already found (null: none).
GonsA ThreeMF_ReadObjectMesh(const Xml_E& object, const Xml_E* mesh, const ThreeMF_Resources& resources,
                             const ThreeMF_MeshWay& way = {});

// The "x", "y", "z" of every "vertex" child (missing or unreadable values
// read as 0), and the vertices of compact runs where their markers stand.
std::vector<Vec3d> ThreeMF_ReadVertices(const Xml_E& vertices, const ThreeMF_Compact* compact = nullptr);
// The "u", "v" of every "texturevertex" child.
std::vector<Vec2d> ThreeMF_ReadTextureVertices(const Xml_E& textureVertices);
// The parts of a "triangles" element, one per run;
// lostTexCoords counts the texture indices left out for lying outside their list;
// objectPid is the "pid" of the object they belong to. With leftOut, the
// colours of base material groups the triangles would take are counted: the
// triangles whose own "pid" names one, and the object once when its "pid"
// names one and a triangle without a "pid" of its own takes it.
GonsA ThreeMF_ReadTriangles(const Xml_E& triangles, std::span<const Vec3d> vertices,
                            const std::vector<Vec2d>& textureVertices, const ThreeMF_Resources& resources,
                            size_t* lostTexCoords = nullptr, std::string_view objectPid = {},
                            const ThreeMF_Compact* compact = nullptr, ThreeMF_LeftOut* leftOut = nullptr);
// Normals at 30 degrees for every part without any (every part when forced).
GonsA ThreeMF_CompleteNormals(GonsA model, bool force);
