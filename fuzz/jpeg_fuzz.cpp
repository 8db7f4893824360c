// libFuzzer target for the own JPEG reader (ImageJPG): any bytes, read as a
// ".jpg" file in header mode and decoded, must give a picture or a refusal,
// never a crash, a hang or an allocation beyond the pixel budget. Header mode
// allocates no pixels; a picture decoded holds all of its pixels, opaque.
// Run with scripts/fuzz.sh jpeg.
//
// The seeds are small pictures of our own made by libjpeg-turbo (4:2:0,
// 4:2:2 with restart markers and tables made for the picture, grey, grey
// written with 2 x 2 sampling).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pagelift/image/image_archive.h"
#include "pagelift/image/image_jpg.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Alerts pause through the clock: a fake one keeps the runs fast.
  static plat::FakeClock clock;
  static plat::ScopedClock scoped(&clock);
  const Bytes bytes(data, data + size);

  ImageJPG header;
  ImageArchive a;
  a.OpenMemory(u"fuzz.jpg", bytes);
  const int h = header.ReadHeader(a);
  if ((h != 0 && h != 1) || header.GetBufferCount() != 0) std::abort();

  ImageJPG img;
  ImageArchive b;
  b.OpenMemory(u"fuzz.jpg", bytes);
  const int d = img.Serialize(b);
  if (d != 0 && d != 1) std::abort();
  const int64_t held = img.GetBufferCount();
  if (d == 1 && held != img.GetPixelCount()) std::abort();
  if (held == 0) return 0;
  if (!WithinPixelBudget(static_cast<uint64_t>(img.GetWidth()), static_cast<uint64_t>(img.GetHeight())))
    std::abort();
  for (int64_t i = 0; i < held; ++i)
    if (img.GetPixel(i) >> 24 != 0xFF) std::abort();
  return 0;
}
