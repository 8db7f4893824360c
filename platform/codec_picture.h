// The picture and the status the image codecs (platform/image_codecs.h) hand
// back, apart so that the codecs of each library can name them without the
// dispatch that calls them.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// A picture: pixels 0xAARRGGBB (byte 0 blue, byte 3 alpha), rows top-down;
// colours are not premultiplied by alpha.
struct CodecPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  // The depth the picture takes as a bitmap in memory: 1, 4 or 8 for indexed
  // and grey pictures (their pixels still come expanded, opaque), 24 for
  // colour without transparency, 32 with an alpha channel or transparency.
  int bitCount = 0;
  std::vector<uint32_t> pixels;
};

enum class CodecStatus {
  kOk,
  kUnknownFormat,  // not PNG, GIF, JPEG or TIFF (decoding), or no encoder for the extension
  kBroken,         // the library could not read or write it
  kTooLarge,       // beyond the pixel budget or the file's bytes, or out of memory
};

}  // namespace plat
