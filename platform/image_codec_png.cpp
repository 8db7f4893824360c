// PNG through libpng's simplified API. 16-bit samples of a file that says
// nothing of its colour encoding are sRGB, as 8-bit ones are: browsers and
// viewers show them so (libpng alone would take them as linear light).
#include "platform/image_codec_formats.h"

#include <png.h>

#include <cstring>
#include <new>

namespace plat::codecs {

namespace {

// Raw bytes each byte of a file can hold at most: deflate, 258 bytes in 2
// bits (the best case, so that no real file is refused).
constexpr uint64_t kPngRawPerByte = 1032;

// What the chunks before the pixels (the first IDAT) say: libpng reads each
// of them whole before it decodes anything.
struct PngChunks {
  bool colourEncoding = false;  // gAMA, sRGB or iCCP: how the samples map to light
  bool overrun = false;         // one claims more bytes than the file has left
};

PngChunks ScanChunks(const uint8_t* data, size_t size) {
  PngChunks found;
  for (size_t at = 8; size >= at && size - at >= 8;) {
    const uint8_t* chunk = data + at;
    const uint64_t length = uint64_t{chunk[0]} << 24 | uint32_t{chunk[1]} << 16 | uint32_t{chunk[2]} << 8 | chunk[3];
    const char* type = reinterpret_cast<const char*>(chunk + 4);
    if (std::memcmp(type, "IDAT", 4) == 0) break;
    if (std::memcmp(type, "gAMA", 4) == 0 || std::memcmp(type, "sRGB", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0)
      found.colourEncoding = true;
    if (length + 12 > size - at) {
      found.overrun = true;
      break;
    }
    at += static_cast<size_t>(length) + 12;
  }
  return found;
}

}  // namespace

CodecStatus DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  // Over a few bytes that claim a huge chunk before the pixels, libpng would
  // take seconds and up to a gigabyte only to find that the file ends.
  const PngChunks chunks = ScanChunks(data, size);
  if (chunks.overrun) {
    why = "a chunk runs past the end of the file";
    return CodecStatus::kBroken;
  }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) {
    why = img.message;
    png_image_free(&img);
    return CodecStatus::kBroken;
  }
  // IHDR is the first chunk: bit depth at byte 24, colour type at 25.
  const unsigned depth = data[24], type = data[25];
  const unsigned channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
  const uint64_t w = img.width, h = img.height;
  uint64_t raw = 0, held = 0;
  SaturatedMul(h, (w * depth * channels + 7) / 8 + 1, raw);
  SaturatedMul(size, kPngRawPerByte, held);
  if (!Within(w, h, maxPixels) || raw > held + kPngRawPerByte) {
    why = "picture too large for the pixel budget or the file";
    png_image_free(&img);
    return CodecStatus::kTooLarge;
  }
  const bool alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (!Allocate(pic.pixels, w * h, 0)) {
    png_image_free(&img);
    return CodecStatus::kTooLarge;
  }
  img.format = PNG_FORMAT_BGRA;
  if (depth == 16 && !chunks.colourEncoding) img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  if (!png_image_finish_read(&img, nullptr, pic.pixels.data(), 0, nullptr)) {
    why = img.message;
    png_image_free(&img);
    return CodecStatus::kBroken;
  }
  pic.width = static_cast<uint32_t>(w);
  pic.height = static_cast<uint32_t>(h);
  pic.bitCount = MemoryBitCount(alpha, type == 0 || type == 3, depth);
  return CodecStatus::kOk;
}

CodecStatus EncodePng(const CodecPicture& pic, bool withAlpha, std::vector<uint8_t>& out, std::string& why) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = pic.width;
  img.height = pic.height;
  img.format = withAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> bgr;
  const void* buffer = pic.pixels.data();
  if (!withAlpha) {
    try {
      bgr.resize(pic.pixels.size() * 3);
    } catch (const std::bad_alloc&) {
      return CodecStatus::kTooLarge;
    }
    for (size_t i = 0; i < pic.pixels.size(); ++i) {
      const uint32_t v = pic.pixels[i];
      bgr[3 * i] = static_cast<uint8_t>(v);
      bgr[3 * i + 1] = static_cast<uint8_t>(v >> 8);
      bgr[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
    buffer = bgr.data();
  }
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&img, nullptr, &bytes, 0, buffer, 0, nullptr)) {
    why = img.message;
    return CodecStatus::kBroken;
  }
  try {
    out.resize(bytes);
  } catch (const std::bad_alloc&) {
    return CodecStatus::kTooLarge;
  }
  if (!png_image_write_to_memory(&img, out.data(), &bytes, 0, buffer, 0, nullptr)) {
    why = img.message;
    return CodecStatus::kBroken;
  }
  out.resize(bytes);
  return CodecStatus::kOk;
}

}  // namespace plat::codecs
