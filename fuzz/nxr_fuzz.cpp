// The NXR reader on the tree the parser makes of any bytes. Every part has
// something to draw, and leaving childless geometries out of the tree as it
// is parsed (as the file entry does) changes no part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "meshpage/readers_xml/nxr.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Xml_E root = ParseXml(text);
  const GonsA model = NXR_TreeToGonsA(root);
  GonsA parts;
  NXR_FindGeometry(parts, root);
  for (const Gons& part : parts)
    if (!HasDrawing(part)) std::abort();
  ChildlessOwnerDropper dropper("geometry");
  const GonsA lean = NXR_TreeToGonsA(ParseXml(text, &dropper));
  if (lean.size() != model.size()) std::abort();
  for (size_t k = 0; k < model.size(); ++k)
    if (lean[k].GetName() != model[k].GetName() || lean[k].vertices.size() != model[k].vertices.size() ||
        lean[k].faces.size() != model[k].faces.size())
      std::abort();
  return 0;
}
