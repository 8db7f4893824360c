#include "meshpage/readers_text/vrml_shape.h"

#include <algorithm>

#include "lib/parse/chars.h"
#include "meshpage/io/number_blocks.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/unit_color.h"

namespace {

struct ShapeNames {
  std::string_view coordinate;
  std::string_view texCoordinate;
  std::string_view texture;
  std::string_view textureField;
  std::string_view texIndex;
};

constexpr ShapeNames kVrml2Names{"Coordinate", "TextureCoordinate", "ImageTexture", "url", "texCoordIndex"};
constexpr ShapeNames kVrml1Names{"Coordinate3", "TextureCoordinate2", "Texture2", "filename", "textureCoordIndex"};

constexpr std::string_view kDiffuseColor = "diffuseColor";

// The numbers of a list field below the node: the body of "point [ ... ]".
std::string_view ListText(BlockNode node, std::string_view field) { return node.Find(field).GetChild(0).GetName(); }

// "Wheel" of "DEF Wheel Shape"; empty without "DEF".
std::string_view DefName(std::string_view head) {
  const size_t at = head.find("DEF");
  if (at == std::string_view::npos) return {};
  std::string_view rest = TrimCSpace(head.substr(at + 3));
  std::string_view name;
  return NextToken(rest, kBlankSet, name) ? name : std::string_view();
}

void ReadColor(BlockNode shape, Gons& part) {
  const BlockNode material = shape.Find("Material");
  if (material.TypeWord() != "Material") return;
  const std::string_view text = material.GetChild(0).GetName();
  const size_t at = text.find(kDiffuseColor);
  if (at == std::string_view::npos) return;
  part.SetColor(ColorFromUnit255(ParseVec3d(text.substr(at + kDiffuseColor.size()), kBlankSet)));
}

void ReadTexture(BlockNode shape, const ShapeNames& names, Gons& part) {
  const BlockNode texture = shape.Find(names.texture);
  if (texture.TypeWord() != names.texture) return;
  const BlockNode body = texture.GetChild(0);
  const std::string_view text = body.GetName();
  const size_t at = text.find(names.textureField);
  if (at != std::string_view::npos) {
    part.SetTexture(Text(FirstFileName(text.substr(at + names.textureField.size()))));
    return;
  }
  // A list in brackets is a block of its own: url [ "a.png" "b.png" ].
  for (BlockNode field : body.Children()) {
    if (field.TypeWord() == names.textureField) {
      part.SetTexture(Text(FirstFileName(field.GetChild(0).GetName())));
      return;
    }
  }
}

void ReadFaces(BlockNode shape, const ShapeNames& names, Gons& part, VrmlDropped& dropped) {
  const BlockNode faceSet = shape.Find("IndexedFaceSet");
  if (faceSet.TypeWord() != "IndexedFaceSet") return;
  const std::vector<int32_t> corners = ParseIntBlocks(ListText(faceSet, "coordIndex"), kCommaSeparators);
  const std::vector<int32_t> texIndices = ParseIntBlocks(ListText(faceSet, names.texIndex), kCommaSeparators);

  part.faces.reserve(static_cast<size_t>(std::count(corners.begin(), corners.end(), -1)) + 1);
  Face face;
  // -1 ends a face, also an empty one.
  auto close = [&] {
    part.faces.emplace_back(face.begin(), face.end());
    face.clear();
  };
  for (size_t i = 0; i < corners.size(); ++i) {
    int32_t v = corners[i];
    if (v == -1) {
      close();
      continue;
    }
    // Names no vertex: the conversion leaves the face out and says so (Pack
    // and merging keep the index as it is).
    if (!NamesEntry(v, part.vertices.size())) v = kNoVertex;
    int32_t t = i < texIndices.size() ? texIndices[i] : -1;
    if (t != -1 && !NamesEntry(t, part.texCoords.size())) {
      ++dropped.texIndices;
      t = -1;
    }
    face.push_back(CornerIdx{v, -1, t});
  }
  if (!face.empty()) close();
}

Gons ReadShape(BlockNode shape, const ShapeNames& names, VrmlDropped* dropped, bool normalsRedone) {
  VrmlDropped ignored;
  Gons part;
  const BlockNode coordinates = shape.Find(names.coordinate);
  if (coordinates.TypeWord() != names.coordinate) return part;
  part.vertices = ParseVec3dBlocks(ListText(coordinates, "point"), kCommaSeparators);
  const BlockNode texCoordinates = shape.Find(names.texCoordinate);
  if (texCoordinates.TypeWord() == names.texCoordinate)
    part.texCoords = ParseVec2dBlocks(ListText(texCoordinates, "point"), kCommaSeparators);
  if (shape.TypeWord() == "Shape" && shape.GetName().find("DEF") != std::string_view::npos)
    part.SetName(Text(DefName(shape.GetName())));
  ReadColor(shape, part);
  ReadTexture(shape, names, part);
  ReadFaces(shape, names, part, dropped ? *dropped : ignored);
  if (part.vertices.size() > 2 * part.faces.size()) Pack(part);
  if (!normalsRedone) CalcNormal(part, 30);
  return part;
}

}  // namespace

std::string_view FirstFileName(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && kCommaSet.Has(value[i])) ++i;
  if (i == value.size()) return {};
  const char quote = value[i];
  if (quote == '"' || quote == '\'') {
    const size_t close = value.find(quote, i + 1);
    if (close == std::string_view::npos) return TrimCSpace(value.substr(i + 1));
    return value.substr(i + 1, close - i - 1);
  }
  size_t end = i;
  while (end < value.size() && !kCommaSet.Has(value[end])) ++end;
  return value.substr(i, end - i);
}

Gons VRML2_Shape(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return ReadShape(node, kVrml2Names, dropped, normalsRedone);
}

Gons VRML1_Shape(BlockNode node, VrmlDropped* dropped, bool normalsRedone) {
  return ReadShape(node, kVrml1Names, dropped, normalsRedone);
}
