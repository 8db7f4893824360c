// The NXR reader on the tree the parser makes of any bytes. Every part has
// something to draw, and leaving childless geometries out of the tree as it
// is parsed (as the file entry does) changes no part.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/support/same_parts.h"
#include "meshpage/readers_xml/nxr.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Xml_E root = ParseXml(text);
  const GonsA model = NXR_TreeToGonsA(root);
  GonsA parts;
  NXR_FindGeometry(parts, root);
  fuzzsupport::CheckAllDrawn(model);
  fuzzsupport::CheckAllDrawn(parts);
  ChildlessOwnerDropper dropper("geometry");
  fuzzsupport::CheckSameParts(NXR_TreeToGonsA(ParseXml(text, &dropper)), model);
  return 0;
}
