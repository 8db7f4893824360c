// libFuzzer target for the AC3D reader: any bytes, decoded as a model file's
// text is, go through the header pass, the object pass, the parts and the
// turn, then through the conversion's merging and normals. Nothing may crash,
// hang or allocate by a count; texture coordinates and normals of every
// corner are in their part (vertex indices go through as the file has them,
// and the merging leaves each one of the part's or none); every line surface
// is a polyline of two entries at least. Placements and texture lines left
// out are counted only where something is drawn: a model without parts
// counts none.
//
// Run with scripts/fuzz.sh ac3d.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "meshpage/readers_text/ac3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read for the conversion (no normals) or in full.
  const ReadOptions options{.normalsRedone = size % 2 == 1};
  return fuzz::RunTextReader(
      data, size,
      [&](std::string_view text) {
        Ac3dLeftOut leftOut;
        GonsA model = AC3D_TextToGonsA(text, "/nonexistent/fuzz/model.ac", options, &leftOut);
        if (model.empty() && (leftOut.loc > 0 || leftOut.rot > 0 || leftOut.textures > 0)) std::abort();
        for (const Gons& part : model)
          for (const Polyline& line : part.lines)
            if (line.size() < 2) std::abort();
        return model;
      },
      fuzz::Vertices::kAny, fuzz::Vertices::kInPartOrNone);
}
