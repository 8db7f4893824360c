// libFuzzer target for the PNM reader. Run: scripts/fuzz.sh pnm 600.
#include "fuzz/image_format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return imagefuzz::LoadAs(u"fuzz.pnm", data, size, false);
}
