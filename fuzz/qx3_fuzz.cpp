// libFuzzer target for the qx3 reader: any bytes, as the XML parser reads
// them, go through the element readers and the conversion into parts. The
// chunk tree follows the format's fixed shape whatever the document's depth,
// and no list outgrows the text (counts in attributes size nothing); every
// index of a part points into its lists or is -1. The conversion that reads
// the objects one at a time, and the parse that leaves out objects without
// faces, give the model the tree gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/support/chunk_tree_checks.h"
#include "meshpage/readers_bin/model_3ds.h"
#include "meshpage/readers_xml/qx3.h"
#include "meshpage/readers_xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Xml_E root = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size));
  const Chunk3DS tree = ParseMainQX3(root);
  // One entry per data element or number, each written in at least as many bytes as it holds.
  fuzzchecks::CheckTree(tree, size, 0);
  const GonsA model = ThreeDS_ToGonsA(tree);
  fuzzchecks::CheckParts(model);
  fuzzchecks::CheckSameModel(model, QX3_ToGonsA(root));
  fuzzchecks::CheckSameModel(model, QX3_TextToGonsA(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
