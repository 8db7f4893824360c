#include "meshpage/readers_text/vrml_shape.h"

#include <algorithm>
#include <functional>
#include <span>

#include "lib/parse/chars.h"
#include "meshpage/io/number_blocks.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/texture_urls.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_text/vrml_defs.h"

namespace {

struct ShapeNames {
  std::string_view coordinate;
  std::string_view texCoordinate;
  std::string_view texture;
  std::string_view textureField;
  std::string_view texIndex;
  bool vrml1;
};

constexpr ShapeNames kVrml2Names{"Coordinate", "TextureCoordinate", "ImageTexture", "url", "texCoordIndex", false};
constexpr ShapeNames kVrml1Names{"Coordinate3", "TextureCoordinate2", "Texture2", "filename", "textureCoordIndex",
                                 true};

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
  const std::string_view value = text.substr(at + kDiffuseColor.size());
  // A PROTO's field ("diffuseColor IS c") is no number.
  std::string_view rest = value, first;
  if (NextToken(rest, kCommaSet, first) && first == "IS") return;
  part.SetColor(ColorFromUnit255(ParseVec3d(value, kBlankSet)));
}

// The texture field's value: one file name, or a list of alternatives in
// brackets (a block of its own: url [ "a.rgb" "a.png" ]) that urls chooses from.
void ReadTexture(BlockNode shape, const ShapeNames& names, TextureUrls& urls, Gons& part) {
  const BlockNode texture = shape.Find(names.texture);
  if (texture.TypeWord() != names.texture) return;
  const BlockNode body = texture.GetChild(0);
  const std::string_view text = body.GetName();
  const size_t at = text.find(names.textureField);
  if (at != std::string_view::npos) {
    part.SetTexture(Text(FirstFileName(text.substr(at + names.textureField.size()))));
    return;
  }
  for (BlockNode field : body.Children()) {
    if (field.TypeWord() == names.textureField) {
      part.SetTexture(urls.Choose(field.GetChild(0).GetName()));
      return;
    }
  }
}

constexpr std::string_view kFaceSet = "IndexedFaceSet";

void ReadFaces(BlockNode faceSet, const ShapeNames& names, Gons& part, VrmlDropped& dropped) {
  const std::vector<int32_t> corners = ParseIntBlocks(ListText(faceSet, "coordIndex"), kCommaSeparators);
  const std::vector<int32_t> texIndices = ParseIntBlocks(ListText(faceSet, names.texIndex), kCommaSeparators);
  // Without texture indices, a VRML 2 face set's vertex indices name its
  // texture coordinates too.
  const bool texByVertex = !names.vrml1 && texIndices.empty() && !part.texCoords.empty();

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
    int32_t t = texByVertex ? v : i < texIndices.size() ? texIndices[i] : -1;
    // Names no vertex: the conversion leaves the face out and says so (Pack
    // and merging keep the index as it is).
    if (!NamesEntry(v, part.vertices.size())) v = kNoVertex;
    if (t != -1 && !NamesEntry(t, part.texCoords.size())) {
      ++dropped.texIndices;
      t = -1;
    }
    face.push_back(CornerIdx{v, -1, t});
  }
  if (!face.empty()) close();
}

// Calls visit(node) for every node below the node, in pre-order.
template <class Visit>
void EachBelow(BlockNode node, Visit& visit) {
  for (BlockNode child : node.Children()) {
    visit(child);
    EachBelow(child, visit);
  }
}

// Where a shape's coordinates come from, when not from its coordinate node
// (the first below it, `coordinates`, or none): a USE in the text before
// that node, in VRML 2 of the "coord" field, in VRML 1 of a node DEF'd as a
// Coordinate3 (known only with the DEFs). The kind of the coordinate node it
// names (of kCoordinateNodes: in VRML 2 "Coordinate", or "CoordinateDouble"
// when the DEFs say so); empty when the coordinates are not by USE. The
// heads after the node (its lists) are not searched.
std::string_view CoordinatesByUse(BlockNode shape, BlockNode coordinates, const ShapeNames& names,
                                  const VrmlDefs* defs) {
  const std::string_view own = coordinates.GetName();
  const char* const limit = coordinates == BlockNode() ? nullptr : own.data() + own.size();
  const char* first = nullptr;  // the first USE of coordinates found, in the text
  std::string_view kind;
  auto visit = [&](BlockNode node) {
    const std::string_view head = node.GetName();
    if (head.empty() || (limit && !std::less<>()(head.data(), limit))) return;
    EachUse(head, [&](size_t at, std::string_view name) {
      const char* const where = head.data() + at;
      if ((limit && !std::less<>()(where, limit)) || (first && !std::less<>()(where, first))) return;
      std::string_view named;
      if (!names.vrml1 && WordBefore(head, at) == "coord")
        named = defs && defs->TypeOf(name) == "CoordinateDouble" ? "CoordinateDouble" : "Coordinate";
      else if (names.vrml1 && defs && defs->TypeOf(name) == names.coordinate)
        named = names.coordinate;
      if (named.empty()) return;
      first = where;
      kind = named;
    });
  };
  EachBelow(shape, visit);
  return kind;
}

// The type a label's head gives the "geometry" field: "MyBox" of
// " geometry DEF b MyBox "; empty for any other head.
std::string_view GeometryType(std::string_view head) {
  std::optional<std::string_view> rest = AfterLastWord(head, "geometry");
  std::string_view type, more;
  if (!rest || !NextToken(*rest, kCommaSet, type)) return {};
  if (type == "DEF" && (!NextToken(*rest, kCommaSet, type) || !NextToken(*rest, kCommaSet, type))) return {};
  return NextToken(*rest, kCommaSet, more) ? std::string_view() : type;
}

// Of the nodes of one role in a VRML 2 shape (its material, texture or
// texture coordinates): the first of its own, the one read, and the first
// USE in a field that takes such a node, with the kind of the node it names.
class FirstOwnOrUse {
 public:
  void Own(const char* at) {
    if (!own_ || std::less<>()(at, own_)) own_ = at;
  }
  void Use(const char* at, std::string_view kind) {
    if (use_ && !std::less<>()(at, use_)) return;
    use_ = at;
    kind_ = kind;
  }
  // The kind of the node named when the USE stands before the node read.
  std::string_view ByUse() const { return use_ && (!own_ || std::less<>()(use_, own_)) ? kind_ : std::string_view(); }

 private:
  const char* own_ = nullptr;
  const char* use_ = nullptr;
  std::string_view kind_;
};

// The kind of the node a USE names when the DEFs know it as one of the
// table's, else the kind the field takes most ("texture USE T": an
// ImageTexture).
std::string_view KindNamed(const VrmlDefs* defs, std::string_view name, std::span<const std::string_view> kinds,
                           std::string_view otherwise) {
  const std::string_view type = defs ? defs->TypeOf(name) : std::string_view();
  const size_t at = KindIndex(kinds, type);
  return at < kinds.size() ? kinds[at] : otherwise;
}

// A VRML 2 shape's geometry is the first node below it of a geometry kind,
// or of another type in the geometry field (a PROTO's instance); what it
// leaves out is counted as LeftOutNodes::AddShape says. Its colour comes by
// USE when a USE in its "appearance" or "material" field stands before its
// first Material, the one read, and so do its texture and texture
// coordinates, by a USE in the "texture" or "texCoord" field before its
// first ImageTexture or TextureCoordinate; its geometry's colours are a
// "Color" (or "ColorRGBA") node, or a "color" field's node by USE.
void CountLeftOut2(BlockNode shape, std::string_view coordinatesByUse, const VrmlDefs* defs, bool drawn,
                   LeftOutNodes& leftOut) {
  ShapeSeen seen;
  seen.coordinatesByUse = coordinatesByUse;
  seen.drawn = drawn;
  FirstOwnOrUse material, texture, texCoordinates;
  auto visit = [&](BlockNode node) {
    const std::string_view head = node.GetName();
    if (node.IsLabel()) {
      const std::string_view type = node.TypeWord();
      if (seen.kind < 0 && seen.other.empty()) {
        seen.kind = leftOut.KindOf(type);
        if (seen.kind < 0 && GeometryType(head) == type) seen.other = type;
      }
      seen.coordinate = seen.coordinate || type == "Coordinate";
      seen.coordinateDouble = seen.coordinateDouble || type == "CoordinateDouble";
      if (seen.colors.empty() && IsKindOf(kColorNodes, type)) seen.colors = type;
      if (type == "Material") material.Own(head.data());
      else if (type == kVrml2Names.texture) texture.Own(head.data());
      else if (type == kVrml2Names.texCoordinate) texCoordinates.Own(head.data());
    }
    EachUse(head, [&](size_t at, std::string_view name) {
      const std::string_view field = WordBefore(head, at);
      const char* const where = head.data() + at;
      if (field == "geometry") seen.byUse = true;
      // A colour node by USE is not read either.
      else if (field == "color" && seen.colors.empty()) seen.colors = "Color";
      else if (field == "appearance") material.Use(where, "Appearance");
      else if (field == "material") material.Use(where, "Material");
      else if (field == "texture") texture.Use(where, KindNamed(defs, name, kTextureNodes, kVrml2Names.texture));
      else if (field == "texCoord")
        texCoordinates.Use(where, KindNamed(defs, name, kTextureCoordinateNodes, kVrml2Names.texCoordinate));
    });
  };
  EachBelow(shape, visit);
  seen.materialByUse = material.ByUse();
  seen.textureByUse = texture.ByUse();
  seen.texCoordinatesByUse = texCoordinates.ByUse();
  leftOut.AddShape(seen);
}

// Of the nodes of one role in a VRML 1 shape (its material, texture or
// texture coordinates): the last before the face set read, its own or a
// USE of a node DEF'd as one.
class LastBefore {
 public:
  explicit LastBefore(const char* faceSetAt) : faceSetAt_(faceSetAt) {}
  void Note(const char* where, bool use) {
    if (!faceSetAt_ || !std::less<>()(where, faceSetAt_) || (last_ && std::less<>()(where, last_))) return;
    last_ = where;
    byUse_ = use;
  }
  bool ByUse() const { return byUse_; }

 private:
  const char* faceSetAt_;  // null: no face set read
  const char* last_ = nullptr;
  bool byUse_ = false;
};

// A VRML 1 shape (a separator) may hold many nodes: each of a kind not read
// counts, and so do a WWWInline and the face sets after the one read. The
// USEs below it count the shapes they name (VrmlDefs); without a kind left
// out, a shape that gives nothing counts its Coordinate3 when that comes by
// USE, else the shape when a USE of a node that holds no shape stands below
// it (a node named in place of its coordinates or face set). A shape drawn
// takes its colour by USE when, of its Materials and the USEs of nodes
// DEF'd as one, the last before the face set read is a USE; and so its
// texture (Texture2) and its texture coordinates (TextureCoordinate2).
void CountLeftOut1(BlockNode shape, BlockNode faceSetRead, std::string_view coordinatesByUse, const VrmlDefs* defs,
                   bool drawn, LeftOutNodes& leftOut) {
  const bool read = faceSetRead != BlockNode();
  bool kindLeftOut = false, byUse = false;
  uint64_t used = 0, faceSetsAfter = 0;
  const std::string_view faceSetHead = faceSetRead.GetName();
  const char* const faceSetAt = read ? faceSetHead.data() + faceSetHead.size() : nullptr;
  LastBefore material(faceSetAt), texture(faceSetAt), texCoordinates(faceSetAt);
  auto note = [&](std::string_view type, const char* where, bool use) {
    if (type == "Material") material.Note(where, use);
    else if (type == kVrml1Names.texture) texture.Note(where, use);
    else if (type == kVrml1Names.texCoordinate) texCoordinates.Note(where, use);
  };
  auto visit = [&](BlockNode node) {
    const std::string_view head = node.GetName();
    if (node.IsLabel()) {
      const std::string_view type = node.TypeWord();
      if (leftOut.AddIfLeftOut(type)) kindLeftOut = true;
      else if (type == "WWWInline") leftOut.AddInline(type);
      else if (read && type == kFaceSet && node != faceSetRead) ++faceSetsAfter;
      else note(type, head.data() + head.size(), false);
    }
    EachUse(head, [&](size_t at, std::string_view name) {
      const uint64_t shapes = defs ? defs->ShapesOf(name) : 0;
      if (shapes > 0) used = AddCounts(used, shapes);
      else byUse = true;
      if (defs) note(defs->TypeOf(name), head.data() + at, true);
    });
  };
  EachBelow(shape, visit);
  leftOut.AddFaceSetsAfterFirst(faceSetsAfter);
  if (!kindLeftOut && !read && !coordinatesByUse.empty()) leftOut.AddCoordinatesByUse(coordinatesByUse);
  else if (!kindLeftOut && !read && byUse) leftOut.AddShapesByUse(1);
  leftOut.AddShapesByUse(used);
  if (!drawn) return;
  if (material.ByUse()) leftOut.AddMaterialByUse("Material");
  if (texture.ByUse()) leftOut.AddTextureByUse(kVrml1Names.texture);
  if (texCoordinates.ByUse()) leftOut.AddTextureByUse(kVrml1Names.texCoordinate);
}

// The part of a shape with its coordinates.
void ReadPart(BlockNode shape, BlockNode coordinates, BlockNode faceSet, const ShapeNames& names,
              VrmlDropped* dropped, bool normalsRedone, Gons& part) {
  VrmlDropped ignored;
  TextureUrls firstEntries;
  part.vertices = ParseVec3dBlocks(ListText(coordinates, "point"), kCommaSeparators, DecimalForms::kCoordinate);
  const BlockNode texCoordinates = shape.Find(names.texCoordinate);
  if (texCoordinates.TypeWord() == names.texCoordinate)
    part.texCoords = ParseVec2dBlocks(ListText(texCoordinates, "point"), kCommaSeparators);
  if (shape.TypeWord() == "Shape" && shape.GetName().find("DEF") != std::string_view::npos)
    part.SetName(Text(DefName(shape.GetName())));
  ReadColor(shape, part);
  ReadTexture(shape, names, dropped && dropped->urls ? *dropped->urls : firstEntries, part);
  if (faceSet != BlockNode()) ReadFaces(faceSet, names, part, dropped ? *dropped : ignored);
  if (part.vertices.size() > 2 * part.faces.size()) Pack(part);
  if (!normalsRedone) CalcNormal(part, 30);
}

Gons ReadShape(BlockNode shape, const ShapeNames& names, VrmlDropped* dropped, bool normalsRedone) {
  Gons part;
  const VrmlDefs* const defs = dropped ? dropped->defs : nullptr;
  BlockNode coordinates = shape.Find(names.coordinate);
  if (coordinates.TypeWord() != names.coordinate) coordinates = BlockNode();
  // Coordinates by USE give nothing: the face set's indices are for the
  // points of the node named, which is not followed.
  const std::string_view coordinatesByUse = CoordinatesByUse(shape, coordinates, names, defs);
  const bool hasCoordinates = coordinates != BlockNode() && coordinatesByUse.empty();
  const BlockNode faceSet = hasCoordinates ? shape.Find(kFaceSet) : BlockNode();
  const bool hasFaces = faceSet.TypeWord() == kFaceSet;
  if (hasCoordinates) ReadPart(shape, coordinates, hasFaces ? faceSet : BlockNode(), names, dropped, normalsRedone, part);
  // What the shape leaves out, some of it only where it is drawn.
  const bool drawn = IsShapeDrawn(part);
  if (dropped && names.vrml1)
    CountLeftOut1(shape, hasFaces ? faceSet : BlockNode(), coordinatesByUse, defs, drawn, dropped->nodes);
  else if (dropped) CountLeftOut2(shape, coordinatesByUse, defs, drawn, dropped->nodes);
  if (dropped && drawn) {
    // What a transform places: a VRML 2 shape, a VRML 1 face set.
    const std::string_view at = (names.vrml1 ? faceSet : shape).GetName();
    dropped->read.push_back(at.data() + at.size());
  }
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
