// The AMF reader on the tree the parser makes of any bytes, both ways the
// reader can take: the whole tree, and the parse that keeps a big mesh's
// vertices and triangles compact beside it, which must give the same parts,
// each with something to draw.
// The texture elements are decoded and every part's texture text split and
// named as the bitmap writer would (no file is written).
// What the reader leaves out is counted both ways alike, the parts the same
// with the counting on or off; the line holds a count whenever it is said,
// and the counts stay within what was drawn.
//
// Run with scripts/fuzz.sh amf.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/same_parts.h"
#include "lib/folders/fresh_names.h"
#include "meshpage/readers_xml/amf.h"
#include "meshpage/readers_xml/amf_textures.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

// The counts against the parts they were counted on.
void CheckLeftOut(const AmfLeftOut& counts, const GonsA& model, const Xml_E& root) {
  const Text line = counts.Line();
  const bool any = counts.constellations + counts.objectColors + counts.triangleColors + counts.vertexColors +
                       counts.volumesByMaterial > 0;
  if (line.empty() == any) std::abort();
  if (any && line.find("): ") == Text::npos) std::abort();
  size_t faces = 0, vertices = 0, constellations = 0;
  for (const Gons& part : model) {
    faces += part.faces.size();
    vertices += part.vertices.size();
  }
  for (const Xml_E& child : root.Children()) constellations += child.Name() == "constellation" ? 1 : 0;
  // Each volume counted gives one part; each vertex counted is in a part.
  if (counts.triangleColors > faces || counts.vertexColors > vertices ||
      counts.objectColors + counts.volumesByMaterial > model.size() || counts.constellations > constellations)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Xml_E root = ParseXml(text);
  AmfLeftOut counts;
  const GonsA whole = AMF_ToGonsA(root, &counts);
  // The convert folders its textures took are given up, as at a conversion's end.
  ReleaseTakenFolders();
  CheckLeftOut(counts, whole, root);
  // The compact way, counting or not (by the input's size).
  AmfLeftOut compactCounts;
  const bool count = size % 2 == 0;
  if (!fuzzsupport::SameModel(whole, AMF_CompactToGonsA(text, count ? &compactCounts : nullptr))) std::abort();
  if (count && !(compactCounts == counts)) std::abort();
  for (const Xml_E& child : root.Children()) ReadAmfTexture(child);
  for (const Gons& part : whole) {
    if (!HasDrawing(part)) std::abort();
    SplitAmfTextureIds(part.texture);
    AmfBitmapName(part.texture);
  }
  return 0;
}
