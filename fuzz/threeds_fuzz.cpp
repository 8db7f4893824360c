// libFuzzer target for the binary 3DS reader: any bytes go through the chunk
// walk and the conversion into parts. Nothing may crash, hang or allocate
// beyond what the bytes hold: the tree stays a few levels deep, no chunk
// holds more raw bytes or records than the input has, and every index of a
// part points into its lists or is -1.
//
// Built by hand with clang (the narrow literals stay UTF-8: clang takes no
// -fexec-charset=CP932, and the readers' sources hold none):
//
//   mkdir -p build-fuzz/obj3 && cd build-fuzz/obj3
//   for f in ../../lib/{text,files,messages,log_sink,bytes,xml}/*.cpp ../../platform/{clock,fs,text_codec}.cpp \
//            ../../meshpage/{model,io,readers_bin,readers_xml}/*.cpp; do
//     g="${f#../../}"; clang++ -std=c++20 -g -O1 -ffp-contract=off -DTW_NARROW=1 -I../.. \
//       -fsanitize=fuzzer-no-link,address,undefined -c "$f" -o "${g//\//_}.o"; done
//   ar rcs ../lib3ds_fuzz.a *.o && cd ..
//   clang++ -std=c++20 -g -O1 -DTW_NARROW=1 -I.. -fsanitize=fuzzer,address,undefined \
//     ../fuzz/threeds_fuzz.cpp lib3ds_fuzz.a -o threeds_fuzz
//   ./threeds_fuzz -max_total_time=600 -timeout=10 -rss_limit_mb=2048 -dict=../fuzz/threeds_fuzz.dict \
//     corpus3ds/ ../fuzz/seeds/threeds_fuzz/
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/chunk_tree_checks.h"
#include "meshpage/readers_bin/model_3ds.h"
#include "meshpage/readers_bin/reader_3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Chunk3DS root = ParseMain3DS(ChunkBytes3DS(data, size));
  fuzzchecks::CheckTree(root, size, 0);
  fuzzchecks::CheckParts(ThreeDS_ToGonsA(root));
  return 0;
}
