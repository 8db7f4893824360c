// libFuzzer target for the image library's own TIFF reader: any bytes must
// give pages or a refusal, never a crash, a hang or an allocation beyond the
// pixel budget. A page that loaded holds its whole picture; a refused page
// holds no pixels; the pages together stay within the budget; a file that
// loads also reads in header mode, which allocates no pixels.
//
//   scripts/fuzz.sh tiff 600
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pagelift/image/image_archive.h"
#include "pagelift/image/image_tif.h"
#include "platform/clock.h"

namespace {

int Load(ImageTIF& img, const uint8_t* data, size_t size, bool header) {
  ImageArchive ar;
  ar.OpenMemory(u"fuzz.tif", Bytes(data, data + size));
  return header ? img.ReadHeader(ar) : img.Serialize(ar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Progress and alerts wait through the clock: a fake one keeps the runs fast.
  static plat::FakeClock clock;
  static plat::ScopedClock scoped(&clock);
  ImageTIF img;
  const int loaded = Load(img, data, size, false);
  uint64_t held = 0;
  for (const ImageTIF::Page& p : img.GetPages()) {
    if (p.loadResult != 0) {
      if (p.width <= 0 || p.height <= 0 || p.pixels.size() != uint64_t(p.width) * uint64_t(p.height)) std::abort();
    } else if (!p.pixels.empty()) {
      std::abort();
    }
    held += p.pixels.size();
  }
  if (held > kPixelBudget || img.GetPages().size() > kMaxTiffPages) std::abort();
  if ((loaded != 0) != (img.GetFirstReadable() >= 0)) std::abort();
  if (loaded && img.GetBufferCount() != img.GetPixelCount()) std::abort();
  for (int i = 0; i < img.GetPageCount(); ++i) img.SelectPage(i);

  ImageTIF header;
  const int read = Load(header, data, size, true);
  if ((loaded && !read) || header.GetBufferCount() != 0) std::abort();
  return 0;
}
