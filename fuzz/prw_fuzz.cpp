// libFuzzer target for the PRW reader. Run: scripts/fuzz.sh prw 600.
#include "fuzz/image_format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return imagefuzz::LoadAs(u"fuzz.prw", data, size, false);
}
