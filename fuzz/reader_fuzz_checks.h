// Checks the text-reader fuzz targets share: every part has something to
// draw, every corner of a part names one of its normals and texture
// coordinates or none (-1), and its vertex as the reader or the merging
// promises, and the text with its line ends written mixed reads to the same
// model.
//
//   return fuzz::RunTextReader(data, size, [](std::string_view t) { return PLY_TextToGonsA(t, "/x/m.ply"); },
//                              fuzz::Vertices::kInPart, fuzz::Vertices::kInPart);
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/line_ends.h"
#include "fuzz/support/same_parts.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/gons.h"
#include "meshpage/model/normals.h"

namespace fuzz {

enum class Vertices {
  kAny,            // as the file has them
  kInPartOrNone,   // one of the part's, or -1 (merged, or naming no vertex)
  kInPart,
};

// A reader keeps no part with nothing to draw.
inline void CheckDrawing(const GonsA& model) {
  for (const Gons& part : model)
    if (!HasDrawing(part)) std::abort();
}

inline void CheckCorners(const GonsA& model, Vertices vertices) {
  for (const Gons& part : model)
    for (const Face& face : part.faces)
      for (const CornerIdx& c : face) {
        const int lowest = vertices == Vertices::kInPart ? 0 : -1;
        if (vertices != Vertices::kAny && (c.vertex < lowest || c.vertex >= part.VertexCount())) std::abort();
        if (c.texCoord < -1 || c.texCoord >= static_cast<int>(part.texCoords.size())) std::abort();
        if (c.normal < -1 || c.normal >= part.NormalCount()) std::abort();
      }
}

// The bytes decoded as a model file's text is, read, checked, then merged and
// given normals as the conversion does, and checked again.
template <class Read>
int RunTextReader(const uint8_t* data, size_t size, Read read, Vertices asRead, Vertices merged) {
  static ScopedLogSink quiet([](const Text&) { return true; });
  const Text text = DecodeText(Bytes(data, data + size));
  GonsA model = read(std::string_view(text));
  CheckDrawing(model);
  CheckCorners(model, asRead);
  const std::string mixed = fuzzsupport::MixLineEnds(text, fuzzsupport::AsText(data, size));
  fuzzsupport::Check(fuzzsupport::SameModel(read(std::string_view(mixed)), model),
                     "a text with its line ends mixed reads to the same model");
  model = CalcNormals(PackAll(std::move(model)), 30);
  CheckCorners(model, merged);
  return 0;
}

}  // namespace fuzz
