// libFuzzer target for the image codecs' decoders (PNG, GIF, JPEG, TIFF):
// any bytes must give a picture or a refusal, never a crash, a hang or an
// allocation beyond the pixel budget. Small pictures are also encoded in
// every format and read back.
//
//   scripts/fuzz.sh image_codecs 600
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image_codecs.h"

namespace {

constexpr uint64_t kBudget = uint64_t{1} << 28;  // the image library's pixel budget

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::CodecPicture picture;
  std::string why;
  if (plat::DecodePicture(data, size, kBudget, picture, why) != plat::CodecStatus::kOk) {
    if (!picture.pixels.empty()) std::abort();  // a refusal leaves no pixels
    return 0;
  }
  if (picture.pixels.size() != uint64_t{picture.width} * picture.height) std::abort();
  if (picture.pixels.size() > 4096) return 0;
  for (const char* ext : {"png", "gif", "jpg", "tif"}) {
    std::vector<uint8_t> encoded;
    if (plat::EncodePicture(picture, true, ext, encoded, why) != plat::CodecStatus::kOk) std::abort();
    plat::CodecPicture back;
    if (plat::DecodePicture(encoded.data(), encoded.size(), kBudget, back, why) != plat::CodecStatus::kOk) std::abort();
    if (back.width != picture.width || back.height != picture.height) std::abort();
    if (std::string(ext) == "png" && back.pixels != picture.pixels) std::abort();
  }
  return 0;
}
