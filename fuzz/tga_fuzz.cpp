// libFuzzer target for the TGA reader and writer (a picture read is written and read back). Run: scripts/fuzz.sh tga 600.
#include "fuzz/image_format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return imagefuzz::LoadAs(u"fuzz.tga", data, size, true);
}
