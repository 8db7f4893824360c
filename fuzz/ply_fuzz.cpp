// libFuzzer target for the PLY reader: any bytes, decoded as a model file's
// text is, go through the header, the elements' data lines, the parts and
// the conversion's merging and normals. Nothing may crash, hang or allocate
// by a declared count; every corner names a vertex, normal and texture
// coordinate of its part (or no normal or coordinate).
//
// Run with scripts/fuzz.sh ply.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "meshpage/readers_text/ply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunTextReader(
      data, size, [](std::string_view text) { return PLY_TextToGonsA(text, "/nonexistent/fuzz/model.ply"); },
      fuzz::Vertices::kInPart, fuzz::Vertices::kInPart);
}
