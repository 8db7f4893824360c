// libFuzzer target for the shared TGA decoder as meshpage's texture copy uses
// it (the whole file, rows top-down, a small pixel budget); the image
// library's ImageTGA is fuzzed by the tga target. Any bytes give a picture
// that holds all its pixels or a refusal, never a crash, a hang or an
// allocation beyond the budget. Run: scripts/fuzz.sh tga_decode 600.
#include <cstdlib>

#include "lib/pixels/tga_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kBudget = uint64_t{1} << 20;
  for (TgaRows rows : {TgaRows::kTopDown, TgaRows::kBottomUp}) {
    TgaPicture picture;
    if (DecodeTga({data, size}, kBudget, rows, picture) != TgaStatus::kOk) {
      if (!picture.pixels.empty()) std::abort();
      continue;
    }
    const uint64_t count = uint64_t{picture.width} * picture.height;
    if (count == 0 || count > kBudget || picture.pixels.size() != count) std::abort();
  }
  return 0;
}
