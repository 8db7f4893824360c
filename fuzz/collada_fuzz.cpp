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
// nothing is said). An image id said as naming no image is one that a
// material's effect names and that names no image of the document, each
// said once. The input's first bytes as a colour read the same written
// inline, given by a parameter (float3, float4 or color, in the effect, its
// profile or its technique) and as an unlit effect's emission.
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

#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_xml/collada_mesh.h"
#include "meshpage/readers_xml/collada_model.h"
#include "meshpage/readers_xml/collada_read.h"
#include "meshpage/readers_xml/model_dump.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

size_t g_dumps = 0;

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
    viewed = ReadDaeDocument(viewRoot);
  }
  g_dumps = 0;
  const Xml_E root = ParseXml(text);
  DAE_Document doc = ReadDaeDocument(root);
  if (viewed.geometries.size() != doc.geometries.size() || viewed.sceneNodes.size() != doc.sceneNodes.size() ||
      viewed.unapplied.size() != doc.unapplied.size() || viewed.unfollowed != doc.unfollowed ||
      viewed.unreadPrimitives != doc.unreadPrimitives ||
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
  if (line.empty() != (leftOut.primitives == decltype(leftOut.primitives){} &&
                       leftOut.instances == decltype(leftOut.instances){} &&
                       leftOut.transforms == decltype(leftOut.transforms){}))
    std::abort();
  for (const Gons& part : model) CheckPart(part);
  if (g_dumps > kDaeMaxMeshDumps + 2 * kDaeMaxPlacementDumps + 1) std::abort();
  model = PackAll(std::move(model));
  CheckColourByParameter(text);
  return 0;
}
