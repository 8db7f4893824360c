#include "meshpage/readers_xml/x3d.h"

#include <utility>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

// What a shape is read from, in the order of Lookups().
enum Looked { kCoordinate, kNormal, kTextureCoordinate, kMaterial, kImageTexture, kFaceSet, kLineSet };

const TextList& Lookups() {
  static const TextList names = {"Coordinate",   "Normal",         "TextureCoordinate", "Material",
                                 "ImageTexture", "IndexedFaceSet", "IndexedLineSet"};
  return names;
}

const Text kShape = "Shape";

// -1 closes the current list (appended even when empty); a list still open
// at the end is appended too.
template <class List, class Corner>
void SplitAtMinusOne(const std::vector<int32_t>& indices, std::vector<List>& out, Corner corner) {
  List current;
  size_t faceNumber = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] == -1) {
      out.emplace_back(current.begin(), current.end());
      current.clear();
      ++faceNumber;
    } else {
      current.push_back(corner(indices[i], i, faceNumber));
    }
  }
  if (!current.empty()) out.emplace_back(current.begin(), current.end());
}

Gons ShapePart(const Xml_E& shape, const std::vector<const Xml_E*>& found) {
  Gons part;
  const Xml_E* coordinate = found[kCoordinate];
  if (!coordinate) return part;
  part.vertices = ParseVec3dList(coordinate->AttributeView("point"), kCommaSeparators);
  if (const Xml_E* normal = found[kNormal]) part.normals = ParseVec3dList(normal->AttributeView("vector"), kCommaSeparators);
  if (const Xml_E* texture = found[kTextureCoordinate])
    part.texCoords = ParseVec2dList(texture->AttributeView("point"), kCommaSeparators);
  part.SetName(Text(shape.AttributeView("DEF")));

  if (const Xml_E* material = found[kMaterial]) {
    const Text* diffuse = material->FindAttributeValue("diffuseColor");
    part.SetColor(diffuse ? ColorFromUnit255(ParseVec3d(*diffuse, kCommaSet)) : kX3dDefaultDiffuse);
  }
  if (const Xml_E* image = found[kImageTexture]) part.SetTexture(StripQuotes(Text(image->AttributeView("url"))));

  if (const Xml_E* faceSet = found[kFaceSet]) {
    const std::vector<int32_t> coords = ParseIntList(faceSet->AttributeView("coordIndex"), kCommaSeparators);
    const std::vector<int32_t> texs = ParseIntList(faceSet->AttributeView("texCoordIndex"), kCommaSeparators);
    const size_t normalCount = part.normals.size();
    part.faces.clear();
    part.faces.reserve(coords.size() / 4);
    SplitAtMinusOne(coords, part.faces, [&](int32_t v, size_t i, size_t face) {
      return CornerIdx{v, face < normalCount ? static_cast<int32_t>(face) : -1, i < texs.size() ? texs[i] : -1};
    });
  }
  if (const Xml_E* lineSet = found[kLineSet]) {
    part.lines.clear();
    SplitAtMinusOne(ParseIntList(lineSet->AttributeView("coordIndex"), kCommaSeparators), part.lines,
                    [](int32_t v, size_t, size_t) { return v; });
  }
  if (part.normals.empty()) CalcNormal(part, 30);
  return part;
}

void AppendParts(GonsA& model, const std::vector<OwnerLookup>& shapes) {
  for (const OwnerLookup& s : shapes) KeepPart(model, ShapePart(*s.owner, s.first));
}

}  // namespace

Gons X3D_Shape(const Xml_E& shape) { return ShapePart(shape, FirstBelow(shape, Lookups()).first); }

void X3D_FindShapes(GonsA& model, const Xml_E& element) { AppendParts(model, OwnersWithin(element, kShape, Lookups())); }

GonsA X3D_ToGonsA(const Xml_E& root) {
  if (root.Name() != "X3D") return GonsA();
  GonsA model;
  if (const Xml_E* scene = root.FindDescendant("Scene")) AppendParts(model, OwnersBelow(*scene, kShape, Lookups()));
  return ScaleGonsA(TurnYUpToZUp(std::move(model)), Vec3d(1000, 1000, 1000));
}

GonsA X3D_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  ChildlessOwnerDropper emptyShapes(kShape);
  const Xml_E root = ParseXml(source.DecodedText(), &emptyShapes);
  // The tree holds all the conversion needs: the file's bytes and text can go.
  source.Release();
  if (root.Name() != "X3D") return GonsA();
  GonsA model = X3D_ToGonsA(root);
  NameAfterPath(model, source.Path());
  return ResolveTexturePaths(model);
}
