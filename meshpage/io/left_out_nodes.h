// What a reader leaves out where it reads, said once per conversion in one
// line with counts, so that a house without its windows, two shapes of
// twelve, or nine objects piled up where a plate spreads them are never
// taken for the whole file:
//
//   meshpage: left out (<what the reader does not do>): <counts>: <path>
//
// LeftOutNodes counts for a scene reader (VRML, classic or XML X3D):
// geometry nodes of the kinds it does not read (a Box, a Text, the instance
// of a PROTO), face sets it cannot read, Inline nodes, whose files it does
// not read, shapes that come by USE (a shape, or a group of them, named
// again, or a shape whose geometry is named), coordinate nodes that come by
// USE (a face or line set's, which then gives nothing) and the material or
// appearance of a shape drawn that comes by USE (drawn without its colour),
// and its texture or texture coordinates by USE (drawn without them), which
// it does not follow, the colour nodes of shapes drawn (a "Color" of
// a face set), which it does not read, and transform nodes that move, turn
// or scale shapes it reads (IsShapeDrawn), which it does not apply.
//
//   LeftOutNodes leftOut(kX3dGeometry, kReadsFaceSets);
//   leftOut.AddIfLeftOut(word);   // a node's type: "Box" counts, "Transform" and "IndexedFaceSet" not
//   leftOut.AddOther("MyBox");    // a PROTO's instance as geometry
//   leftOut.AddShapesByUse(9);
//   leftOut.AddCoordinatesByUse("Coordinate");
//   leftOut.AddTransform("Transform");
//   leftOut.Tell(context, !model.empty());
//   // "meshpage: left out (only IndexedFaceSet shapes are read, USE is not
//   //  followed, transforms are not applied): 105 Box, 1 Cylinder, 1 MyBox,
//   //  2 Transform, 1 Coordinate by USE, 9 shapes by USE: <path>"
//
// A table holds a language's geometry node kinds, sorted. The kinds are said
// in alphabetical order (whatever the file's order), those of the table, the
// transforms and the others together, then the face sets a shape left after
// its first, the nodes by USE (coordinate, material and texture nodes, in
// alphabetical order), the shapes by USE last. Counting a
// kind of the table, a transform or coordinates is a few compares and
// allocates nothing; another kind costs a name kept once. The readers count only where they look for shapes
// (vrml_shape.h, vrml_walkers.h, vrml_transforms.h, x3d.h).
//
// Readers of other leftovers (3MF placements, COLLADA transforms) say theirs
// with the same line: LeftOutLine of their counts, told by TellLeftOut.
// TransformChanges tells every reader whether a transform's value changes
// what it places (an identity changes nothing and is never said).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <vector>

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

// The transform nodes of VRML 1 and of VRML 2 and X3D (only "Transform"), sorted.
inline constexpr std::string_view kTransformNodes[] = {"MatrixTransform", "Rotation", "Scale", "Transform",
                                                       "Translation"};
// The coordinate nodes of VRML 2 and X3D, and of VRML 1 ("Coordinate3"), sorted.
inline constexpr std::string_view kCoordinateNodes[] = {"Coordinate", "Coordinate3", "CoordinateDouble"};
// The nodes a shape's colour comes from (VRML 1 has no Appearance), sorted.
inline constexpr std::string_view kMaterialNodes[] = {"Appearance", "Material"};
// The colour nodes of a face or line set, which are not read, sorted.
inline constexpr std::string_view kColorNodes[] = {"Color", "ColorRGBA"};
// The texture nodes of VRML 2 and X3D, and of VRML 1 ("Texture2"), sorted.
inline constexpr std::string_view kTextureNodes[] = {"ImageTexture", "MovieTexture", "MultiTexture", "PixelTexture",
                                                     "Texture2"};
// The texture coordinate nodes of VRML 2 and X3D, and of VRML 1
// ("TextureCoordinate2"), sorted.
inline constexpr std::string_view kTextureCoordinateNodes[] = {"MultiTextureCoordinate", "TextureCoordinate",
                                                               "TextureCoordinate2", "TextureCoordinateGenerator"};
// The fields of an X3D HAnimHumanoid that list, mostly by USE, the nodes its
// skeleton holds; no part of the scene drawn. Sorted.
inline constexpr std::string_view kHumanoidLists[] = {"joints", "segments", "sites", "viewpoints"};
// The nodes said when a USE stands in their place: the coordinate,
// material, texture and texture coordinate nodes, sorted.
inline constexpr std::string_view kNodesByUse[] = {
    "Appearance",   "Coordinate",   "Coordinate3",            "CoordinateDouble",  "ImageTexture",
    "Material",     "MovieTexture", "MultiTexture",           "MultiTextureCoordinate",
    "PixelTexture", "Texture2",     "TextureCoordinate",      "TextureCoordinate2", "TextureCoordinateGenerator"};

// The kind's place in a sorted table of kinds (exact, case-sensitive); the
// table's size for a word of no kind.
size_t KindIndex(std::span<const std::string_view> sorted, std::string_view kind);
// The kind stands in the sorted table.
inline bool IsKindOf(std::span<const std::string_view> sorted, std::string_view kind) {
  return KindIndex(sorted, kind) < sorted.size();
}

// a + b, or the largest count when that overflows (shapes by USE of
// groups that use groups can multiply without end).
inline uint64_t AddCounts(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

// What a scene reader found of one shape: the kind of its geometry (a place
// in the table; -1 for none), or the type of another node as its geometry
// (a PROTO's instance); whether it or its geometry comes by USE; the kind of
// the coordinate node its coordinates come from by USE (of kCoordinateNodes;
// empty when they do not); whether it has coordinates of its own, and
// whether a CoordinateDouble stands below it. Of a shape drawn (with faces
// or lines) also: the kind of the node its colour comes from by USE (of
// kMaterialNodes), the type of a colour node of its geometry ("Color",
// "ColorRGBA"), which is not read, and the kinds of the nodes its texture
// (of kTextureNodes) and its texture coordinates (of
// kTextureCoordinateNodes) come from by USE; empty when there is none.
struct ShapeSeen {
  int kind = -1;
  std::string_view other = {};
  bool byUse = false;
  std::string_view coordinatesByUse = {};
  bool coordinate = false;
  bool coordinateDouble = false;
  bool drawn = false;
  std::string_view materialByUse = {};
  std::string_view colors = {};
  std::string_view textureByUse = {};
  std::string_view texCoordinatesByUse = {};
};

// One count of a left-out line: "105 Box", or with its plural "9 build items".
struct LeftOutCount {
  uint64_t n = 0;
  std::string_view one;
  std::string_view many = {};  // empty: `one` serves any count (a node's or an element's name)
};

// The count and the words that agree with it: "1 face", "0 lines", "105 Box".
Text SayCount(const LeftOutCount& count);
// The counts above zero, in the order given: "105 Box, 9 build items".
Text SayCounts(std::span<const LeftOutCount> counts);
// "left out (<why>): <counts>"; empty when every count is zero.
Text LeftOutLine(std::string_view why, std::span<const LeftOutCount> counts);
// Nothing for an empty line. Else, for a file the user chose that gave no
// model, the line is why (NoteWhyNoModel: the conversion's "no model read
// from it (...)" line gives it). Any other line is held while a
// HeldLeftOutScope lives, until the conversion knows whether it draws
// anything; without one it is said with the file's path on the error
// stream, once per conversion (TellOnce: reader selection may hand a file to
// its reader twice).
//
// `removed` is the part of the line that took away what would be drawn (a
// Box, faces not read), the line itself for the three-argument form: a
// refusal gives only it, since what removed nothing (a transform not
// applied, a colour not read) is never why nothing is drawn. Empty when
// nothing the line counts removed anything.
void TellLeftOut(const Text& line, const Text& removed, const ReadContext& context, bool modelRead);
inline void TellLeftOut(const Text& line, const ReadContext& context, bool modelRead) {
  TellLeftOut(line, line, context, modelRead);
}
// A line of what a reader without its context left out that took away what
// would be drawn ("0 of 4 faces read, ...", DeclaredCounts::Tell): held as
// TellLeftOut holds it (named in a refusal by the file's name when it is
// not the file the scope was opened for), else said at once (TellOnce).
void TellLeftOutOf(const Text& line, const Text& modelPath);

// A file from which nothing is drawn gets one line, its refusal, and that
// holds what was left out; so the conversion holds the readers' left-out
// lines until it knows (the driver opens a scope over each conversion):
//
//   const HeldLeftOutScope held;
//   GonsA model = ImportModel(path);       // readers' lines are held
//   if (nothing drawn) refuse(... + Join(HeldLeftOut(), "; ") + ...);
//   else TellHeldLeftOut();                // each said as TellLeftOut would
//
// Scopes nest: one made while another lives joins it. Made and ended on the
// thread that runs the conversion.
class HeldLeftOutScope {
 public:
  // chosen: the file the conversion reads; any other is one unpacked from it.
  explicit HeldLeftOutScope(const Text& chosen = {});
  ~HeldLeftOutScope();
  HeldLeftOutScope(const HeldLeftOutScope&) = delete;
  HeldLeftOutScope& operator=(const HeldLeftOutScope&) = delete;

 private:
  bool outermost_;
};
// The lines held, each once, in the order they came, as a refusal gives
// them: only what removed something, a line of a file unpacked from an
// archive after the file's name ("boxes.x3d: left out (...): 2 Box"); empty
// outside a scope.
TextList HeldLeftOut();
// Says every line held whole (TellOnce, with its model's path) and lets them go.
void TellHeldLeftOut();

// How a transform's value is written.
enum class TransformValue {
  kTranslation,  // x y z: moves unless all are 0
  kScale,        // x y z: scales unless all are 1
  kRotation,     // axis x y z, angle: turns unless the angle or the axis is 0
  kMatrix4x4,    // 16 numbers: changes unless they are the identity's
  kMatrix4x3,    // 12 numbers, 4 rows of 3 (3MF's): the same
  kMatrix3x3,    // 9 numbers, 3 rows of 3 (AC3D's rot): the same
  kLookAt,       // eye, point looked at, up (9): changes unless the eye is at 0
                 // and looks down -z with y up
  kSkew,         // angle, rotation axis, translation axis (7): skews unless the angle is 0
};
// Whether the value changes what the transform places. Numbers are read from
// the start of the text (blanks and commas between them) up to the first
// word that is none; missing ones take the identity's values, so a value that
// cannot be read changes nothing.
bool TransformChanges(TransformValue form, std::string_view value);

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
  // A node of a kind outside the table, by its type name: the instance of a
  // PROTO as geometry ("MyBox"), coordinates the reader does not read
  // ("CoordinateDouble"). The first kMaxKinds names are counted each, the
  // nodes of any later name together ("2 nodes of other kinds").
  void AddOther(std::string_view kind);
  // An Inline node (VRML 1: WWWInline), whose file is not read: counted by
  // its kind as AddOther counts, and the line says Inline is not followed.
  void AddInline(std::string_view kind);
  // Face sets of a shape after the one it reads (a VRML 1 separator reads
  // its first).
  void AddFaceSetsAfterFirst(uint64_t faceSets);
  void AddShapesByUse(uint64_t shapes);
  // A face or line set's coordinates by USE of a node of the kind (one of
  // kCoordinateNodes; any other counts nothing): the set gives nothing.
  void AddCoordinatesByUse(std::string_view kind);
  // A shape's colour by USE of a node of the kind (one of kMaterialNodes;
  // any other counts nothing): it is drawn without it.
  void AddMaterialByUse(std::string_view kind);
  // A shape's texture or texture coordinates by USE of a node of the kind
  // (one of kTextureNodes or kTextureCoordinateNodes; any other counts
  // nothing): it is drawn without them.
  void AddTextureByUse(std::string_view kind);
  // Transform nodes (of a kind of kTransformNodes; any other counts nothing)
  // that change a shape the reader reads: the line says transforms are not
  // applied.
  void AddTransform(std::string_view kind, uint64_t n = 1);
  // What the shape leaves out, once: its geometry's kind when it is not
  // read; else the other type of its geometry; else the shape, when it or
  // its geometry comes by USE; else the coordinate node its coordinates
  // come from by USE (it gives nothing then); else a CoordinateDouble that
  // stands in place of its coordinates. A shape drawn also counts the nodes
  // its colour, texture and texture coordinates come from by USE and its
  // colour node.
  void AddShape(const ShapeSeen& shape);

  bool Empty() const;
  // "105 Box, 1 Color, 1 Cylinder, 1 MyBox, 2 Transform, 1 IndexedFaceSet
  // after a shape's first, 2 Coordinate by USE, 1 ImageTexture by USE, 4
  // Material by USE, 1 TextureCoordinate by USE, 9 shapes by USE"; empty
  // when nothing was left out.
  Text Counts() const;
  // "left out (only IndexedFaceSet shapes are read, USE is not followed):
  // <Counts>" ("USE and Inline are not followed" once an Inline counted, and
  // ", transforms are not applied" once a transform did); empty when nothing
  // was left out.
  Text Line() const;
  // The line of only what takes away a shape that would be drawn: the
  // transforms not applied (and anything else that changes no shape) left out.
  Text RemovedLine() const;
  // The line told as TellLeftOut tells it, RemovedLine as what removed something.
  void Tell(const ReadContext& context, bool modelRead) const;

 private:
  std::vector<LeftOutCount> CountList() const;

  GeometryKinds kinds_;
  GeometryKinds read_;
  uint64_t readMask_ = 0;
  std::array<uint64_t, kMaxKinds> counts_{};
  std::map<Text, uint64_t, std::less<>> others_;
  uint64_t laterOthers_ = 0;  // nodes of kinds past the first kMaxKinds others
  bool inline_ = false;
  uint64_t faceSetsAfterFirst_ = 0;
  uint64_t shapesByUse_ = 0;
  std::array<uint64_t, std::size(kTransformNodes)> transforms_{};
  std::array<uint64_t, std::size(kNodesByUse)> nodesByUse_{};
};
