/*
 * Reads an ASCII PLY header into elements and properties, turns an element's properties into
 * columns with roles, and reads one data line at a time by walking those columns in declared
 * order. A scalar takes one blank-separated token; a list takes a count token and then that many
 * values. PLY_ReadHeader runs first. Its elements feed PLY_VertexColumns or PLY_FaceColumns, and
 * the resulting column vector is passed with every line to PLY_ReadVertex, PLY_ReadFaceInto or
 * PLY_CountStrips. No state is kept between calls: each line is read from its first token.
 */
#include "meshpage/readers_text/ply_lines.h"

#include "lib/parse/chars.h"
#include "lib/text/strings.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/unit_color.h"

namespace {

// Sets PlyColumn::unit from the value type (the item type for a list), so a float colour reads as
// 0..1 and an integer colour as 0..255.
bool IsUnitType(std::string_view type) {
  return type == "float" || type == "float32" || type == "double" || type == "float64";
}

// The byte of a colour component: low 8 bits of an integer, or 0..1 times 255.
uint8_t ColorByte(std::string_view token, bool unit) {
  // On the integer path only the low byte is kept: 300 gives 44 (300 & 0xFF), and -1 gives 255.
  return unit ? UnitTo255Byte(ReadDouble(token)) : static_cast<uint8_t>(ReadInt32(token) & 0xFF);
}

void SetByte(uint32_t& color, int shift, uint8_t byte) {
  // Clears the 8 bits at shift, then ORs in the byte, so a later column with the same role
  // overwrites an earlier one. Example: color 0xFFFFFFFF, shift 8, byte 0x10 gives 0xFFFF10FF.
  color = (color & ~(uint32_t{0xFF} << shift)) | (uint32_t{byte} << shift);
}

// Passes over the values of a list after its count; false when the line
// holds fewer.
bool SkipValues(std::string_view& rest, int32_t count) {
  std::string_view token;
  // A count of 0 reads nothing and returns true.
  for (int32_t i = 0; i < count; ++i)
    if (!NextToken(rest, kBlankSet, token)) return false;
  return true;
}

}  // namespace

size_t PLY_FindElement(const PlyHeader& header, std::string_view name) {
  for (size_t e = 0; e < header.elements.size(); ++e)
    if (header.elements[e].name == name) return e;
  return header.elements.size();
}

PlyHeader PLY_ReadHeader(std::string_view text) {
  PlyHeader header;
  size_t i = 0;
  std::string_view line;
  // i counts every line, blank ones included, so dataLine uses LineCursor's numbering.
  for (LineCursor c(text); c.Next(line); ++i) {
    std::string_view rest = line, first, second, third;
    // A blank line is passed over here but has already been counted by i.
    if (!NextToken(rest, kBlankSet, first)) continue;
    NextToken(rest, kBlankSet, second);
    // The rest is kept before the third token is taken, so a TextureFile name that contains blanks
    // stays whole.
    const std::string_view afterSecond = rest;
    NextToken(rest, kBlankSet, third);
    if (first == "end_header") {
      header.dataLine = i + 1;
      header.dataOffset = text.size();
      // dataOffset is where the next line starts; when "end_header" is the last line it stays
      // text.size().
      if (c.Next(line)) header.dataOffset = static_cast<size_t>(line.data() - text.data());
      return header;
    }
    if (first == "format") {
      // Any format whose name begins with "binary" counts as binary.
      header.binary = second.starts_with("binary");
    } else if (first == "comment" && second == "TextureFile") {
      // A name may hold blanks ("my tex.jpg"): the whole rest of the line.
      header.textureFiles.push_back(Text(TrimCSpace(afterSecond)));
    } else if (first == "element") {
      // A "property" line that comes before any "element" line is ignored by the condition below.
      header.elements.push_back(PlyElement{Text(second), ReadDeclaredCount(third), {}});
    } else if (first == "property" && !header.elements.empty()) {
      PlyProperty property;
      // The third token, the list's count type, was read into third and is not kept; the item type
      // and name follow it.
      if (second == "list") {
        // property list <count type> <type> <name>
        std::string_view type, name;
        NextToken(rest, kBlankSet, type);
        NextToken(rest, kBlankSet, name);
        property = PlyProperty{Text(name), Text(type), true};
      } else {
        property = PlyProperty{Text(third), Text(second), false};
      }
      header.elements.back().properties.push_back(std::move(property));
    }
  }
  // Without "end_header" the data lines start at the first line.
  header.dataLine = 0;
  return header;
}

bool PLY_IsBinaryHeader(std::string_view head) {
  std::string_view first;
  LineCursor lines(head);
  // The first line must be "ply" after trimming; the header is then read again from the start of
  // head.
  if (!lines.Next(first) || TrimCSpace(first) != "ply") return false;
  return PLY_ReadHeader(head).binary;
}

std::vector<PlyColumn> PLY_VertexColumns(const PlyElement& element) {
  struct Name {
    std::string_view name;
    PlyRole role;
  };
  static constexpr Name kNames[] = {
      {"x", PlyRole::kX},         {"y", PlyRole::kY},         {"z", PlyRole::kZ},
      {"nx", PlyRole::kNx},       {"ny", PlyRole::kNy},       {"nz", PlyRole::kNz},
      {"red", PlyRole::kRed},     {"green", PlyRole::kGreen}, {"blue", PlyRole::kBlue},
      {"alpha", PlyRole::kAlpha},
  };
  std::vector<PlyColumn> columns;
  for (const PlyProperty& p : element.properties) {
    // List properties never get a role here, so PLY_ReadVertex passes over their values as a
    // whole.
    PlyColumn column{PlyRole::kSkip, p.list, IsUnitType(p.type)};
    if (!p.list)
      for (const Name& n : kNames)
        if (p.name == n.name) column.role = n.role;
    columns.push_back(column);
  }
  return columns;
}

std::vector<PlyColumn> PLY_FaceColumns(const PlyElement& element) {
  std::vector<PlyColumn> columns;
  for (const PlyProperty& p : element.properties) {
    PlyColumn column{PlyRole::kSkip, p.list, IsUnitType(p.type)};
    // Each role is given only for the right shape: a scalar named "vertex_indices" or a list named
    // "red" stays kSkip.
    if (p.list && (p.name == "vertex_indices" || p.name == "vertex_index")) column.role = PlyRole::kIndices;
    if (p.list && p.name == "texcoord") column.role = PlyRole::kTexcoord;
    if (!p.list && p.name == "texnumber") column.role = PlyRole::kTexnumber;
    if (!p.list && p.name == "red") column.role = PlyRole::kRed;
    if (!p.list && p.name == "green") column.role = PlyRole::kGreen;
    if (!p.list && p.name == "blue") column.role = PlyRole::kBlue;
    columns.push_back(column);
  }
  return columns;
}

PlyVertex PLY_ReadVertex(const std::vector<PlyColumn>& columns, std::string_view line) {
  PlyVertex v;
  std::string_view rest = line, token;
  for (const PlyColumn& column : columns) {
    // When the line has fewer tokens than columns, reading stops, and the fields not yet read keep
    // their PlyVertex defaults.
    if (!NextToken(rest, kBlankSet, token)) break;
    if (column.list) {
      const int32_t count = ReadInt32(token);
      // A negative count, or fewer values than the count, also ends the line at that point.
      if (count < 0 || !SkipValues(rest, count)) break;
      continue;
    }
    switch (column.role) {
      case PlyRole::kX: v.position.x = ReadCoordinate(token); break;
      case PlyRole::kY: v.position.y = ReadCoordinate(token); break;
      case PlyRole::kZ: v.position.z = ReadCoordinate(token); break;
      case PlyRole::kNx: v.normal.x = ReadDouble(token); break;
      case PlyRole::kNy: v.normal.y = ReadDouble(token); break;
      case PlyRole::kNz: v.normal.z = ReadDouble(token); break;
      // Red sits at shift 0 and alpha at shift 24. Without an alpha column, alpha keeps 0xFF from
      // the default: "255 0 0" for red, green, blue gives 0xFF0000FF.
      case PlyRole::kRed: SetByte(v.color, 0, ColorByte(token, column.unit)); break;
      case PlyRole::kGreen: SetByte(v.color, 8, ColorByte(token, column.unit)); break;
      case PlyRole::kBlue: SetByte(v.color, 16, ColorByte(token, column.unit)); break;
      case PlyRole::kAlpha: SetByte(v.color, 24, ColorByte(token, column.unit)); break;
      default: break;
    }
  }
  return v;
}

bool PLY_ReadFaceInto(const std::vector<PlyColumn>& columns, std::string_view line, std::vector<int32_t>& indices,
                      std::vector<Vec2d>& texcoords, int32_t& texnumber, bool* colored) {
  // drop shrinks both lists back to their sizes before this line, so a partly read list leaves
  // nothing behind, and the face becomes the single index -1.
  const size_t indicesBefore = indices.size(), texcoordsBefore = texcoords.size();
  auto drop = [&] {
    indices.resize(indicesBefore);
    indices.push_back(-1);
    texcoords.resize(texcoordsBefore);
    return false;
  };
  // Reset first, so a face without a texnumber column reports -1.
  texnumber = -1;
  if (colored) *colored = false;
  std::string_view rest = line, token;
  for (const PlyColumn& column : columns) {
    // Running out of tokens here is not a failure: the face keeps what was read and the call
    // returns true.
    if (!NextToken(rest, kBlankSet, token)) break;
    if (!column.list) {
      if (column.role == PlyRole::kTexnumber) texnumber = ReadInt32(token);
      const bool color = column.role == PlyRole::kRed || column.role == PlyRole::kGreen || column.role == PlyRole::kBlue;
      if (color && colored) *colored = true;
      continue;
    }
    const int32_t count = ReadInt32(token);
    if (count < 0) return drop();
    // Unrecognised lists are kSkip as well; they still need their full count of values, or the
    // line is dropped.
    if (column.role == PlyRole::kSkip) {
      if (!SkipValues(rest, count)) return drop();
      continue;
    }
    // Texture values are taken in pairs: an even k holds u, and an odd k appends (u, v). A count
    // of 6 gives 3 pairs; with an odd count the last u is read but not stored.
    double u = 0;
    for (int32_t k = 0; k < count; ++k) {
      if (!NextToken(rest, kBlankSet, token)) return drop();
      if (column.role == PlyRole::kIndices) {
        // Indices are stored as written, negative ones included.
        indices.push_back(ReadInt32(token));
      } else if (k % 2 == 0) {
        u = ReadDouble(token);
      } else {
        texcoords.emplace_back(u, ReadDouble(token));
      }
    }
  }
  return true;
}

// Only the first indices list is counted; the function returns as soon as that list is read.
uint64_t PLY_CountStrips(const std::vector<PlyColumn>& columns, std::string_view line) {
  std::string_view rest = line, token;
  for (const PlyColumn& column : columns) {
    if (!NextToken(rest, kBlankSet, token)) return 0;
    if (!column.list) continue;
    const int32_t count = ReadInt32(token);
    if (count < 0) return 0;
    if (column.role != PlyRole::kIndices) {
      if (!SkipValues(rest, count)) return 0;
      continue;
    }
    uint64_t strips = 0;
    bool inStrip = false;
    for (int32_t k = 0; k < count; ++k) {
      if (!NextToken(rest, kBlankSet, token)) return 0;
      // A strip starts at each non-negative index that follows a negative one or the list start.
      // "0 1 2 -1 3 4 5" gives 2, and "-1 -1" gives 0.
      const bool index = ReadInt32(token) >= 0;
      if (index && !inStrip) ++strips;
      inStrip = index;
    }
    return strips;
  }
  // A line with no indices list counts 0 strips.
  return 0;
}
