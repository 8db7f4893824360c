// libFuzzer target for the PLY reader: any bytes, decoded as a model file's
// text is, go through the header, the elements' data lines, the parts and
// the conversion's merging and normals. Nothing may crash, hang or allocate
// by a declared count; every corner names a vertex, normal and texture
// coordinate of its part (or no normal or coordinate).
//
// Built by hand with clang as the qpl target is (see fuzz/qpl_fuzz.cpp), e.g.
//   clang++ -std=c++20 -g -O1 -DTW_NARROW=1 -I.. -fsanitize=fuzzer,address,undefined \
//     ../fuzz/ply_fuzz.cpp libreaders_fuzz.a -o ply_fuzz
//   ./ply_fuzz -max_total_time=600 -timeout=10 -rss_limit_mb=2048 -dict=../fuzz/ply_fuzz.dict \
//     corpus/ ../fuzz/seeds/ply_fuzz/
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
