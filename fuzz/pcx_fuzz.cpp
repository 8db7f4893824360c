// libFuzzer target for the PCX reader. Run: scripts/fuzz.sh pcx 600.
#include "fuzz/image_format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return imagefuzz::LoadAs(u"fuzz.pcx", data, size, false);
}
