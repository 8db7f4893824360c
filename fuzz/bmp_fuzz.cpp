// libFuzzer target for the BMP reader and writer (a picture read is written and read back, opaque: the
// writer's plain header declares no alpha). Run: scripts/fuzz.sh bmp 600.
#include "fuzz/image_format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return imagefuzz::LoadAs(u"fuzz.bmp", data, size, true, true);
}
