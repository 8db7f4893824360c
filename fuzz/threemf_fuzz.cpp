// The 3MF reader on the tree the parser makes of any bytes: resources,
// colours, objects and triangle runs; every part must have something to draw
// and its indices lie inside its own lists (a vertex index may name none:
// kNoVertex), and every texture path, resolved as a package's would be,
// must stay inside the package folder (one not found keeps the name the model
// gives, by its file name when it is a full path). The parse that keeps vertices and
// triangles in compact lists must give the same parts to the bit, with the
// runs read in blocks of any size, and count the same left out (nothing
// without a part drawn); counting changes no part. The same bytes, read as a package's root
// relationships, and as a target on their own, name a start part: none, or
// one of the regular files of a small unpacked package, never a folder or a
// file beside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/same_parts.h"
#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "lib/files/paths.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/readers_xml/package_relationships.h"
#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/threemf_compact.h"
#include "meshpage/readers_xml/threemf_objects.h"
#include "meshpage/readers_xml/threemf_placements.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

void CheckParts(const GonsA& model) {
  fuzz::CheckDrawing(model);
  fuzz::CheckCorners(model, fuzz::Vertices::kInPartOrNone);
}

void CheckSame(const GonsA& a, const GonsA& b) {
  if (!fuzzsupport::SameModel(a, b)) std::abort();
}

// An unpacked package, with a folder named like a part and files beside it.
struct Package {
  std::string root;
  std::set<Text> parts;  // its regular files, as the lookups name them

  Package() {
    fuzzsupport::FuzzFolder& folder = fuzzsupport::Folder();
    root = folder.Work() + "/pkg";
    for (const char* file : {"pkg/3D/3dmodel.model", "pkg/3D/main.model", "pkg/3D/my part.model", "pkg/2D/s.model",
                             "pkg/top.model", "pkg/3D/dir.model/inner.model", "outside.model", "pkg.model"})
      fuzzsupport::FuzzFolder::WriteAt(folder.Work() + "/" + file, "m");
    fuzzsupport::FuzzFolder::WriteAt(root + "/3D/\xE6\xA8\xA1\xE5\x9E\x8B.model", "m");  // UTF-8 on disk
    for (const char* part : {"/3D/3dmodel.model", "/3D/main.model", "/3D/my part.model", "/2D/s.model", "/top.model",
                             "/3D/dir.model/inner.model", "/3D/\x96\xCD\x8C\x5E.model"})
      parts.insert(root + part);
  }

  void Check(const Text& target) const {
    const Text file = PackagePartFile(root, target);
    fuzzsupport::Check(file.empty() || parts.count(file) == 1, "a target names a file of the package or none");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Xml_E root = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size));
  ThreeMF_LeftOut leftOut, compactLeftOut, blockLeftOut;
  const GonsA model = ThreeMF_TreeToGonsA(root, {nullptr, false, &leftOut});
  CheckSame(model, ThreeMF_TreeToGonsA(root));
  ThreeMF_Compactor compactor;
  const Xml_E compactRoot = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size), &compactor);
  CheckSame(model, ThreeMF_TreeToGonsA(compactRoot, {&compactor.lists, false, &compactLeftOut}));
  // Runs read in small blocks, cut at every few bytes, give the same parts.
  ThreeMF_Compactor blocks(1 + size % 17);
  const Xml_E blockRoot = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size), &blocks);
  CheckSame(model, ThreeMF_TreeToGonsA(blockRoot, {&blocks.lists, false, &blockLeftOut}));
  // What is left out counts the same however the triangles were kept, and
  // only where something is drawn.
  const Text line = leftOut.Line();
  if (compactLeftOut.Line() != line || blockLeftOut.Line() != line || (model.empty() && !line.empty())) std::abort();
  CheckParts(model);
  CheckParts(ThreeMF_FindResources(root));
  CheckParts(ThreeMF_ReadObject(root, ThreeMF_Resources()));
  static const Package package;
  for (std::string_view type : {"/3dmodel", ""})
    if (const Text* target = FirstRelationshipTarget(root, type)) package.Check(*target);
  if (size <= 4096) package.Check(Text(fuzzsupport::AsText(data, size)));
  const Text packageRoot = "/nonexistent-threemf-fuzz/pkg";
  const Text packagePath = "/nonexistent-threemf-fuzz/box.3mf";
  for (const Gons& part : model) {
    if (part.texture.empty()) continue;
    const Text found = FindReferencedFileInside(packagePath, packageRoot, packageRoot + "/3D", part.texture);
    // Not found: the name as the model gives it, which the conversion never looks for.
    if (!IsFullPath(found)) {
      if (found != (IsFullPath(part.texture) ? GetFileName(part.texture) : part.texture)) std::abort();
      continue;
    }
    if (found.compare(0, packageRoot.size() + 1, packageRoot + "/") != 0 || found.find("/../") != Text::npos) std::abort();
  }
  return 0;
}
