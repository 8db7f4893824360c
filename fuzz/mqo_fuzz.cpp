// libFuzzer target for the MQO reader: any bytes, decoded as a model file's
// text is, go through the chunk tree, the materials, the objects' vertices and
// faces, the parts and the turn, then the conversion's merging and normals.
// Nothing may crash, hang or allocate by a count; every corner names a
// vertex of its part or none (kNoVertex, for an index the object lacks), a
// texture coordinate of it, and a normal of it or none. The mirrored objects
// counted are each behind a part, said in a line with its count, and the
// model is the same, bit for bit, with the counting off.
//
// Run with scripts/fuzz.sh mqo.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/same_parts.h"
#include "meshpage/readers_text/mqo.h"

namespace {

void CheckLeftOut(const MqoLeftOut& leftOut, const GonsA& model, const GonsA& plain) {
  if (leftOut.Line().empty() != (leftOut.mirrored == 0) || leftOut.mirrored > model.size()) std::abort();
  if (!fuzzsupport::SameModel(model, plain)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read for the conversion (no normals) or in full.
  const ReadOptions options{.normalsRedone = size % 2 == 1};
  const Text path = "/nonexistent/fuzz/model.mqo";
  return fuzz::RunTextReader(
      data, size,
      [&](std::string_view text) {
        MqoLeftOut leftOut;
        GonsA model = MQO_TextToGonsA(text, path, options, &leftOut);
        CheckLeftOut(leftOut, model, MQO_TextToGonsA(text, path, options));
        return model;
      },
      fuzz::Vertices::kInPartOrNone, fuzz::Vertices::kInPartOrNone);
}
