// libFuzzer target for the binary 3DS reader: any bytes go through the chunk
// walk and the conversion into parts. Nothing may crash, hang or allocate
// beyond what the bytes hold: the tree stays a few levels deep, no chunk
// holds more raw bytes or records than the input has, and every index of a
// part points into its lists or is -1. The walk that reads the objects one at
// a time gives the model the tree gives, and read for the conversion the
// same model once packed, without normals. A chunk said to be shorter than
// its header is one whose header lies whole inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/chunk_tree_checks.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_bin/model_3ds.h"
#include "meshpage/readers_bin/reader_3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Chunk3DS root = ParseMain3DS(ChunkBytes3DS(data, size));
  fuzzchecks::CheckTree(root, size, 0);
  const GonsA model = ThreeDS_ToGonsA(root);
  fuzzchecks::CheckParts(model);
  DeclaredCounts counts;
  ShortChunks3DS shortChunks;
  fuzzchecks::CheckSameModel(model, ThreeDS_BytesToGonsA(ChunkBytes3DS(data, size), {}, &counts, &shortChunks));
  if (shortChunks.count > 0 &&
      (shortChunks.length >= kChunkHeaderSize || shortChunks.offset + kChunkHeaderSize > size ||
       shortChunks.Line().empty()))
    std::abort();
  // Read for the conversion: unpacked and without normals, packed the same.
  const GonsA lean = ThreeDS_BytesToGonsA(ChunkBytes3DS(data, size), ReadOptions{.normalsRedone = true});
  GonsA full = model;
  for (Gons& part : full) {
    part.normals.clear();
    for (Face& face : part.faces)
      for (CornerIdx& c : face) c.normal = -1;
  }
  fuzzchecks::CheckSameModel(PackAll(full), PackAll(lean));
  return 0;
}
