#include "meshpage/readers_xml/x3d.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "meshpage/io/number_blocks.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/texture_urls.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_xml/x3d_protos.h"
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

// How shapes are read: values may be stand-ins for text left in the file,
// with lean set a part with faces and vertices gets no normals, and urls
// chooses a texture among a url's entries (its first entry without it).
struct Reading {
  const XmlTextValues* values = nullptr;
  bool lean = false;
  TextureUrls* urls = nullptr;

  std::string_view Attribute(const Xml_E& e, const char* name) const {
    const std::string_view value = e.AttributeView(name);
    return values ? values->Of(value) : value;
  }
  Text Texture(std::string_view url) const { return urls ? urls->Choose(url) : TextureUrls().Choose(url); }
};

// A field of the node that a PROTO's body gives by IS:
// <IS><connect nodeField="diffuseColor" protoField="c"/></IS>.
bool Connected(const Xml_E& node, std::string_view field, const Reading& reading) {
  for (const Xml_E& is : node.Children()) {
    if (is.Name() != "IS") continue;
    for (const Xml_E& connect : is.Children())
      if (connect.Name() == "connect" && reading.Attribute(connect, "nodeField") == field) return true;
  }
  return false;
}

// The polylines of coordIndex: -1 closes the current one (appended even
// when empty); one still open at the end is appended too.
PolylineList SplitLines(const std::vector<int32_t>& indices) {
  PolylineList lines;
  Polyline current;
  for (const int32_t i : indices) {
    if (i == -1) {
      lines.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(i);
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

// Indices per block of the face split.
constexpr size_t kFaceBlock = size_t{1} << 16;

// The faces of coordIndex, split as the polylines are: a corner takes its face's normal
// (while there are normals) and the texture index at its own position. Runs
// on several threads: the blocks' -1 entries are counted, then each block
// makes the faces its -1 entries close.
FaceList SplitFaces(const std::vector<int32_t>& coords, const std::vector<int32_t>& texs, size_t normalCount) {
  constexpr size_t kNone = SIZE_MAX;
  const size_t n = coords.size(), blocks = (n + kFaceBlock - 1) / kFaceBlock;
  std::vector<size_t> firstFace(blocks + 1, 0), lastClose(blocks, kNone);
  ParallelFor(n, kFaceBlock, [&](size_t begin, size_t end) {
    size_t closes = 0, last = kNone;
    for (size_t i = begin; i < end; ++i)
      if (coords[i] == -1) {
        ++closes;
        last = i;
      }
    firstFace[begin / kFaceBlock + 1] = closes;
    lastClose[begin / kFaceBlock] = last;
  });
  // Where the first face closed in each block starts.
  std::vector<size_t> openFrom(blocks, 0);
  size_t open = 0;
  for (size_t b = 0; b < blocks; ++b) {
    firstFace[b + 1] += firstFace[b];
    openFrom[b] = open;
    if (lastClose[b] != kNone) open = lastClose[b] + 1;
  }
  FaceList faces = ListTouchedOnAllCores<Face>(firstFace[blocks] + (open < n ? 1 : 0));
  auto make = [&](size_t from, size_t to, size_t face) {
    Face& corners = faces[face];
    corners.resize(to - from);
    const int32_t normal = face < normalCount ? static_cast<int32_t>(face) : -1;
    for (size_t i = from; i < to; ++i) corners[i - from] = CornerIdx{coords[i], normal, i < texs.size() ? texs[i] : -1};
  };
  ParallelFor(n, kFaceBlock, [&](size_t begin, size_t end) {
    size_t face = firstFace[begin / kFaceBlock], from = openFrom[begin / kFaceBlock];
    for (size_t i = begin; i < end; ++i)
      if (coords[i] == -1) {
        make(from, i, face++);
        from = i + 1;
      }
  });
  if (open < n) make(open, n, faces.size() - 1);  // the list still open at the end
  return faces;
}

Gons ShapePart(const Xml_E& shape, const std::vector<const Xml_E*>& found, const Reading& reading) {
  Gons part;
  const Xml_E* coordinate = found[kCoordinate];
  // Coordinates by USE give nothing: the indices are for the points of the
  // node named, which is not followed.
  if (!coordinate || X3dByUse(*coordinate)) return part;
  part.vertices =
      ParseVec3dBlocks(reading.Attribute(*coordinate, "point"), kCommaSeparators, DecimalForms::kCoordinate);
  const Xml_E* faceSet = found[kFaceSet];
  const std::vector<int32_t> coords =
      faceSet ? ParseIntBlocks(reading.Attribute(*faceSet, "coordIndex"), kCommaSeparators) : std::vector<int32_t>();
  // Any index makes a face: with vertices too, the conversion computes the normals afresh.
  const bool normalsRedone = reading.lean && !part.vertices.empty() && !coords.empty();
  if (const Xml_E* normal = found[kNormal]; normal && !normalsRedone)
    part.normals = ParseVec3dBlocks(reading.Attribute(*normal, "vector"), kCommaSeparators);
  if (const Xml_E* texture = found[kTextureCoordinate])
    part.texCoords = ParseVec2dBlocks(reading.Attribute(*texture, "point"), kCommaSeparators);
  part.SetName(Text(reading.Attribute(shape, "DEF")));

  if (const Xml_E* material = found[kMaterial]) {
    const std::string_view diffuse = reading.Attribute(*material, "diffuseColor");
    // A PROTO's field ("<IS><connect nodeField='diffuseColor' .../></IS>") is no number, nor the default.
    if (material->FindAttributeValue("diffuseColor")) part.SetColor(ColorFromUnit255(ParseVec3d(diffuse, kCommaSet)));
    else if (!Connected(*material, "diffuseColor", reading)) part.SetColor(kX3dDefaultDiffuse);
  }
  if (const Xml_E* image = found[kImageTexture])
    part.SetTexture(reading.Texture(reading.Attribute(*image, "url")));

  if (faceSet) {
    // Without texture indices, the vertex indices name the texture coordinates too.
    const std::vector<int32_t> texs = ParseIntBlocks(reading.Attribute(*faceSet, "texCoordIndex"), kCommaSeparators);
    part.faces = SplitFaces(coords, texs.empty() && !part.texCoords.empty() ? coords : texs, part.normals.size());
  }
  if (const Xml_E* lineSet = found[kLineSet])
    part.lines = SplitLines(ParseIntBlocks(reading.Attribute(*lineSet, "coordIndex"), kCommaSeparators));
  if (part.normals.empty() && !reading.lean) CalcNormal(part, 30);
  return part;
}

// The shapes whose parts draw something (IsShapeDrawn: faces or polylines).
using DrawnShapes = std::unordered_set<const Xml_E*>;

void AppendParts(GonsA& model, const std::vector<OwnerLookup>& shapes, const Reading& reading,
                 const X3dProtos& protos = X3dProtos(), DrawnShapes* drawn = nullptr) {
  for (const OwnerLookup& s : shapes) {
    if (protos.Hidden(*s.owner)) continue;
    Gons part = ShapePart(*s.owner, s.first, reading);
    const bool draws = IsShapeDrawn(part);
    if (KeepPart(model, std::move(part)) && draws && drawn) drawn->insert(s.owner);
  }
}

// The PROTOs of the scene below an "X3D" root.
X3dProtos ProtosOf(const Xml_E& root, const XmlTakenRuns* usedShapes = nullptr, const XmlTextValues* values = nullptr) {
  const Xml_E* scene = root.Name() == "X3D" ? root.FindDescendant("Scene") : nullptr;
  return scene ? X3dProtos(*scene, usedShapes, values) : X3dProtos();
}

// The shapes that are scene content (X3dProtos) give parts.
GonsA ToModel(const Xml_E& root, const Reading& reading, const X3dProtos& protos, DrawnShapes* drawn = nullptr) {
  if (root.Name() != "X3D") return GonsA();
  GonsA model;
  if (const Xml_E* scene = root.FindDescendant("Scene"))
    AppendParts(model, OwnersBelow(*scene, kShape, Lookups()), reading, protos, drawn);
  return ScaleGonsA(TurnYUpToZUp(std::move(model)), Vec3d(1000, 1000, 1000));
}

// Takes the childless shapes out of the tree as it is parsed (they have
// nothing to draw); those that name a shape by USE leave a run in their
// place (one element for those in a row, never more than they were), so
// that they still count as left out where they stood: below the scene.
class ShapeTaker : public ChildlessOwnerDropper {
 public:
  ShapeTaker() : ChildlessOwnerDropper(kShape) {}
  bool Take(Xml_E& child, Xml_E& parent) override {
    if (!ChildlessOwnerDropper::Take(child, parent)) return false;
    if (X3dByUse(child)) runs_.Extend(parent, ++byUse_);
    return true;
  }
  const XmlTakenRuns& Runs() const { return runs_; }

 private:
  XmlTakenRuns runs_;
  size_t byUse_ = 0;
};

// One open shape of the count: its level, whether it found its geometry
// (the first element below it of a geometry kind, or a PROTO's instance as
// geometry), a "Material", an "ImageTexture" and a "TextureCoordinate", and
// what it holds; seen.byUse tells whether it or its geometry names its node
// by USE, seen.coordinatesByUse whether its first "Coordinate" does,
// seen.materialByUse whether its first "Material", or an "Appearance"
// before it, does, seen.textureByUse and seen.texCoordinatesByUse whether
// its first "ImageTexture" or "TextureCoordinate", or another texture or
// texture coordinate node before it, does.
struct OpenShape {
  size_t level;
  bool geometry = false;
  bool material = false;
  bool texture = false;
  bool texCoordinates = false;
  ShapeSeen seen = {};
};

// The element's kind in the table when it names its node by USE; empty
// else.
std::string_view KindByUse(const Xml_E& e, std::span<const std::string_view> kinds) {
  const size_t at = KindIndex(kinds, e.Name());
  return at < kinds.size() && X3dByUse(e) ? kinds[at] : std::string_view();
}

// The first node of a role by USE before the one the shape reads (read):
// its kind into byUse, once; found tells whether the role is settled.
void NoteByUse(const Xml_E& e, std::span<const std::string_view> kinds, std::string_view read, bool& found,
               std::string_view& byUse) {
  if (found) return;
  byUse = KindByUse(e, kinds);
  found = !byUse.empty() || e.Name() == read;
}

// A shape's geometry, when it has none yet: the child when it is of a
// geometry kind, or an instance of a PROTO in the geometry field.
void TakeGeometry(const Xml_E& child, const Reading& reading, const LeftOutNodes& leftOut, OpenShape& shape) {
  ShapeSeen& seen = shape.seen;
  seen.kind = leftOut.KindOf(child.Name());
  if (seen.kind < 0) {
    if (child.Name() != "ProtoInstance" || reading.Attribute(child, "containerField") != "geometry") return;
    seen.other = reading.Attribute(child, "name");
    if (seen.other.empty() && !X3dByUse(child)) seen.other = "ProtoInstance";
  }
  shape.geometry = true;
  seen.byUse = seen.byUse || X3dByUse(child);
}

// What a shape leaves out, counted at its end; whether it is a shape that
// a USE of a node around it stands for again (it has geometry, or it, its
// geometry or its coordinates come by USE).
bool CountShape(const OpenShape& shape, LeftOutNodes& leftOut) {
  leftOut.AddShape(shape.seen);
  return shape.geometry || shape.seen.byUse || !shape.seen.coordinatesByUse.empty();
}

// A "Transform" of its own (not by USE) whose translation, rotation or
// scale changes what it places.
bool TransformChangesShapes(const Xml_E& e, const Reading& reading) {
  if (e.Name() != "Transform" || X3dByUse(e)) return false;
  return TransformChanges(TransformValue::kTranslation, reading.Attribute(e, "translation")) ||
         TransformChanges(TransformValue::kRotation, reading.Attribute(e, "rotation")) ||
         TransformChanges(TransformValue::kScale, reading.Attribute(e, "scale"));
}

// Counts in document order. A USE of a node outside the shapes counts the
// shapes of the last node of its name that ended before it (those below it,
// its own, and those its own USEs stand for). The tree may lack the
// childless shapes (ShapeTaker): the count is the same as on the whole tree,
// where a shape whose children all go with it leaves its DEF unknown. A
// transform that changes what it places counts once a shape drawn stands
// below it: the transforms open then that no shape drawn counted yet are
// always the innermost ones. A declaration (X3dProtos) is passed by; what
// is not drawn keeps its DEFs and counts nothing, and its shapes are none
// of the element around it; an instance of a PROTO stands for the shapes of
// its body too, and is said by the PROTO's name when its body draws.
void CountBelowScene(const Xml_E& scene, const XmlTakenRuns* usedShapes, const Reading& reading,
                     const DrawnShapes& drawn, const X3dProtos& protos, LeftOutNodes& leftOut) {
  struct Level {
    const Xml_E* element;
    size_t next = 0;
    uint64_t shapes = 0;    // the shapes a USE of the element stands for
    bool keeps = false;     // a child of it stays in the tree as the file is parsed
    bool moves = false;     // a transform that changes what it places
    bool quiet = false;     // in what is not drawn
    bool notDrawn = false;  // the first element of what is not drawn
  };
  LeftOutNodes unsaid(kX3dGeometry, kReadsFaceAndLineSets);  // what is not drawn counts here
  std::vector<Level> levels{Level{.element = &scene}};
  std::vector<OpenShape> shapes;
  std::unordered_map<std::string_view, uint64_t> defs;  // the shapes of the last element of each DEF name
  size_t moving = 0, counted = 0;  // transforms open that change what they place, and those counted
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.element->Children().size()) {
      if (level.moves) counted = std::min(counted, --moving);
      const Xml_E& element = *level.element;
      // A shape stays in the tree while a child of it does.
      bool stays = true;
      if (!shapes.empty() && shapes.back().level == levels.size() - 1) {
        if (CountShape(shapes.back(), level.quiet ? unsaid : leftOut)) level.shapes = AddCounts(level.shapes, 1);
        stays = level.keeps;
        shapes.pop_back();
      }
      if (const std::string_view def = reading.Attribute(element, "DEF"); stays && !def.empty())
        defs[def] = level.shapes;
      const uint64_t held = level.shapes;
      // A shape taken by USE leaves a run.
      const bool leaves = stays || X3dByUse(element);
      const bool notDrawn = level.notDrawn;
      levels.pop_back();
      if (!levels.empty()) {
        if (!notDrawn) levels.back().shapes = AddCounts(levels.back().shapes, held);
        levels.back().keeps = levels.back().keeps || leaves;
      }
      continue;
    }
    const Xml_E& child = level.element->Children()[level.next++];
    const X3dProtos::Role role = protos.RoleOf(child);
    if (role == X3dProtos::Role::kDeclaration) {
      level.keeps = true;
      continue;
    }
    const bool notDrawn = role == X3dProtos::Role::kNotDrawn, quiet = level.quiet || notDrawn;
    LeftOutNodes& said = quiet ? unsaid : leftOut;
    if (const XmlTakenRuns::Run* run = usedShapes ? usedShapes->Of(child) : nullptr) {
      said.AddShapesByUse(run->end - run->begin);
      if (!notDrawn) level.shapes = AddCounts(level.shapes, run->end - run->begin);
      level.keeps = true;
      continue;
    }
    uint64_t held = 0;  // the shapes of an instance's body
    if (child.Name() == kShape) {
      shapes.push_back(OpenShape{.level = levels.size()});
      shapes.back().seen.byUse = X3dByUse(child);
      shapes.back().seen.drawn = drawn.count(&child) > 0;
      if (moving > counted && drawn.count(&child) > 0) {
        leftOut.AddTransform("Transform", moving - counted);
        counted = moving;
      }
    } else if (!shapes.empty()) {
      OpenShape& shape = shapes.back();
      if (!shape.geometry) TakeGeometry(child, reading, said, shape);
      ShapeSeen& seen = shape.seen;
      if (!seen.coordinate && child.Name() == "Coordinate") {
        seen.coordinate = true;
        if (X3dByUse(child)) seen.coordinatesByUse = "Coordinate";
      }
      seen.coordinateDouble = seen.coordinateDouble || child.Name() == "CoordinateDouble";
      if (seen.colors.empty() && IsKindOf(kColorNodes, child.Name())) seen.colors = child.Name();
      NoteByUse(child, kMaterialNodes, "Material", shape.material, seen.materialByUse);
      NoteByUse(child, kTextureNodes, "ImageTexture", shape.texture, seen.textureByUse);
      NoteByUse(child, kTextureCoordinateNodes, "TextureCoordinate", shape.texCoordinates, seen.texCoordinatesByUse);
    } else if (X3dByUse(child)) {
      const auto def = defs.find(reading.Attribute(child, "USE"));
      const uint64_t used = def != defs.end() ? def->second : 0;
      said.AddShapesByUse(used);
      if (!notDrawn) level.shapes = AddCounts(level.shapes, used);
    } else if (const X3dProto* proto = protos.InstanceOf(child)) {
      if (proto->drawsBody) said.AddOther(proto->name);
      held = proto->shapes;
    } else if (child.Name() == "Inline") {
      said.AddInline("Inline");
    }
    const bool moves = TransformChangesShapes(child, reading);
    moving += moves ? 1 : 0;
    levels.push_back(Level{.element = &child, .shapes = held, .moves = moves, .quiet = quiet, .notDrawn = notDrawn});
  }
}

LeftOutNodes LeftOut(const Xml_E& root, const XmlTakenRuns* usedShapes, const Reading& reading,
                     const DrawnShapes& drawn, const X3dProtos& protos) {
  LeftOutNodes leftOut(kX3dGeometry, kReadsFaceAndLineSets);
  if (root.Name() != "X3D") return leftOut;
  if (const Xml_E* scene = root.FindDescendant("Scene"))
    CountBelowScene(*scene, usedShapes, reading, drawn, protos, leftOut);
  return leftOut;
}

}  // namespace

LeftOutNodes X3D_LeftOut(const Xml_E& root) {
  DrawnShapes drawn;
  const X3dProtos protos = ProtosOf(root);
  (void)ToModel(root, Reading(), protos, &drawn);
  return LeftOut(root, nullptr, Reading(), drawn, protos);
}

Gons X3D_Shape(const Xml_E& shape) { return ShapePart(shape, FirstBelow(shape, Lookups()).first, Reading()); }

void X3D_FindShapes(GonsA& model, const Xml_E& element) {
  AppendParts(model, OwnersWithin(element, kShape, Lookups()), Reading());
}

GonsA X3D_ToGonsA(const Xml_E& root) { return ToModel(root, Reading(), ProtosOf(root)); }

namespace {

// The model of the text; isX3d tells whether its root is "X3D". With urls,
// textures are chosen among a url's entries.
GonsA FromText(std::string_view text, const ReadOptions& options, size_t viewBytes, bool& isX3d,
               LeftOutNodes* leftOut, TextureUrls* urls = nullptr) {
  ShapeTaker emptyShapes;
  XmlTextValues values(viewBytes);
  const Xml_E root = ParseXml(text, &emptyShapes, &values);
  isX3d = root.Name() == "X3D";
  DrawnShapes drawn;
  const X3dProtos protos = ProtosOf(root, &emptyShapes.Runs(), &values);
  GonsA model = ToModel(root, Reading{&values, options.normalsRedone, urls}, protos, leftOut ? &drawn : nullptr);
  if (leftOut) *leftOut = LeftOut(root, &emptyShapes.Runs(), Reading{&values}, drawn, protos);
  return model;
}

}  // namespace

GonsA X3D_TextToGonsA(std::string_view text, const ReadOptions& options, size_t viewBytes, LeftOutNodes* leftOut) {
  bool isX3d = false;
  return FromText(text, options, viewBytes, isX3d, leftOut);
}

GonsA X3D_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  bool isX3d = false;
  LeftOutNodes leftOut;
  TextureUrls urls(source.Path());
  // The big values stay in the source's text, which lives until the model is read.
  GonsA model =
      FromText(source.DecodedText(), context.Options(), XmlTextValues().MinBytes(), isX3d, &leftOut, &urls);
  source.Release();
  if (!isX3d) return GonsA();
  leftOut.Tell(context, !model.empty());
  NameAfterPath(model, source.Path());
  return ResolveTexturePaths(std::move(model));
}
