#include "meshpage/readers_xml/qx3.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/readers_bin/model_3ds.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

const Text kRoot = "q_xml_3DS";
const Text kMain = "_4D4D_MAIN3DS";
const Text kEdit = "_3D3D_EDIT3DS";
const Text kMaterial = "_AFFF_MATERIAL";
const Text kMatName = "_A000_MAT_NAME01";
const Text kDiffuse = "_A020_MAT_DIFFUSE";
const Text kColorTrue = "_0011_COL_TRU";
const Text kTexMap = "_A200_MAT_TEXMAP";
const Text kMapName = "_A300_MAT_MAPNAME";
const Text kObject = "_4000_OBJECT";
const Text kTriMesh = "_4100_TRIMESH";
const Text kVertexList = "_4110_VERTEXL";
const Text kMapList = "_4140_MAPPINGCOORS";
const Text kFaceList = "_4120_FACEL";
const Text kGroup = "_4130_MATERIAL";
const Text kKeyf = "_B000_KEYF3DS";
const Text kObjDes = "_B002_KEYF_OBJDES";
const Text kHierarchy = "_B010_KEYF_OBJHIERARCH";

// A decimal attribute kept as 16 bits ("Count"): 0 when absent.
uint16_t WordAttribute(const Xml_E& e, const char* name) {
  return static_cast<uint16_t>(ReadInt32(e.AttributeView(name)));
}

// Reads an element of the format into a chunk.
using ElementReader = Chunk3DS (*)(const Xml_E&);
struct ChildRow {
  const Text& name;
  ElementReader read;
};
using ChildRows = std::span<const ChildRow>;

// A container's child by the reader of its name, any other as a header alone.
Chunk3DS ReadChild(const Xml_E& child, ChildRows rows) {
  for (const ChildRow& row : rows)
    if (child.Name() == row.name) return row.read(child);
  return ParseOtherQX3(child);
}

// A container: its header, then each child element by ReadChild.
Chunk3DS Container(const Xml_E& e, const Text& own, ChildRows rows) {
  Chunk3DS chunk = ChunkFromElementQX3(e);
  if (e.Name() != own) return chunk;
  chunk.children.reserve(e.Children().size());
  for (const Xml_E& child : e.Children()) chunk.children.push_back(ReadChild(child, rows));
  return chunk;
}

const ChildRow kMainRows[] = {{kEdit, ParseEditQX3}, {kKeyf, ParseKeyfQX3}};
const ChildRow kEditRows[] = {{kMaterial, ParseMaterialQX3}, {kObject, ParseObjectQX3}};
const ChildRow kKeyfRows[] = {{kObjDes, ParseObjDesQX3}};

// The rows the main element's child of that name reads its own children by.
ChildRows RowsBelowMain(const Text& name) {
  if (name == kEdit) return kEditRows;
  if (name == kKeyf) return kKeyfRows;
  return {};
}

// MAT_NAME01 and MAT_MAPNAME: the element's text is the name.
Chunk3DS NamedByText(const Xml_E& e, const Text& own) {
  Chunk3DS chunk = ChunkFromElementQX3(e);
  if (e.Name() == own) chunk.name = e.Value();
  return chunk;
}
Chunk3DS ParseMatNameQX3(const Xml_E& e) { return NamedByText(e, kMatName); }
Chunk3DS ParseMapNameQX3(const Xml_E& e) { return NamedByText(e, kMapName); }

Chunk3DS ParseColorTrueQX3(const Xml_E& e) {
  Chunk3DS chunk = ChunkFromElementQX3(e);
  if (e.Name() != kColorTrue) return chunk;
  const std::array<int32_t, 3> rgb = ReadThreeIntsQX3(e.Value());
  chunk.value = (uint32_t(rgb[0]) & 255) | (uint32_t(rgb[1]) & 255) << 8 | (uint32_t(rgb[2]) & 255) << 16;
  return chunk;
}

// One entry per child of the data element's name, whatever "Count" says.
template <class Add>
Chunk3DS DataList(const Xml_E& e, const Text& own, const char* dataName, Add add) {
  Chunk3DS chunk = ChunkFromElementQX3(e);
  if (e.Name() != own) return chunk;
  chunk.word = WordAttribute(e, "Count");
  chunk.countWritten = ReadDeclaredCount(e.AttributeView("Count"));
  for (const Xml_E& child : e.Children())
    if (child.Name() == dataName) add(chunk, child.Value());
  return chunk;
}

}  // namespace

std::array<int32_t, 3> ReadThreeIntsQX3(std::string_view text) {
  std::string_view t[3];
  for (std::string_view& token : t)
    if (!NextToken(text, kBlankSet, token)) return {0, 0, 0};
  return {ReadInt32(t[0]), ReadInt32(t[1]), ReadInt32(t[2])};
}

Chunk3DS ChunkFromElementQX3(const Xml_E& element) {
  std::string_view idText = element.AttributeView("qx3_id");
  if (idText.empty() && !element.Name().empty()) idText = std::string_view(element.Name()).substr(1);
  Chunk3DS chunk(static_cast<uint16_t>(ReadHexInt32(idText)));
  chunk.length = static_cast<uint32_t>(ReadInt32(element.AttributeView("qx3_len")));
  return chunk;
}

Chunk3DS ParseOtherQX3(const Xml_E& element) { return ChunkFromElementQX3(element); }

Chunk3DS ParseEditQX3(const Xml_E& e) { return Container(e, kEdit, kEditRows); }

Chunk3DS ParseMaterialQX3(const Xml_E& e) {
  static const ChildRow rows[] = {{kMatName, ParseMatNameQX3}, {kDiffuse, ParseDiffuseQX3}, {kTexMap, ParseTexMapQX3}};
  return Container(e, kMaterial, rows);
}

Chunk3DS ParseDiffuseQX3(const Xml_E& e) {
  static const ChildRow rows[] = {{kColorTrue, ParseColorTrueQX3}};
  return Container(e, kDiffuse, rows);
}

Chunk3DS ParseTexMapQX3(const Xml_E& e) {
  static const ChildRow rows[] = {{kMapName, ParseMapNameQX3}};
  return Container(e, kTexMap, rows);
}

Chunk3DS ParseObjectQX3(const Xml_E& e) {
  static const ChildRow rows[] = {{kTriMesh, ParseTriMeshQX3}};
  Chunk3DS chunk = Container(e, kObject, rows);
  if (e.Name() == kObject) chunk.name = Text(e.AttributeView("Name"));
  return chunk;
}

Chunk3DS ParseTriMeshQX3(const Xml_E& e) {
  static const ChildRow rows[] = {
      {kVertexList, ParseVertexListQX3}, {kMapList, ParseMapListQX3}, {kFaceList, ParseFaceListQX3}};
  return Container(e, kTriMesh, rows);
}

Chunk3DS ParseVertexListQX3(const Xml_E& e) {
  return DataList(e, kVertexList, "vPosition", [](Chunk3DS& chunk, std::string_view text) {
    const Vec3d p = ParseVec3d(text, kBlankSet, DecimalForms::kCoordinate);
    chunk.vertices.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  });
}

Chunk3DS ParseMapListQX3(const Xml_E& e) {
  return DataList(e, kMapList, "tPosition", [](Chunk3DS& chunk, std::string_view text) {
    chunk.texCoords.push_back(ToVec2f(ParseVec2d(text, kBlankSet)));
  });
}

Chunk3DS ParseFaceListQX3(const Xml_E& e) {
  Chunk3DS chunk = DataList(e, kFaceList, "vIndex", [](Chunk3DS& c, std::string_view text) {
    const std::array<int32_t, 3> abc = ReadThreeIntsQX3(text);
    c.faces.push_back(ChunkFace3DS{static_cast<uint16_t>(abc[0]), static_cast<uint16_t>(abc[1]),
                                   static_cast<uint16_t>(abc[2]), 0});
  });
  if (e.Name() != kFaceList) return chunk;
  for (const Xml_E& child : e.Children())
    if (child.Name() == kGroup) chunk.children.push_back(ParseMeshMatGroupQX3(child));
  return chunk;
}

Chunk3DS ParseMeshMatGroupQX3(const Xml_E& e) {
  Chunk3DS chunk = ChunkFromElementQX3(e);
  if (e.Name() != kGroup) return chunk;
  chunk.name = Text(e.AttributeView("Name"));
  chunk.word = WordAttribute(e, "Count");
  chunk.countWritten = ReadDeclaredCount(e.AttributeView("Count"));
  std::string_view rest = e.Value(), token;
  while (NextToken(rest, kBlankSet, token)) chunk.faceNumbers.push_back(static_cast<uint16_t>(ReadInt32(token)));
  return chunk;
}

Chunk3DS ParseKeyfQX3(const Xml_E& e) { return Container(e, kKeyf, kKeyfRows); }

Chunk3DS ParseObjDesQX3(const Xml_E& e) {
  static const ChildRow rows[] = {{kHierarchy, ParseHierarchyQX3}};
  return Container(e, kObjDes, rows);
}

Chunk3DS ParseHierarchyQX3(const Xml_E& e) {
  Chunk3DS chunk = ChunkFromElementQX3(e);
  if (e.Name() != kHierarchy) return chunk;
  chunk.name = Text(e.AttributeView("Name"));
  uint16_t words[3] = {0, 0, 0xFFFF};
  std::string_view rest = e.Value(), token;
  for (uint16_t& w : words)
    if (NextToken(rest, kBlankSet, token)) w = static_cast<uint16_t>(ReadInt32(token));
  chunk.faceNumbers.assign(std::begin(words), std::end(words));
  return chunk;
}

namespace {

const Xml_E* MainElement(const Xml_E& root) {
  return root.Name() == kRoot ? root.FindSelfOrDescendant(kMain) : nullptr;
}

// Whether the element and its descendants are at most `budget` elements and
// none of them is a main element; budget is what is left after them.
bool Small(const Xml_E& e, int& budget) {
  if (--budget < 0 || e.Name() == kMain) return false;
  for (const Xml_E& c : e.Children())
    if (!Small(c, budget)) return false;
  return true;
}

// Lets the parse leave out the editor's objects that give no part, so that a
// file of many empty objects never holds them. Only small objects are read
// to find out (as the conversion reads them), so no object is read twice at
// length; one holding a main element stays, as the search for it must see it.
// The lists of an object left out go to the counts, when given, as the
// conversion's would.
class EmptyObjectTaker : public XmlTaker {
 public:
  explicit EmptyObjectTaker(DeclaredCounts* counts) : counts_(counts) {}
  bool Take(Xml_E& child, Xml_E& parent) override {
    if (child.Name() != kObject || parent.Name() != kEdit) return false;
    int budget = 16;
    if (!Small(child, budget)) return false;
    const Chunk3DS object = ParseObjectQX3(child);
    const bool empty = object.id == kChunkObject && !ThreeDS_ObjectHasParts(object);
    if (empty && counts_) ThreeDS_CountLists(object, *counts_);
    return empty;
  }

 private:
  DeclaredCounts* counts_;
};

}  // namespace

Chunk3DS ParseMainQX3(const Xml_E& root) {
  const Xml_E* main = MainElement(root);
  return main ? Container(*main, kMain, kMainRows) : Chunk3DS();
}

GonsA QX3_ToGonsA(const Xml_E& root, DeclaredCounts* counts) {
  // The elements the tree's conversion would look at, read as the tree reads them.
  const Xml_E* main = MainElement(root);
  if (!main || ChunkFromElementQX3(*main).id != kChunkMain3DS) return GonsA();
  for (const Xml_E& edit : main->Children()) {
    if (ChunkFromElementQX3(edit).id != kChunkEdit3DS) continue;
    // An element of another name than the two containers has no children in the tree.
    const ChildRows rows = RowsBelowMain(edit.Name());
    const size_t children = rows.empty() ? 0 : edit.Children().size();
    std::vector<GonsMtl> materials;
    for (size_t i = 0; i < children; ++i) {
      const Xml_E& child = edit.Children()[i];
      if (ChunkFromElementQX3(child).id == kChunkMaterial) materials.push_back(Material3DS(ReadChild(child, rows)));
    }
    ThreeDS_ModelMaker maker(std::move(materials), children);
    for (size_t i = 0; i < children; ++i) {
      const Xml_E& child = edit.Children()[i];
      if (ChunkFromElementQX3(child).id != kChunkObject) continue;
      const Chunk3DS object = ReadChild(child, rows);
      if (counts) ThreeDS_CountLists(object, *counts);
      maker.AddObject(object);
    }
    return maker.Take();
  }
  return GonsA();
}

Chunk3DS ReadChunksQX3(ModelSource& source) { return ParseMainQX3(ParseXml(source.DecodedText())); }

GonsA QX3_TextToGonsA(std::string_view text, ModelSource* release, DeclaredCounts* counts) {
  if (counts)
    for (const char* what : kThreeDSListsSaid) counts->Add(what, 0, 0);
  EmptyObjectTaker taker(counts);
  const Xml_E root = ParseXml(text, &taker);
  // The tree holds all the conversion needs: the file's bytes and text can go.
  if (release) release->Release();
  return QX3_ToGonsA(root, counts);
}

GonsA QX3_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  DeclaredCounts counts;
  GonsA model = QX3_TextToGonsA(source.DecodedText(), &source, &counts);
  counts.Tell(source.Path());
  return ThreeDS_FileModel(std::move(model), source.Path());
}
