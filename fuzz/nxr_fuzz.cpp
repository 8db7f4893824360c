// The NXR reader on the tree the parser makes of any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "meshpage/readers_xml/nxr.h"
#include "meshpage/readers_xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Xml_E root = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size));
  NXR_TreeToGonsA(root);
  GonsA parts;
  NXR_FindGeometry(parts, root);
  return 0;
}
