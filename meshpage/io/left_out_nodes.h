// What a scene reader (VRML, classic or XML X3D) leaves out where it reads
// shapes: geometry nodes of the kinds it does not read (a Box, a Text), and
// shapes whose geometry or coordinates come by USE, which it does not
// follow. It is said once per conversion, with the counts, so that a house
// without its windows, or two shapes of twelve, are never taken for the
// whole file.
//
//   LeftOutNodes leftOut(kX3dGeometry, kReadsFaceSets);
//   leftOut.AddIfLeftOut(word);   // a node's type: "Box" counts, "Transform" and "IndexedFaceSet" not
//   leftOut.AddShapesByUse(1);
//   leftOut.Tell(context, !model.empty());
//   // "meshpage: left out (only IndexedFaceSet shapes are read, USE is not
//   //  followed): 105 Box, 1 Cylinder, 9 shapes by USE: <path>"
//
// A table holds a language's geometry node kinds, sorted: the kinds are said
// in its order (alphabetical, whatever the file's order), the shapes by USE
// last. Counting is a few compares per node and allocates nothing. The
// readers count only where they look for shapes (vrml_shape.h, x3d.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"

using GeometryKinds = std::span<const std::string_view>;

// The shape nodes of VRML 1.0.
inline constexpr std::string_view kVrml1Geometry[] = {
    "AsciiText", "Cone", "Cube", "Cylinder", "IndexedFaceSet", "IndexedLineSet", "PointSet", "Sphere",
};
// The geometry nodes of X3D, classic or XML: VRML 97's ten (Box, Cone,
// Cylinder, ElevationGrid, Extrusion, IndexedFaceSet, IndexedLineSet,
// PointSet, Sphere, Text) and those X3D added.
inline constexpr std::string_view kX3dGeometry[] = {
    "Arc2D", "ArcClose2D", "Box", "Circle2D", "Cone", "Cylinder", "Disk2D", "ElevationGrid", "Extrusion",
    "GeoElevationGrid", "IndexedFaceSet", "IndexedLineSet", "IndexedQuadSet", "IndexedTriangleFanSet",
    "IndexedTriangleSet", "IndexedTriangleStripSet", "LineSet", "NurbsCurve", "NurbsPatchSurface",
    "NurbsSweptSurface", "NurbsSwungSurface", "NurbsTrimmedSurface", "PointSet", "Polyline2D", "Polypoint2D",
    "QuadSet", "Rectangle2D", "Sphere", "Text", "TriangleFanSet", "TriangleSet", "TriangleSet2D", "TriangleStripSet",
};

// What the readers read: the VRML reader face sets, the XML X3D reader face
// and line sets.
inline constexpr std::string_view kReadsFaceSets[] = {"IndexedFaceSet"};
inline constexpr std::string_view kReadsFaceAndLineSets[] = {"IndexedFaceSet", "IndexedLineSet"};

class LeftOutNodes {
 public:
  static constexpr size_t kMaxKinds = 64;

  // No kinds: counts only shapes by USE.
  LeftOutNodes() = default;
  // A sorted table of at most kMaxKinds kinds, and those of them the reader reads.
  LeftOutNodes(GeometryKinds kinds, GeometryKinds read);

  // The word's place in the table (exact, case-sensitive), or -1 when it
  // names no geometry node.
  int KindOf(std::string_view word) const;
  bool IsRead(int kind) const;
  // One node of the kind (a place in the table) left out.
  void Add(int kind);
  // A node of the word's kind, when the kind is not read: counted (true).
  bool AddIfLeftOut(std::string_view word);
  void AddShapesByUse(uint64_t shapes);

  bool Empty() const;
  // "105 Box, 1 Cylinder, 9 shapes by USE"; empty when nothing was left out.
  Text Counts() const;
  // "left out (only IndexedFaceSet shapes are read, USE is not followed):
  // <Counts>"; empty when nothing was left out.
  Text Line() const;
  // Nothing when nothing was left out. Else, for a file the user chose that
  // gave no model, the line is why (NoteWhyNoModel: the conversion's "no model
  // read from it (...)" line gives it); for any other, it is said with the
  // file's path on the error stream, once per conversion (TellOnce: reader
  // selection may hand a file to its reader twice).
  void Tell(const ReadContext& context, bool modelRead) const;

 private:
  GeometryKinds kinds_;
  GeometryKinds read_;
  uint64_t readMask_ = 0;
  std::array<uint64_t, kMaxKinds> counts_{};
  uint64_t shapesByUse_ = 0;
};
