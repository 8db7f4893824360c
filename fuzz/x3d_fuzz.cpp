// The X3D reader on the tree the parser makes of any bytes. Every part has
// something to draw, and leaving childless shapes out of the tree as it is
// parsed (as the file entry does) changes no part; neither does reading the
// values where they lie in the text (values of a size the input picks), and
// with normalsRedone only the normals of parts with faces and vertices go.
// What is left out counts the same on the tree without childless shapes
// (those by USE kept as runs, the values read where they lie) as on the
// whole tree, the shapes that USEs of DEF'd elements stand for too. A shape
// whose first Coordinate names its node by USE gives nothing; texture url
// lists split as fuzz/support/texture_url_checks.h says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/same_parts.h"
#include "fuzz/support/texture_url_checks.h"
#include "meshpage/readers_xml/x3d.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Xml_E root = ParseXml(text);
  const GonsA model = X3D_ToGonsA(root);
  GonsA parts;
  X3D_FindShapes(parts, root);
  fuzzsupport::CheckAllDrawn(model);
  fuzzsupport::CheckAllDrawn(parts);
  for (const OwnerLookup& shape : OwnersWithin(root, "Shape", {"Coordinate"})) {
    const Text* use = shape.first[0] ? shape.first[0]->FindAttributeValue("USE") : nullptr;
    if (!use || use->empty()) continue;
    const Gons part = X3D_Shape(*shape.owner);
    if (!part.vertices.empty() || !part.faces.empty() || !part.lines.empty()) std::abort();
  }
  fuzzsupport::CheckTextureUrl(text);
  ChildlessOwnerDropper dropper("Shape");
  fuzzsupport::CheckSameParts(X3D_ToGonsA(ParseXml(text, &dropper)), model);
  const size_t viewBytes = 1 + size % 16;
  LeftOutNodes leftOut;
  const GonsA fromText = X3D_TextToGonsA(text, {}, viewBytes, &leftOut);
  if (leftOut.Line() != X3D_LeftOut(root).Line()) std::abort();
  fuzzsupport::CheckSameParts(fromText, model);
  if (!fuzzsupport::SameModel(fromText, model)) std::abort();
  const GonsA lean = X3D_TextToGonsA(text, ReadOptions{.normalsRedone = true}, viewBytes);
  fuzzsupport::CheckSameParts(lean, model);
  for (size_t k = 0; k < model.size(); ++k) {
    const bool redone = !lean[k].vertices.empty() && !lean[k].faces.empty();
    if (redone ? !lean[k].normals.empty() : lean[k].normals.size() != fromText[k].normals.size()) std::abort();
  }
  return 0;
}
