// The XML parser on any bytes (taken as code page 932 text, as the readers
// get it): the tree is walked, copied and destroyed, and its depth checked
// against the bound.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "meshpage/readers_xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Xml_E root = ParseXml(text);
  std::vector<std::pair<const Xml_E*, size_t>> work{{&root, 1}};
  while (!work.empty()) {
    const auto [e, depth] = work.back();
    work.pop_back();
    if (depth > kXmlMaxDepth + 1) __builtin_trap();
    for (const Xml_E& c : e->Children()) work.emplace_back(&c, depth + 1);
  }
  const Xml_E copy = root;
  size_t i = 0;
  ImportXml(text, i);
  if (i > size) __builtin_trap();
  return 0;
}
