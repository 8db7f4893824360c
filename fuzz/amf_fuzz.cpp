// The AMF reader on the tree the parser makes of any bytes, both ways the
// reader can take: the whole tree, and the parse that keeps a big mesh's
// vertices and triangles compact beside it, which must give the same parts,
// each with something to draw.
// The texture elements are decoded and every part's texture text split and
// named as the bitmap writer would (no file is written).
//
// Run with scripts/fuzz.sh amf.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/folders/fresh_names.h"
#include "meshpage/readers_xml/amf.h"
#include "meshpage/readers_xml/amf_textures.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

bool SameParts(const GonsA& a, const GonsA& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Gons &x = a[i], &y = b[i];
    if (x.vertices.size() != y.vertices.size() || x.normals.size() != y.normals.size() ||
        x.texCoords.size() != y.texCoords.size() || !(x.faces == y.faces) || x.name != y.name ||
        x.texture != y.texture || x.color != y.color)
      return false;
    // Bitwise, so that NaN read from a file compares equal to itself.
    for (size_t k = 0; k < x.vertices.size(); ++k)
      if (std::memcmp(&x.vertices[k], &y.vertices[k], sizeof(Vec3d)) != 0) return false;
    for (size_t k = 0; k < x.normals.size(); ++k)
      if (std::memcmp(&x.normals[k], &y.normals[k], sizeof(Vec3d)) != 0) return false;
    for (size_t k = 0; k < x.texCoords.size(); ++k)
      if (std::memcmp(&x.texCoords[k], &y.texCoords[k], sizeof(Vec2d)) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Xml_E root = ParseXml(text);
  const GonsA whole = AMF_ToGonsA(root);
  // The convert folders its textures took are given up, as at a conversion's end.
  ReleaseTakenFolders();
  if (!SameParts(whole, AMF_CompactToGonsA(text))) std::abort();
  for (const Xml_E& child : root.Children()) ReadAmfTexture(child);
  for (const Gons& part : whole) {
    if (!HasDrawing(part)) std::abort();
    SplitAmfTextureIds(part.texture);
    AmfBitmapName(part.texture);
  }
  return 0;
}
