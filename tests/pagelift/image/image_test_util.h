// Small pictures and paths for the image library's tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lib/text/encoding.h"
#include "pagelift/image/image_root.h"
#include "platform/image_codecs.h"

namespace imagetest {

inline Text T(const std::string& utf8) { return FromUtf8(utf8); }

// An image of w x h with the given pixels (bottom-up) and bit depth.
template <typename ImageType>
void Fill(ImageType& img, int32_t w, int32_t h, const std::vector<uint32_t>& pixels, int32_t bits = 32) {
  img.SetBitCount(bits);
  img.SetSize(w, h);
  for (size_t i = 0; i < pixels.size(); ++i) img.SetPixel(static_cast<int64_t>(i), pixels[i]);
}

// Pixels 0, 1, 2, ... (each value its index + 1), opaque.
inline std::vector<uint32_t> Counting(size_t n) {
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
  return v;
}

// The picture of an encoded file.
inline plat::CodecPicture DecodeFile(const std::string& bytes) {
  plat::CodecPicture p;
  std::string why;
  plat::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kPixelBudget, p, why);
  return p;
}

// A file of the picture (top-down pixels) in the format the extension names.
inline std::string EncodeFile(uint32_t w, uint32_t h, const std::vector<uint32_t>& topDown, bool alpha,
                              const char* ext) {
  plat::CodecPicture p;
  p.width = w;
  p.height = h;
  p.pixels = topDown;
  std::vector<uint8_t> out;
  std::string why;
  plat::EncodePicture(p, alpha, ext, out, why);
  return std::string(out.begin(), out.end());
}

}  // namespace imagetest
