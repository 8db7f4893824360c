// libFuzzer target for the COLLADA reader: the tree the parser makes of any
// bytes goes through the document reader, the mesh reader and the conversion,
// and the model through Pack as the pipeline runs it. Nothing may crash, hang
// or build beyond the budget; a part holds no more values than its corners
// use (and one kept for corners outside its lists). The dumps are counted,
// not written, and stay within their limits (meshes, placements before and
// after, the model); the reader's lines go nowhere. Decoding an image's URI
// never makes a NUL. Reading the values where they lie in the text gives the
// same document, with the same counts of what is left out. The node
// transforms not applied are said only around a model built; the instances
// not followed are said as the scene read counts them, and no more
// primitives than the geometries leave out (all or none: beyond the budget
// nothing is said). A document whose libraries are split in two (each half
// of the entries in a library of the same name) reads as the joined one: the
// same lists, model and line. A mesh whose POSITION input names a source of
// another stride than 3 (and none of stride 3) gives no part; positions are
// said of no more geometries than leave them out, and references to other
// documents as the scene read counts them and at most once more per material
// whose effect another document holds. The effects without the common
// profile are said each once at most, around a model built. The line a
// refusal gives holds all that takes something away and nothing else (no
// transform, effect, or material or effect of another document). An image id said as naming no image
// is one that a material's effect names and that names no image of the
// document, each said once. The input's first bytes as a colour read the
// same written inline, given by a parameter (float3, float4 or color, in the
// effect, its profile or its technique) and as an unlit effect's emission.
//
// Run with scripts/fuzz.sh collada.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/same_parts.h"
#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_xml/collada_mesh.h"
#include "meshpage/readers_xml/collada_model.h"
#include "meshpage/readers_xml/collada_read.h"
#include "meshpage/readers_xml/model_dump.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

size_t g_dumps = 0;

// The document's own file name: urls "self.dae#id" name it.
constexpr std::string_view kFileName = "self.dae";

bool CountDump(const GonsA&, const Text&) {
  ++g_dumps;
  return true;
}

// Values a part may hold: one per corner, and one kept for corners outside.
// Faces of fewer than three corners stay (the conversion leaves them out).
void CheckPart(const Gons& part) {
  size_t corners = 0;
  for (const Face& face : part.faces) corners += face.size();
  if (part.vertices.size() > corners + 1 || part.normals.size() > corners + 1 || part.texCoords.size() > corners + 1)
    std::abort();
}

// The input's first bytes (without markup) as a colour read the same
// inline, by a parameter the input's last byte places and types, and as a
// constant technique's emission.
void CheckColourByParameter(std::string_view text) {
  std::string numbers(text.substr(0, 48));
  for (char& c : numbers)
    if (c == '<' || c == '>' || c == '&' || c == '\0') c = ' ';
  static const char* const kTypes[] = {"float3", "float4", "color"};
  const uint8_t pick = text.empty() ? 0 : static_cast<uint8_t>(text.back());
  const std::string type = kTypes[pick % 3];
  const std::string param = "<newparam sid='c'><" + type + ">" + numbers + "</" + type + "></newparam>";
  const int place = pick / 3 % 3;
  auto at = [&](int where) { return place == where ? param : std::string(); };
  const std::string library =
      "<library_effects><effect id='inline'><profile_COMMON><technique sid='t'><lambert><diffuse><color>" + numbers +
      "</color></diffuse></lambert></technique></profile_COMMON></effect>"
      "<effect id='param'>" + at(0) + "<profile_COMMON>" + at(1) + "<technique sid='t'>" + at(2) +
      "<phong><diffuse><param ref='c'/></diffuse></phong></technique></profile_COMMON></effect>"
      "<effect id='emission'><profile_COMMON><technique sid='t'><constant><emission><color>" + numbers +
      "</color></emission></constant></technique></profile_COMMON></effect></library_effects>";
  const std::vector<DAE_Effect> effects = DAE_ReadEffects(ParseXml(library));
  if (effects.size() != 3 || effects[1].Color() != effects[0].Color() || effects[2].Color() != effects[0].Color())
    std::abort();
}

// How many references to other documents are counted.
uint64_t References(const DAE_Elsewhere& elsewhere) {
  uint64_t n = elsewhere.later;
  for (const auto& [name, count] : elsewhere.counts) n += count;
  return n;
}

// The root with every library of two entries or more split in two
// libraries of its name and attributes, the first half of its children in the
// first. A library with an unnamed child (which adding would flatten) stays whole.
Xml_E SplitLibraries(const Xml_E& root) {
  auto copyNode = [](const Xml_E& from) {
    Xml_E to(from.Name());
    to.SetValue(from.Value());
    for (const Xml_Attribute& a : from.Attributes()) to.AddAttribute(a.Name(), a.Value());
    return to;
  };
  Xml_E split = copyNode(root);
  for (const Xml_E& child : root.Children()) {
    const std::vector<Xml_E>& entries = child.Children();
    bool whole = child.Name().rfind("library_", 0) != 0 || entries.size() < 2;
    for (const Xml_E& entry : entries) whole = whole || entry.Name().empty();
    if (whole) {
      split.AddChild(child);
      continue;
    }
    Xml_E first = copyNode(child), second = copyNode(child);
    for (size_t k = 0; k < entries.size(); ++k) (k < entries.size() / 2 ? first : second).AddChild(entries[k]);
    split.AddChild(std::move(first));
    split.AddChild(std::move(second));
  }
  return split;
}

// The stride of the source a mesh's POSITION input names (its last
// "vertices" element's last POSITION input) when no source of that id has
// stride 3: those positions are not read. 3 otherwise.
int32_t UnreadStride(const Xml_E& mesh) {
  std::string_view id;
  for (const Xml_E& child : mesh.Children()) {
    if (child.Name() != "vertices") continue;
    id = {};
    for (const Xml_E& input : child.Children())
      if (input.Name() == "input" && input.AttributeView("semantic") == "POSITION") {
        id = input.AttributeView("source");
        if (!id.empty()) id.remove_prefix(1);
      }
  }
  if (id.empty()) return 3;
  int32_t first = 3;
  bool found = false;
  for (const Xml_E& child : mesh.Children()) {
    if (child.Name() != "source" || child.AttributeView("id") != id) continue;
    const int32_t stride = DAE_AccessorStride(child);
    if (stride == 3) return 3;
    if (!found) first = stride;
    found = true;
  }
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDumpWriter(CountDump);
  DAE_SetErrorStream(std::fopen("/dev/null", "w"));
  SetLogSink([](const Text&) { return true; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The values left in the text (of a size the input picks) read as the tree's.
  XmlTextValues values(1 + size % 16);
  const Xml_E viewRoot = ParseXml(text, nullptr, &values);
  DAE_Document viewed;
  {
    const DAE_TextValuesScope scope(&values);
    viewed = ReadDaeDocument(viewRoot, nullptr, kFileName);
  }
  g_dumps = 0;
  const Xml_E root = ParseXml(text);
  DAE_Document doc = ReadDaeDocument(root, nullptr, kFileName);
  if (viewed.geometries.size() != doc.geometries.size() || viewed.sceneNodes.size() != doc.sceneNodes.size() ||
      viewed.unapplied.size() != doc.unapplied.size() || viewed.unfollowed != doc.unfollowed ||
      viewed.unreadPrimitives != doc.unreadPrimitives || !(viewed.elsewhere == doc.elsewhere) ||
      viewed.unreadEffects != doc.unreadEffects ||
      ListToText(viewed.images) != ListToText(doc.images) || ListToText(viewed.effects) != ListToText(doc.effects))
    std::abort();
  for (size_t g = 0; g < doc.geometries.size(); ++g) {
    const GonsA& a = viewed.geometries[g].Model();
    const GonsA& b = doc.geometries[g].Model();
    if (a.size() != b.size()) std::abort();
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k].faces != b[k].faces || a[k].vertices.size() != b[k].vertices.size() ||
          a[k].normals.size() != b[k].normals.size() || a[k].texCoords.size() != b[k].texCoords.size() ||
          a[k].name != b[k].name)
        std::abort();
  }
  // Decoding never makes a NUL (the raw bytes here may hold one already).
  for (const DAE_Image& image : doc.images)
    if (DAE_ImageFilePath(image.File()).find('\0') != Text::npos && image.File().find('\0') == Text::npos) std::abort();
  size_t documentValues = 0;
  for (const DAE_Geometry& geometry : doc.geometries) {
    if (geometry.Model().empty()) std::abort();
    for (const Gons& part : geometry.Model()) CheckPart(part);
    documentValues += ModelValues(geometry.Model());
  }
  // Each node's entry of the transforms not applied stands after the entry around it.
  for (size_t e = 0; e < doc.unapplied.size(); ++e)
    if (doc.unapplied[e].parent != DAE_UnappliedTransforms::kNone && doc.unapplied[e].parent >= e) std::abort();
  const DAE_UnfollowedInstances unfollowed = doc.unfollowed;
  std::array<uint64_t, std::size(DAE_UnreadPrimitives::kKinds)> unread{};
  const std::vector<DAE_UnreadPrimitives> unreadGeometries = doc.unreadPrimitives;
  const uint64_t sceneElsewhere = References(doc.elsewhere);
  const size_t unreadEffects = doc.unreadEffects.size();
  uint64_t materialsElsewhere = 0;
  for (const DAE_Material& material : doc.materials) materialsElsewhere += !material.Document().empty();
  for (const DAE_UnreadPrimitives& geometry : doc.unreadPrimitives)
    for (size_t k = 0; k < unread.size(); ++k) unread[k] += geometry.counts[k];
  // An image id not found is one a material's effect names and no image has.
  std::vector<Text> materialNotFound;
  const std::vector<GonsMtl> materials = DAE_MakeMaterials(doc, &materialNotFound);
  std::unordered_set<Text> imageIds, notFoundIds;
  for (const DAE_Image& image : doc.images) imageIds.insert(image.Id());
  for (size_t k = 0; k < materials.size(); ++k) {
    if (materialNotFound[k].empty()) continue;
    if (!materials[k].texture.empty() || imageIds.count(materialNotFound[k])) std::abort();
    notFoundIds.insert(materialNotFound[k]);
  }
  DAE_LeftOut leftOut;
  TextList imagesNotFound;
  GonsA model = to_GonsA(std::move(doc), &leftOut, &imagesNotFound);
  if (model.empty() && !imagesNotFound.empty()) std::abort();
  for (const Text& id : imagesNotFound)
    if (!notFoundIds.erase(id)) std::abort();  // unknown, or said twice
  if (ModelValues(model) > DaeValueBudget(documentValues)) std::abort();
  // Transforms are said only around a model built.
  for (const uint64_t n : leftOut.transforms)
    if (model.empty() && n > 0) std::abort();
  if (leftOut.instances != unfollowed.counts && leftOut.instances != decltype(leftOut.instances){}) std::abort();
  for (size_t k = 0; k < unread.size(); ++k)
    if (leftOut.primitives[k] > unread[k]) std::abort();
  // The line says what counts, and nothing when nothing does.
  const Text line = leftOut.Line();
  if (line.empty() != (leftOut.primitives == decltype(leftOut.primitives){} && leftOut.positionStrides.empty() &&
                       leftOut.instances == decltype(leftOut.instances){} && leftOut.elsewhere.Empty() &&
                       leftOut.profiles == decltype(leftOut.profiles){} &&
                       leftOut.transforms == decltype(leftOut.transforms){}))
    std::abort();
  // A refusal's part says only what takes something away: without the
  // transforms, the effects not read and the materials and effects of other
  // documents, which take nothing away.
  const Text removed = leftOut.RemovedLine();
  DAE_LeftOut takingAway = leftOut;
  takingAway.transforms = {};
  takingAway.profiles = {};
  std::erase_if(takingAway.elsewhere.counts, [](const auto& c) { return !DAE_Elsewhere::TakesAway(c.first); });
  takingAway.elsewhere.later = takingAway.elsewhere.laterTakingAway;
  if (removed != takingAway.Line() || (!removed.empty() && line.empty())) std::abort();
  // Each effect not read is said at most once.
  uint64_t saidEffects = 0;
  for (const uint64_t n : leftOut.profiles) saidEffects += n;
  if (saidEffects > unreadEffects || (model.empty() && saidEffects > 0)) std::abort();
  // Positions are said of no more geometries than leave them out, and what
  // other documents hold no more often than the scene and the materials name it.
  uint64_t unreadPositions = 0, saidPositions = 0;
  for (const DAE_UnreadPrimitives& geometry : unreadGeometries) unreadPositions += geometry.positionsUnread;
  for (const auto& [stride, n] : leftOut.positionStrides) saidPositions += n;
  if (saidPositions > unreadPositions) std::abort();
  const uint64_t saidElsewhere = References(leftOut.elsewhere);
  if (saidElsewhere != 0 &&
      (saidElsewhere < sceneElsewhere || saidElsewhere - sceneElsewhere > materialsElsewhere))
    std::abort();
  for (const Gons& part : model) CheckPart(part);
  if (g_dumps > kDaeMaxMeshDumps + 2 * kDaeMaxPlacementDumps + 1) std::abort();

  // Libraries split in two read as joined.
  if (root.Name() == "COLLADA") {
    DAE_Document joined = ReadDaeDocument(root, nullptr, kFileName);
    DAE_Document split = ReadDaeDocument(SplitLibraries(root), nullptr, kFileName);
    if (ListToText(split.images) != ListToText(joined.images) ||
        ListToText(split.effects) != ListToText(joined.effects) ||
        ListToText(split.materials) != ListToText(joined.materials) ||
        ListToText(split.geometries) != ListToText(joined.geometries) ||
        ListToText(split.libraryNodes) != ListToText(joined.libraryNodes) ||
        ListToText(split.sceneNodes) != ListToText(joined.sceneNodes) ||
        split.unapplied.size() != joined.unapplied.size() || split.unfollowed != joined.unfollowed ||
        split.unreadPrimitives != joined.unreadPrimitives || !(split.elsewhere == joined.elsewhere) ||
        split.unreadEffects != joined.unreadEffects)
      std::abort();
    DAE_LeftOut joinedOut, splitOut;
    const GonsA joinedModel = to_GonsA(std::move(joined), &joinedOut);
    const GonsA splitModel = to_GonsA(std::move(split), &splitOut);
    if (!fuzzsupport::SameModel(joinedModel, splitModel) || joinedOut.Line() != splitOut.Line()) std::abort();
    if (!fuzzsupport::SameModel(joinedModel, model)) std::abort();
  }

  // No part over positions not read.
  for (const Xml_E& library : root.Children()) {
    if (root.Name() != "COLLADA" || library.Name() != "library_geometries") continue;
    for (const Xml_E& geometry : library.Children()) {
      const Xml_E* mesh = geometry.Name() == "geometry" ? geometry.FindSelfOrDescendant("mesh") : nullptr;
      if (mesh && UnreadStride(*mesh) != 3 && !DAE_ReadMesh(*mesh).empty()) std::abort();
    }
  }
  model = PackAll(std::move(model));
  CheckColourByParameter(text);
  return 0;
}
