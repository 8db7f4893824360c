// ASCII PLY models read into a GonsA.
//
//   GonsA model = PLY_ToGonsA(context);   // no parts when nothing was read
//
// The header declares elements, each with a count and its properties in
// order; "comment TextureFile name" lines name textures. The data lines that
// hold a token (blank lines do not count) belong to the elements in declared
// order, as many to each as its count says: the "vertex" lines give positions,
// normals and colours, the "face" lines vertex index lists, per-corner
// texture coordinates ("texcoord") and a texture number ("texnumber"); the
// lines of any other element are passed over. Each line is read property by
// property as declared (a list is its count and that many values), so unknown
// properties of any type are skipped in place. Colours in integer types keep
// their low 8 bits; in float types they run from 0 to 1 and become bytes by
// times 255, truncated.
//
// Faces become parts in file order: a new part begins where the colour (of
// the face's first vertex) or the texture number changes. Within a part,
// equal positions, normals and texture coordinates are shared; an index
// outside the vertices gives no corner; a face whose list count is more than
// the values on its line is dropped. A part with a texture has no colour;
// parts without normals get them at 30 degrees. The model is not turned.
// The header's counts only divide the lines: nothing is allocated by them.
// The data lines are read on several threads (see ply_data.h); the parts
// are then made in file order on the calling thread.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// One declared property: "property <type> <name>", or "property list
// <count type> <type> <name>".
struct PlyProperty {
  Text name;
  Text type;  // the value type (of the items, for a list)
  bool list = false;
};

struct PlyElement {
  Text name;
  uint32_t count = 0;  // as declared
  std::vector<PlyProperty> properties;
};

struct PlyHeader {
  TextList textureFiles;  // the third token of each "comment TextureFile" line
  std::vector<PlyElement> elements;
  // The first data line (0-based, as LineCursor counts): the line after
  // "end_header", or 0 without one; and where it starts in the text (the
  // text's size when there is none).
  size_t dataLine = 0;
  size_t dataOffset = 0;
};

// One vertex line as read; without colour properties the colour is
// 0xFFFFFFFF, which a part reads as no colour (-1).
struct PlyVertex {
  Vec3d position;
  Vec3d normal;  // (0, 0, 0): none
  uint32_t color = 0xFFFFFFFF;  // red + 256 green + 65536 blue + 16777216 alpha
};

// What a declared property fills.
enum class PlyRole : uint8_t {
  kSkip,
  kX, kY, kZ,
  kNx, kNy, kNz,
  kRed, kGreen, kBlue, kAlpha,
  kIndices, kTexcoord, kTexnumber,
};

struct PlyColumn {
  PlyRole role = PlyRole::kSkip;
  bool list = false;
  bool unit = false;  // a float type: colours run from 0 to 1
};

// The reader on the source reader selection hands it. With the context's
// options.normalsRedone the parts get no normals (neither the file's nor
// computed ones): the caller makes them afresh.
GonsA PLY_ToGonsA(const ReadContext& context);
// The reader over decoded text; the path names the model and finds its textures.
GonsA PLY_TextToGonsA(std::string_view text, const Text& path, const ReadOptions& options = {});

PlyHeader PLY_ReadHeader(std::string_view text);
// The first element of that name; the element count when there is none.
size_t PLY_FindElement(const PlyHeader& header, std::string_view name);
// The columns of a vertex element ("x" ... "alpha") and of a face element
// (lists "vertex_indices" or "vertex_index" and "texcoord", "texnumber").
std::vector<PlyColumn> PLY_VertexColumns(const PlyElement& element);
std::vector<PlyColumn> PLY_FaceColumns(const PlyElement& element);
// One data line; fields whose values the line lacks keep their defaults.
PlyVertex PLY_ReadVertex(const std::vector<PlyColumn>& columns, std::string_view line);
// One face line, its indices and texture coordinates appended to flat lists.
// False (the face is dropped, the lists left as they were) when a list's
// count is negative or more than the values left on the line.
bool PLY_ReadFaceInto(const std::vector<PlyColumn>& columns, std::string_view line, std::vector<int32_t>& indices,
                      std::vector<Vec2d>& texcoords, int32_t& texnumber);
