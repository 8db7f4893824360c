// AC3D text models (".ac", files that begin with "AC3Db") read into a GonsA.
//
//   GonsA model = AC3D_ToGonsA(context);   // no parts when nothing was read
//
// A header pass takes one colour per MATERIAL line (from its "rgb" values)
// up to the "kids" line of the world object; an object pass then reads every
// polygon object ("OBJECT poly") as a block of its own, up to its "kids"
// line: name, texture, location, vertices and surfaces. Each object becomes
// one part per colour its surfaces' materials give (a surface of no known
// material is white), in the order of their first surfaces: its vertices
// moved by its own location (a parent's is not applied), faces from its
// surfaces with a texture coordinate per surface corner, polylines from its
// line surfaces, its texture looked up once per name (one not found keeps
// the name the file gives, said once; a textured part keeps its colour, which
// the page draws where the texture cannot be; a part of lines only takes no
// texture), normals at 30 degrees; an object of one colour gives one part of
// all its vertices, an object of several gives each part the vertices its
// surfaces name; an object with nothing to draw gives no part. The model is
// turned a quarter turn about X and named after the path. Lines are cut into
// tokens at blanks, tabs, CR and LF; a token that begins with a quote runs
// to its closing quote, so a quoted name keeps its blanks.
//
// Textures: an object's first "texture" line is its texture; the name
// "empty_texture_no_mapping" says it has none. The lines after it (the
// variant of the format that layers textures, ".acc", writes four: base,
// tiled, skids, shad, each with its own pair of texture coordinates on the
// "refs" lines) are not drawn: those that name a texture are counted, each
// object's with faces, and said in the left-out line ("2 texture lines after
// an object's first"). The first pair of texture coordinates on a reference
// line is its corner's, as "texrep" and "texoff" give it: u * texrep + texoff,
// and the same for v.
//
// A surface's type is the low four bits of its SURF flags (hexadecimal, as
// "SURF 0x24"): a polygon (0) is one face; a triangle strip (4) gives one
// triangle per corner after the second, every other one turned round so all
// keep the strip's facing; a closed or open line (1, 2) is one polyline of
// the part, a closed one ending on its first corner again (the lines' texture
// coordinates are not kept). Other types read as polygons.
//
// Placements: only an object's own "loc" is applied, to its own vertices.
// The "loc" of an object with kids does not move them, and no "rot" turns
// anything; where that changes what is drawn (a value other than 0 0 0 or
// the identity, TransformChanges; a part given by the object or below it)
// each object's is counted once and said in the conversion's one left-out
// line (TellLeftOut):
//
//   meshpage: left out (rot and the loc of an object with children are not
//   applied, only an object's first texture is drawn): 2 loc, 1 rot, 3
//   texture lines after an object's first: <path>
//
// The hierarchy comes from the "kids" counts (objects in pre-order, each
// followed by its kids), walked with a stack of the open objects as the
// lines come: no recursion, nothing allocated by a count.
//
// The file's counts are never trusted: "numvert", "numsurf" and "refs" read
// lines until their count is reached, the lines end, or the block ends (its
// "kids" line, or the next "OBJECT" line of a block cut short); nothing is
// allocated by a count. A count the lines do not hold is said once per file
// with how many of how many were read (objects against the "kids" counts,
// vertices, surfaces, corners). Vertex indices go into the faces and
// polylines as they are: one outside the vertices names none, and the
// conversion leaves its face or line out and says so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// The colour of a MATERIAL line without usable "rgb" values, and of a
// surface whose material is none of the file's.
constexpr int32_t kAc3dDefaultColor = 0xFFFFFF;
// The texture name that says an object (or a layer) has no texture.
constexpr std::string_view kAc3dNoTexture = "empty_texture_no_mapping";

// Surface types: the low four bits of a SURF line's flags.
enum Ac3dSurfaceType : int32_t {
  kAc3dPolygon = 0,
  kAc3dClosedLine = 1,
  kAc3dLine = 2,
  kAc3dStrip = 4,
};

// One surface as read: its material, its type, and where its corners lie in
// its object's corner lists.
struct Ac3dSurface {
  int32_t material = -1;
  int32_t type = kAc3dPolygon;
  uint32_t first = 0;  // its first corner in Ac3dObject::indices and uvs
  uint32_t count = 0;  // its corners, at least one
};

// The surface gives a polyline, no faces: a closed or open line.
inline bool IsAc3dLine(const Ac3dSurface& surface) {
  return surface.type == kAc3dClosedLine || surface.type == kAc3dLine;
}

// One polygon object block as read. The surfaces' corners lie one after the
// other in two lists, so a surface costs no memory of its own.
struct Ac3dObject {
  Text name;     // its "name" value, enclosing quotes removed
  Text texture;  // its first "texture" value, the same way; empty for kAc3dNoTexture
  std::vector<Vec3d> vertices;        // in file order, already moved by the block's location
  std::vector<Ac3dSurface> surfaces;  // in file order
  std::vector<int32_t> indices;       // each surface corner's vertex index
  std::vector<Vec2d> uvs;             // each surface corner's texture coordinate, after texrep and texoff
  bool sharedUv = false;              // uvs holds one entry, every corner's
  uint64_t laterTextures = 0;         // "texture" lines after the first that name a texture
};

// What the header pass finds: one colour per MATERIAL line, the line
// (0-based, as LineCursor counts) where the object pass starts, the world
// object's "kids" count (0 without one), and whether the "loc" and "rot" of
// the block that count ends (the world's) would move or turn what stands
// below it.
struct Ac3dHeader {
  std::vector<int32_t> colors;
  size_t objectLine = 0;
  DeclaredCount kids;  // as written
  bool worldMoves = false;
  bool worldTurns = false;
};

// What the reader leaves out that would change its model: the "loc" of an
// object with kids below which a part is drawn, and each "rot" other than
// the identity of an object that gives a part or below which one is drawn,
// each object's once; the "texture" lines after an object's first that name
// a texture, of the objects with faces.
struct Ac3dLeftOut {
  uint64_t loc = 0;
  uint64_t rot = 0;
  uint64_t textures = 0;
  // "left out (rot and the loc of an object with children are not applied,
  // only an object's first texture is drawn): 2 loc, 1 rot, 3 texture lines
  // after an object's first", each reason only with its counts; empty when
  // nothing counted.
  Text Line() const;
};

// The reader on the source reader selection hands it; with the context's
// normalsRedone the parts get no normals, and an object whose corners all
// give the same texture coordinate text gets one entry for them all (what
// packing makes of them). The placements left out are said.
GonsA AC3D_ToGonsA(const ReadContext& context);
// The reader over decoded text; the path names the model and finds its
// textures. With leftOut, the placements left out are counted there (and
// not said).
GonsA AC3D_TextToGonsA(std::string_view text, const Text& path, const ReadOptions& options = {},
                       Ac3dLeftOut* leftOut = nullptr);

Ac3dHeader AC3D_ReadHeader(std::string_view text);
// The colour of one MATERIAL line: the three numbers after its first "rgb"
// (each times 255, truncated, low 8 bits; red in the low byte) when more than
// four tokens follow from "rgb" on and the three are numbers; else the default.
int32_t AC3D_MaterialColor(std::string_view line);
// Every polygon object from the given line on, in file order.
std::vector<Ac3dObject> AC3D_ReadObjects(std::string_view text, size_t fromLine);
// One object's parts, before the model's turn: one per colour of its
// surfaces (each its material's, kAc3dDefaultColor for a material none of
// colors), in the order of their first surfaces. An object of one colour
// gives one part, into which its lists move; each part of an object of
// several gets the vertices its corners and points name, in order of first
// use (an index that names none stays one that names none). Each part with
// faces takes the texture path, the found file for the object's texture
// (empty: no texture), and keeps its colour. Normals at 30 degrees unless
// normalsRedone.
std::vector<Gons> AC3D_MakeParts(Ac3dObject&& object, const std::vector<int32_t>& colors, const Text& texturePath,
                                 bool normalsRedone = false);
