// libFuzzer target for the qpl reader: any bytes, decoded as a model file's
// text is, go through the records, the B-spline evaluation, the grid
// tessellation and the parts. Nothing may crash, hang or allocate beyond what
// the text holds; every record has a net or elements, every index of a part
// points at one of its vertices, and the text with its line ends written
// mixed gives the same model.
//
//   scripts/fuzz.sh qpl 600
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/line_ends.h"
#include "fuzz/support/same_parts.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "meshpage/readers_text/qpl.h"

namespace {

void Check(const Gons& part) {
  if (!HasDrawing(part)) std::abort();  // a part with nothing to draw is never kept
  const int32_t n = part.VertexCount();
  for (const Face& f : part.faces)
    for (const CornerIdx& c : f)
      if (c.vertex < 0 || c.vertex >= n || c.normal != -1 || c.texCoord != -1) std::abort();
  for (const Polyline& l : part.lines)
    for (int32_t i : l)
      if (i < 0 || i >= n) std::abort();
}

GonsA Read(std::string_view text) {
  const std::vector<BSP> records = ReadQplRecords(text);
  std::vector<PLF> groups;
  BSplineRefusals refusals;
  for (const BSP& r : records) {
    if (r.net.empty() == r.elements.empty()) std::abort();
    groups.push_back(BSP_ToPLF(r, &refusals));
  }
  return QPL_ToGonsA(groups);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScopedLogSink quiet([](const Text&) { return true; });
  const Text text = DecodeText(Bytes(data, data + size));
  const GonsA model = Read(text);
  for (const Gons& part : model) Check(part);
  const std::string mixed = fuzzsupport::MixLineEnds(text, fuzzsupport::AsText(data, size));
  fuzzsupport::Check(fuzzsupport::SameModel(Read(mixed), model), "a qpl text with its line ends mixed reads the same");
  return 0;
}
