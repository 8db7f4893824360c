// An ASCII PLY text's header and its data lines one at a time: the elements
// and properties the header declares, the columns a vertex or face line is
// read by, and the readers of one vertex or face line. The whole file is read
// by ply.h (the model) and ply_data.h (the data lines on several threads).
//
//   const PlyHeader header = PLY_ReadHeader(text);
//   const std::vector<PlyColumn> columns = PLY_VertexColumns(header.elements[0]);
//   const PlyVertex v = PLY_ReadVertex(columns, "1 2 3 255 0 0");
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/model/vectors.h"

// One declared property: "property <type> <name>", or "property list
// <count type> <type> <name>".
struct PlyProperty {
  Text name;
  Text type;  // the value type (of the items, for a list)
  bool list = false;
};

struct PlyElement {
  Text name;
  DeclaredCount count;  // as written (a negative count declares none)
  std::vector<PlyProperty> properties;
};

struct PlyHeader {
  bool binary = false;    // the "format" line names a binary format (not read)
  TextList textureFiles;  // each "comment TextureFile" line's rest, blanks at its ends trimmed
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

PlyHeader PLY_ReadHeader(std::string_view text);
// The first bytes of a file (up to its first zero byte) are the header of a
// binary PLY file: the first line is "ply" and PLY_ReadHeader finds a binary
// format. Such a file is not read; reader selection tells the user so.
bool PLY_IsBinaryHeader(std::string_view head);
// The first element of that name; the element count when there is none.
size_t PLY_FindElement(const PlyHeader& header, std::string_view name);
// The columns of a vertex element ("x" ... "alpha") and of a face element
// (lists "vertex_indices" or "vertex_index" and "texcoord", "texnumber";
// "red", "green" and "blue" only to be said as not read).
std::vector<PlyColumn> PLY_VertexColumns(const PlyElement& element);
std::vector<PlyColumn> PLY_FaceColumns(const PlyElement& element);
// One data line; fields whose values the line lacks keep their defaults.
PlyVertex PLY_ReadVertex(const std::vector<PlyColumn>& columns, std::string_view line);
// One face line, its indices and texture coordinates appended to flat lists.
// False when a list's count is negative or more than the values left on the
// line (the line is cut short): its face is then one corner index that names
// no vertex (-1), without texture coordinates, for the conversion to leave
// out and say (the corners are not known; none is made per count). With
// colored, whether the line gives a value to a red, green or blue column
// (a face's own colour, which is not read: the conversion says so).
bool PLY_ReadFaceInto(const std::vector<PlyColumn>& columns, std::string_view line, std::vector<int32_t>& indices,
                      std::vector<Vec2d>& texcoords, int32_t& texnumber, bool* colored = nullptr);
// The strips of one line of a "tristrips" element, read by the element's
// face columns: the runs of indices in its vertex index list between the
// negative ones that end a strip (0 when the line is cut short).
uint64_t PLY_CountStrips(const std::vector<PlyColumn>& columns, std::string_view line);
