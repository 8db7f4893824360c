// libFuzzer target for the MQO reader: any bytes, decoded as a model file's
// text is, go through the chunk tree, the materials, the objects' vertices and
// faces, the parts and the turn, then the conversion's merging and normals.
// Nothing may crash, hang or allocate by a count; every corner names a
// vertex of its part or none (kNoVertex, for an index the object lacks), a
// texture coordinate of it, and a normal of it or none.
//
// Run with scripts/fuzz.sh mqo.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "meshpage/readers_text/mqo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read for the conversion (no normals) or in full.
  const ReadOptions options{.normalsRedone = size % 2 == 1};
  return fuzz::RunTextReader(
      data, size, [&](std::string_view text) { return MQO_TextToGonsA(text, "/nonexistent/fuzz/model.mqo", options); },
      fuzz::Vertices::kInPartOrNone, fuzz::Vertices::kInPartOrNone);
}
