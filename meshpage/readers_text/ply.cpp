#include "meshpage/readers_text/ply.h"

#include <algorithm>
#include <memory>

#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/text/strings.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/point_search.h"
#include "meshpage/model/unit_color.h"

namespace {

bool IsUnitType(std::string_view type) {
  return type == "float" || type == "float32" || type == "double" || type == "float64";
}

bool HasToken(std::string_view line) {
  std::string_view token;
  return NextToken(line, kBlankSet, token);
}

// The byte of a colour component: low 8 bits of an integer, or 0..1 times 255.
uint8_t ColorByte(std::string_view token, bool unit) {
  return unit ? UnitTo255Byte(TextToDouble(token)) : static_cast<uint8_t>(ReadInt32(token) & 0xFF);
}

void SetByte(uint32_t& color, int shift, uint8_t byte) {
  color = (color & ~(uint32_t{0xFF} << shift)) | (uint32_t{byte} << shift);
}

// Passes over the values of a list after its count; false when the line
// holds fewer.
bool SkipValues(std::string_view& rest, int32_t count) {
  std::string_view token;
  for (int32_t i = 0; i < count; ++i)
    if (!NextToken(rest, kBlankSet, token)) return false;
  return true;
}

// The faces in file order, gathered into parts.
class PartBuilder {
 public:
  PartBuilder(const std::vector<PlyVertex>& vertices, const PlyHeader& header, const Text& path)
      : vertices_(vertices), header_(header), path_(path), found_(header.textureFiles.size()) {}

  void Add(const PlyFace& face) {
    // The colour of the face's first vertex; a face that names none goes on
    // in the part of the faces before it.
    uint32_t color = open_ ? color_ : 0xFFFFFFFF;
    for (int32_t i : face.indices) {
      if (Valid(i)) {
        color = vertices_[static_cast<size_t>(i)].color;
        break;
      }
    }
    if (open_ && (color != color_ || face.texnumber != texnumber_)) Close();
    if (!open_) {
      open_ = true;
      color_ = color;
      texnumber_ = face.texnumber;
    }
    Face corners;
    corners.reserve(face.indices.size());
    for (size_t c = 0; c < face.indices.size(); ++c) {
      const int32_t i = face.indices[c];
      if (!Valid(i)) {
        ++strayCorners;
        continue;
      }
      const PlyVertex& v = vertices_[static_cast<size_t>(i)];
      CornerIdx corner;
      corner.vertex = positions_.FindOrAppend(v.position);
      if (v.normal != Vec3d(0, 0, 0)) corner.normal = normals_.FindOrAppend(v.normal);
      if (c < face.texcoords.size()) corner.texCoord = uvs_.FindOrAppend(face.texcoords[c]);
      corners.push_back(corner);
    }
    faces_.push_back(std::move(corners));
  }

  GonsA Finish() {
    if (open_) Close();
    return std::move(model_);
  }

  // Indices outside the vertices, left out of their faces.
  size_t strayCorners = 0;

 private:
  bool Valid(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < vertices_.size(); }

  void Close() {
    Gons part;
    part.vertices = positions_.Release();
    part.normals = normals_.Release();
    part.texCoords = uvs_.Release();
    part.faces = std::move(faces_);
    faces_ = FaceList();
    part.SetColor(static_cast<int32_t>(color_));
    if (texnumber_ >= 0 && static_cast<size_t>(texnumber_) < header_.textureFiles.size()) {
      const Text& name = header_.textureFiles[static_cast<size_t>(texnumber_)];
      part.SetName(name);
      if (!name.empty()) {
        part.SetTexture(Found(static_cast<size_t>(texnumber_)));
        part.SetColor(-1);
      }
    }
    if (part.normals.empty()) CalcNormal(part, 30);
    model_.push_back(std::move(part));
    open_ = false;
  }

  // Each texture is looked up once, however many parts use it.
  const Text& Found(size_t k) {
    if (found_[k].empty()) found_[k] = FindReferencedFile(path_, header_.textureFiles[k]);
    return found_[k];
  }

  const std::vector<PlyVertex>& vertices_;
  const PlyHeader& header_;
  const Text& path_;
  TextList found_;
  PointIndex<Vec3d> positions_;
  PointIndex<Vec3d> normals_;
  PointIndex<Vec2d> uvs_;
  FaceList faces_;
  bool open_ = false;
  uint32_t color_ = 0;
  int32_t texnumber_ = -1;
  GonsA model_;
};

}  // namespace

PlyHeader PLY_ReadHeader(std::string_view text) {
  PlyHeader header;
  size_t i = 0;
  std::string_view line;
  for (LineCursor c(text); c.Next(line); ++i) {
    std::string_view rest = line, first, second, third;
    if (!NextToken(rest, kBlankSet, first)) continue;
    NextToken(rest, kBlankSet, second);
    NextToken(rest, kBlankSet, third);
    if (first == "end_header") {
      header.dataLine = i + 1;
      return header;
    }
    if (first == "comment" && second == "TextureFile") {
      header.textureFiles.push_back(Text(third));
    } else if (first == "element") {
      header.elements.push_back(PlyElement{Text(second), static_cast<uint32_t>(std::max(ReadInt32(third), 0)), {}});
    } else if (first == "property" && !header.elements.empty()) {
      PlyProperty property;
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
    if (p.list && (p.name == "vertex_indices" || p.name == "vertex_index")) column.role = PlyRole::kIndices;
    if (p.list && p.name == "texcoord") column.role = PlyRole::kTexcoord;
    if (!p.list && p.name == "texnumber") column.role = PlyRole::kTexnumber;
    columns.push_back(column);
  }
  return columns;
}

PlyVertex PLY_ReadVertex(const std::vector<PlyColumn>& columns, std::string_view line) {
  PlyVertex v;
  std::string_view rest = line, token;
  for (const PlyColumn& column : columns) {
    if (!NextToken(rest, kBlankSet, token)) break;
    if (column.list) {
      const int32_t count = ReadInt32(token);
      if (count < 0 || !SkipValues(rest, count)) break;
      continue;
    }
    switch (column.role) {
      case PlyRole::kX: v.position.x = TextToDouble(token); break;
      case PlyRole::kY: v.position.y = TextToDouble(token); break;
      case PlyRole::kZ: v.position.z = TextToDouble(token); break;
      case PlyRole::kNx: v.normal.x = TextToDouble(token); break;
      case PlyRole::kNy: v.normal.y = TextToDouble(token); break;
      case PlyRole::kNz: v.normal.z = TextToDouble(token); break;
      case PlyRole::kRed: SetByte(v.color, 0, ColorByte(token, column.unit)); break;
      case PlyRole::kGreen: SetByte(v.color, 8, ColorByte(token, column.unit)); break;
      case PlyRole::kBlue: SetByte(v.color, 16, ColorByte(token, column.unit)); break;
      case PlyRole::kAlpha: SetByte(v.color, 24, ColorByte(token, column.unit)); break;
      default: break;
    }
  }
  return v;
}

bool PLY_ReadFace(const std::vector<PlyColumn>& columns, std::string_view line, PlyFace& face) {
  face.indices.clear();
  face.texcoords.clear();
  face.texnumber = -1;
  std::string_view rest = line, token;
  for (const PlyColumn& column : columns) {
    if (!NextToken(rest, kBlankSet, token)) break;
    if (!column.list) {
      if (column.role == PlyRole::kTexnumber) face.texnumber = ReadInt32(token);
      continue;
    }
    const int32_t count = ReadInt32(token);
    if (count < 0) return false;
    if (column.role == PlyRole::kSkip) {
      if (!SkipValues(rest, count)) return false;
      continue;
    }
    double u = 0;
    for (int32_t k = 0; k < count; ++k) {
      if (!NextToken(rest, kBlankSet, token)) return false;
      if (column.role == PlyRole::kIndices) {
        face.indices.push_back(ReadInt32(token));
      } else if (k % 2 == 0) {
        u = TextToDouble(token);
      } else {
        face.texcoords.emplace_back(u, TextToDouble(token));
      }
    }
  }
  return true;
}

GonsA PLY_TextToGonsA(std::string_view text, const Text& path) {
  const PlyHeader header = PLY_ReadHeader(text);
  const std::vector<PlyElement>& elements = header.elements;
  // The first element of each name is the one read.
  size_t vertexElement = elements.size(), faceElement = elements.size();
  for (size_t e = elements.size(); e-- > 0;) {
    if (elements[e].name == "vertex") vertexElement = e;
    if (elements[e].name == "face") faceElement = e;
  }
  const std::vector<PlyColumn> vertexColumns =
      vertexElement < elements.size() ? PLY_VertexColumns(elements[vertexElement]) : std::vector<PlyColumn>();
  const std::vector<PlyColumn> faceColumns =
      faceElement < elements.size() ? PLY_FaceColumns(elements[faceElement]) : std::vector<PlyColumn>();

  // The data lines that hold a token, element after element by the declared
  // counts. Face lines wait for the vertices, which may come after them.
  std::vector<PlyVertex> vertices;
  std::vector<std::string_view> faceLines;
  {
    LineCursor cursor(text);
    std::string_view line;
    for (size_t i = 0; i < header.dataLine && cursor.Next(line); ++i) {
    }
    size_t e = 0;
    uint64_t end = elements.empty() ? 0 : elements[0].count;  // one past the element's last data line
    for (uint64_t k = 0; e < elements.size() && cursor.Next(line);) {
      if (!HasToken(line)) continue;
      while (e < elements.size() && k >= end)
        if (++e < elements.size()) end += elements[e].count;
      if (e >= elements.size()) break;
      if (e == vertexElement) vertices.push_back(PLY_ReadVertex(vertexColumns, line));
      if (e == faceElement) faceLines.push_back(line);
      ++k;
    }
  }

  PartBuilder parts(vertices, header, path);
  const auto meter =
      MakeMeter("PLY_ToGonsA ...", static_cast<uint32_t>(std::min<size_t>(faceLines.size(), UINT32_MAX)));
  PlyFace face;
  size_t dropped = 0;
  for (std::string_view line : faceLines) {
    if (PLY_ReadFace(faceColumns, line, face)) parts.Add(face);
    else ++dropped;
    meter->Step();
  }
  if (dropped > 0 || parts.strayCorners > 0)
    DumpLine("PLY_ToGonsA   " + ToRadixDigits(dropped, 10) + " faces dropped (lists longer than their lines), " +
             ToRadixDigits(parts.strayCorners, 10) + " corners left out (indices outside the vertices)   " + path);
  GonsA model = parts.Finish();
  model.SetName(path.c_str());
  return model;
}

GonsA PLY_ToGonsA(ModelSource& source) {
  const std::string_view text = source.DecodedText();
  // Only the text is read from here on: the bytes' memory goes back.
  source.KeepTextOnly();
  return PLY_TextToGonsA(text, source.Path());
}

GonsA PLY_ToGonsA(const Text& path) {
  ModelSource source(path);
  return PLY_ToGonsA(source);
}
