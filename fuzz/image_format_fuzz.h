// The body shared by the fuzz targets of the image library's own readers:
// the bytes are loaded as a file of the target's extension through the
// composite Image. Any bytes must give a picture or a refusal, never a
// crash, a hang or an allocation beyond the pixel budget; a picture that
// loaded holds all its pixels, and where the format has a writer it is
// written and read back unchanged (opaque where the writer's file declares no
// alpha, as a bitmap's plain header does).
//
//   scripts/fuzz.sh bmp 600     (and tga, pcx, pnm, prw, txt)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pagelift/image/image.h"
#include "pagelift/image/image_archive.h"
#include "platform/clock.h"

namespace imagefuzz {

inline int LoadAs(const char16_t* name, const uint8_t* data, size_t size, bool writes, bool readsBackOpaque = false) {
  // Alerts pause through the clock: a fake one keeps the runs fast.
  static plat::FakeClock clock;
  static plat::ScopedClock scoped(&clock);
  Image img;
  ImageArchive ar;
  ar.OpenMemory(name, Bytes(data, data + size));
  if (!img.Serialize(ar)) return 0;
  if (!WithinPixelBudget(static_cast<uint64_t>(img.GetWidth()), static_cast<uint64_t>(img.GetHeight())))
    std::abort();
  if (img.GetBufferCount() < img.GetPixelCount()) std::abort();
  if (!writes || img.GetPixelCount() > 65536) return 0;
  ImageArchive out;
  out.OpenMemoryStore(name);
  if (!img.Serialize(out)) std::abort();
  Image back;
  ImageArchive in;
  in.OpenMemory(name, out.Stored());
  if (!back.Serialize(in) || back.GetWidth() != img.GetWidth() || back.GetHeight() != img.GetHeight())
    std::abort();
  const uint32_t opaque = readsBackOpaque ? 0xFF000000u : 0;
  for (int64_t i = 0; i < img.GetPixelCount(); ++i)
    if (back.GetPixel(i) != (img.GetPixel(i) | opaque)) std::abort();
  return 0;
}

}  // namespace imagefuzz
