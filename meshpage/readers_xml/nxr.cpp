/*
 * Turns "nxr" XML into a model of parts, one per "geometry" element. Each geometry's first
 * "coords", "normals", "texcoords" and "indices" below it are found in Lookups() order, and the
 * Looked values index that result. GeometryPart parses those texts into vertices, normals, texture
 * coordinates and faces. NXR_ToGonsA parses the text with a ChildlessOwnerDropper for "geometry",
 * then releases the source. NXR_TreeToGonsA then gathers the parts, turns them from Y up to Z up,
 * and the model is named after the path.
 */
#include "meshpage/readers_xml/nxr.h"

#include <cstdint>
#include <utility>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

// What a geometry is read from, in the order of Lookups().
enum Looked { kCoords, kNormals, kTexcoords, kIndices };

const TextList& Lookups() {
  // The order must match Looked, since GeometryPart indexes `found` by those values.
  static const TextList names = {"coords", "normals", "texcoords", "indices"};
  return names;
}

const Text kGeometry = "geometry";

// An index counted from 1 as a list position; -1 for none (0, or an empty list).
int32_t Position(int32_t number, bool listHasValues) {
  // Index 1 becomes position 0 and 0 becomes -1. INT32_MIN is turned away because subtracting 1
  // from it would overflow.
  if (!listHasValues || number == INT32_MIN) return -1;
  return number - 1;
}

Gons GeometryPart(const Xml_E& geometry, const std::vector<const Xml_E*>& found) {
  Gons part;
  if (geometry.Name() != kGeometry) return part;
  const Xml_E* coords = found[kCoords];
  if (!coords) return part;
  part.vertices = ParseVec3dList(coords->Value(), kBlankSeparators, DecimalForms::kCoordinate);
  if (const Xml_E* normals = found[kNormals]) part.normals = ParseVec3dList(normals->Value(), kBlankSeparators);
  if (const Xml_E* texcoords = found[kTexcoords])
    part.texCoords = ParseVec2dList(texcoords->Value(), kBlankSeparators);
  if (const Text* name = geometry.FindAttributeValue("name")) part.SetName(*name);

  if (const Xml_E* indices = found[kIndices]) {
    const std::vector<int32_t> n = ParseIntList(indices->Value(), kBlankSeparators);
    const bool hasVertices = !part.vertices.empty();
    const bool hasNormals = !part.normals.empty();
    const bool hasTexCoords = !part.texCoords.empty();
    // One index names the vertex, normal and texture coordinate of the same number; an empty list
    // gives -1 in its slot.
    auto corner = [&](int32_t k) {
      return CornerIdx{Position(k, hasVertices), Position(k, hasNormals), Position(k, hasTexCoords)};
    };
    part.faces.clear();
    part.faces.reserve(n.size() / 3);
    // With 7 indices, i takes the values 2 and 5, giving two triangles; the one index left becomes
    // a one-corner face below.
    for (size_t i = 2; i < n.size(); i += 3) part.faces.push_back(Face{corner(n[i - 2]), corner(n[i - 1]), corner(n[i])});
    // One or two indices left over are a face of fewer than three corners,
    // which the conversion leaves out and says.
    if (const size_t left = n.size() % 3; left != 0) {
      Face& rest = part.faces.emplace_back();
      for (size_t i = n.size() - left; i < n.size(); ++i) rest.push_back(corner(n[i]));
    }
  }
  if (part.normals.empty()) CalcNormal(part, 30);
  return part;
}

void AppendParts(GonsA& model, const std::vector<OwnerLookup>& geometries) {
  for (const OwnerLookup& g : geometries) KeepPart(model, GeometryPart(*g.owner, g.first));
}

}  // namespace

Gons NXR_Geometry(const Xml_E& geometry) { return GeometryPart(geometry, FirstBelow(geometry, Lookups()).first); }

void NXR_FindGeometry(GonsA& model, const Xml_E& element) {
  AppendParts(model, OwnersWithin(element, kGeometry, Lookups()));
}

GonsA NXR_TreeToGonsA(const Xml_E& root) {
  if (root.Name() != "nxr") return GonsA();
  GonsA model;
  AppendParts(model, OwnersBelow(root, kGeometry, Lookups()));
  return TurnYUpToZUp(std::move(model));
}

GonsA NXR_ToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  ChildlessOwnerDropper emptyGeometries(kGeometry);
  const Xml_E root = ParseXml(source.DecodedText(), &emptyGeometries);
  // The tree holds all the conversion needs: the file's bytes and text can go.
  source.Release();
  // This return comes before NameAfterPath, so a file with another root gives a model without a
  // name.
  if (root.Name() != "nxr") return GonsA();
  GonsA model = NXR_TreeToGonsA(root);
  NameAfterPath(model, source.Path());
  return model;
}
