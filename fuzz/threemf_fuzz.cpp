// The 3MF reader on the tree the parser makes of any bytes: resources,
// colours, objects and triangle runs; every part must have something to draw
// and its indices lie inside its own lists (a vertex index may name none:
// kNoVertex), and every texture path, resolved as a package's would be,
// must stay inside the package folder (one not found keeps the name the model
// gives, by its file name when it is a full path). The parse that keeps vertices and
// triangles in compact lists must give the same parts to the bit, with the
// runs read in blocks of any size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "lib/files/paths.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/threemf_compact.h"
#include "meshpage/readers_xml/threemf_objects.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

void CheckParts(const GonsA& model) {
  fuzz::CheckDrawing(model);
  fuzz::CheckCorners(model, fuzz::Vertices::kInPartOrNone);
}

template <class P>
bool SameBits(const std::vector<P>& a, const std::vector<P>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(P)) == 0);
}

void CheckSame(const GonsA& a, const GonsA& b) {
  if (a.size() != b.size()) std::abort();
  for (size_t i = 0; i < a.size(); ++i) {
    const Gons &x = a[i], &y = b[i];
    if (!SameBits(x.vertices, y.vertices) || !SameBits(x.normals, y.normals) || !SameBits(x.texCoords, y.texCoords) ||
        !(x.faces == y.faces) || x.name != y.name || x.texture != y.texture || x.color != y.color)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Xml_E root = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size));
  const GonsA model = ThreeMF_TreeToGonsA(root);
  ThreeMF_Compactor compactor;
  const Xml_E compactRoot = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size), &compactor);
  CheckSame(model, ThreeMF_TreeToGonsA(compactRoot, {&compactor.lists, false}));
  // Runs read in small blocks, cut at every few bytes, give the same parts.
  ThreeMF_Compactor blocks(1 + size % 17);
  const Xml_E blockRoot = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size), &blocks);
  CheckSame(model, ThreeMF_TreeToGonsA(blockRoot, {&blocks.lists, false}));
  CheckParts(model);
  CheckParts(ThreeMF_FindResources(root));
  CheckParts(ThreeMF_ReadObject(root, ThreeMF_Resources()));
  const Text packageRoot = "/nonexistent-threemf-fuzz/pkg";
  for (const Gons& part : model) {
    if (part.texture.empty()) continue;
    const Text found = FindReferencedFileInside(packageRoot, packageRoot + "/3D", part.texture);
    // Not found: the name as the model gives it, which the conversion never looks for.
    if (!IsFullPath(found)) {
      if (found != (IsFullPath(part.texture) ? GetFileName(part.texture) : part.texture)) std::abort();
      continue;
    }
    if (found.compare(0, packageRoot.size() + 1, packageRoot + "/") != 0 || found.find("/../") != Text::npos) std::abort();
  }
  return 0;
}
