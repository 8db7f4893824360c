// COLLADA meshes: the "library_geometries" element read into geometry
// records, each mesh made into a GonsA at once.
//
//   std::vector<DAE_Geometry> geometries = DAE_ReadGeometries(libraryGeometries);
//
// A mesh gives one part per "polylist" or "triangles" element, named by the
// element's material symbol, with the default colour. The mesh's positions
// are the first two three-component sources' one that the "vertices"
// element's POSITION input names, its normals the other (a source that a
// TEXCOORD input names is passed over: it holds no normals). A part's texture
// coordinates are the first two components (S, T) of each point of the
// source its TEXCOORD input names (its own last one, else the "vertices"
// element's), of any stride of 2 or more; when that names no such source, the
// mesh's only source of stride 2 (none when there are several). Parts that
// name different sources get each their own; one source is read once.
// A part holds only the positions, normals and texture coordinates its faces
// use, in order of first use; a corner index outside its list stays outside
// (Pack reads it as a zero value), so the packed part is the same as one over
// the mesh's whole lists. Each corner is read from the element's "p" list,
// one tuple per corner, as wide as the largest input offset plus one. Other
// primitives (lines, polygons, strips, fans), other input semantics and
// sources of other strides (but for texture coordinates) are left out; every
// mesh child the reader does not know is summarised on the error stream, and
// the primitives left out are counted by kind for the conversion to say. A
// mesh whose POSITION input names a source of another stride than 3 gives no
// part (its faces would draw nothing true); that stride is kept for the
// conversion to say.
// Every mesh model is dumped (DumpQMO), the first kDaeMaxMeshDumps of a
// document (all its geometry libraries together): a file of a million tiny
// meshes does not fill the disk with dumps.
//
// Nothing is checked against the lists: indices outside them are Pack's
// business. Counts in the file size nothing beyond what "p" really holds; a
// primitive whose "p" holds fewer faces than it declares is tallied for the
// file entry to say.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/parse/numbers.h"
#include "lib/xml/xml_element.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_xml/collada_document.h"

// The most meshes of one document that are dumped; one line on the error
// stream and in the debug dump says when there are more.
inline constexpr size_t kDaeMaxMeshDumps = 1000;

// The geometries with a mesh that gives at least one part; empty for an
// element not named "library_geometries". meshDumps counts the meshes of the
// document met so far, dumped or not (the limit's count). The faces each
// primitive declares against those it holds go to `counts` when given; the
// primitives not read, by kind, and the stride of positions not read, of
// each geometry whose mesh has any (also of one that gives no part) are
// appended to `unread` when given.
std::vector<DAE_Geometry> DAE_ReadGeometries(const Xml_E& element, size_t& meshDumps,
                                             DeclaredCounts* counts = nullptr,
                                             std::vector<DAE_UnreadPrimitives>* unread = nullptr);
// The same for a document of one library.
std::vector<DAE_Geometry> DAE_ReadGeometries(const Xml_E& element);
// The parts of a "mesh" element (dumped when there are any); unnamed, not
// turned or scaled.
GonsA DAE_ReadMesh(const Xml_E& element);

// A "source": its id, and its "float_array" as points of the stride of its
// "technique_common" accessor (3 or 2; no points for any other).
DAE_Source DAE_ReadSource(const Xml_E& element);
// Its id and points of stride 3 (none for another stride); positions take
// DecimalForms::kCoordinate (a number that is no number reads as NaN).
DAE_Source3 DAE_ReadSource3(const Xml_E& element, DecimalForms forms = DecimalForms::kDigits);
// Its id and the first two numbers of each whole point, of any stride of 2 or
// more (none for a smaller one, or one longer than the array).
DAE_Source2 DAE_ReadSource2(const Xml_E& element);
// The "stride" of the first "accessor" at or below the element; 1 without
// accessor or stride.
int32_t DAE_AccessorStride(const Xml_E& element);
// Which semantics a "vertices" element has inputs of, and its POSITION and
// TEXCOORD sources.
DAE_VertexInputs DAE_ReadVertices(const Xml_E& element);
// A "polylist" or "triangles" element's inputs, count and lists. A
// "triangles" element without "vcount" gets faces of 3 corners, as many as
// "count" says, but never more than its tuples can fill.
DAE_PrimitiveData DAE_ReadPrimitiveData(const Xml_E& element);
// The faces of a "polylist" or "triangles" element: corners of (vertex,
// normal, texture coordinate) indices, -1 for none. A primitive without its
// own NORMAL or TEXCOORD input reads that index at offset 0 when the mesh's
// "vertices" element has an input of that semantic. A face of fewer than 3
// corners is dropped; "vcount" entries are read as unsigned counts (-1 takes
// every corner left). With counts, the faces the element declares ("count",
// or its "vcount" entries when there are more) against those whose corners
// all lie in whole tuples of "p" go there ("faces").
FaceList DAE_ReadPrimitives(const Xml_E& element, const DAE_VertexInputs& inputs,
                            DeclaredCounts* counts = nullptr);
// DAE_ReadPrimitives for an element of that name, else no faces.
FaceList DAE_ReadPolylist(const Xml_E& element, const DAE_VertexInputs& inputs, DeclaredCounts* counts = nullptr);
FaceList DAE_ReadTriangles(const Xml_E& element, const DAE_VertexInputs& inputs, DeclaredCounts* counts = nullptr);
