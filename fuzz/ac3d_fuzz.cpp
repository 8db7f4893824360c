// libFuzzer target for the AC3D reader: any bytes, decoded as a model file's
// text is, go through the header pass, the object pass, the parts and the
// turn, then through the conversion's merging and normals. Nothing may crash,
// hang or allocate by a count; texture coordinates and normals of every
// corner are in their part (vertex indices go through as the file has them,
// and the merging leaves each one of the part's or none).
//
// Built by hand with clang as the qpl target is (see fuzz/qpl_fuzz.cpp), e.g.
//   clang++ -std=c++20 -g -O1 -DTW_NARROW=1 -I.. -fsanitize=fuzzer,address,undefined \
//     ../fuzz/ac3d_fuzz.cpp libreaders_fuzz.a -o ac3d_fuzz
//   ./ac3d_fuzz -max_total_time=600 -timeout=10 -rss_limit_mb=2048 -dict=../fuzz/ac3d_fuzz.dict \
//     corpus/ ../fuzz/seeds/ac3d_fuzz/
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "meshpage/readers_text/ac3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunTextReader(
      data, size, [](std::string_view text) { return AC3D_TextToGonsA(text, "/nonexistent/fuzz/model.ac"); },
      fuzz::Vertices::kAny, fuzz::Vertices::kInPartOrNone);
}
