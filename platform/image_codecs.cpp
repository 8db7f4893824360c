// Which codec a picture goes to (by its content when decoding, by the
// extension when encoding) and the pixel budget every codec shares.
#include "platform/image_codecs.h"

#include <cstring>
#include <new>

#include "platform/image_codec_formats.h"

namespace plat {

namespace codecs {

// Tests w * h <= maxPixels without forming the product: dividing the budget by w keeps it from
// overflowing. For example, 4000 x 3000 with a budget of 12,000,000 gives 12,000,000 / 4000 =
// 3000, and h = 3000 passes. A zero side is refused.
bool Within(uint64_t w, uint64_t h, uint64_t maxPixels) {
  if (w == 0 || h == 0) return false;
  return w <= maxPixels && h <= maxPixels / w;
}

// An allocation that fails is reported as false instead of letting std::bad_alloc escape to the
// caller.
bool Allocate(std::vector<uint32_t>& pixels, uint64_t count, uint32_t fill) {
  try {
    pixels.assign(static_cast<size_t>(count), fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Clamps to UINT64_MAX instead of wrapping. For example, 2^32 * 2^32 exceeds UINT64_MAX / 2^32, so
// the result is UINT64_MAX. A zero factor skips the division and gives 0.
void SaturatedMul(uint64_t a, uint64_t b, uint64_t& out) {
  out = a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// Alpha takes 32 bits. One channel up to 8 bits maps depth 1 to 1, depths 0 to 4 otherwise to 4,
// and 5 to 8 to 8, so depth 2 gives 4. Everything else is 24.
int MemoryBitCount(bool alpha, bool oneChannel, uint32_t depth) {
  if (alpha) return 32;
  if (oneChannel && depth <= 8) return depth == 1 ? 1 : depth <= 4 ? 4 : 8;
  return 24;
}

}  // namespace codecs

// kBroken, and any value not listed, falls through to the shared failure code at the end.
uint32_t CodecStatusCode(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk:
      return 0;
    case CodecStatus::kUnknownFormat:
      return 0x80070057u;  // E_INVALIDARG
    case CodecStatus::kTooLarge:
      return 0x8007000Eu;  // E_OUTOFMEMORY
    case CodecStatus::kBroken:
      break;
  }
  return 0x80004005u;  // E_FAIL
}

namespace {

bool StartsWith(const uint8_t* d, size_t n, const char* magic, size_t m) {
  return n >= m && std::memcmp(d, magic, m) == 0;
}

// Each signature check also checks the length first, so a buffer shorter than every signature
// falls through to kUnknownFormat.
CodecStatus DecodeByContent(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& picture,
                            std::string& why) {
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return codecs::DecodePng(data, size, maxPixels, picture, why);
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
    return codecs::DecodeGif(data, size, maxPixels, picture, why);
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return codecs::DecodeJpeg(data, size, maxPixels, picture, why);
  // TIFF is accepted in either byte order, under two marker variants each.
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) || StartsWith(data, size, "II+\0", 4) ||
      StartsWith(data, size, "MM\0+", 4))
    return codecs::DecodeTiff(data, size, maxPixels, picture, why);
  why = "not a PNG, GIF, JPEG or TIFF file";
  return CodecStatus::kUnknownFormat;
}

}  // namespace

CodecStatus DecodePicture(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& picture,
                          std::string& why) {
  picture = CodecPicture();
  why.clear();
  // A null buffer is treated as empty whatever size says, so no comparison reads through it.
  if (!data) size = 0;
  const CodecStatus status = DecodeByContent(data, size, maxPixels, picture, why);
  // A failed decode may have filled part of the picture, so it is reset again and callers see it
  // empty.
  if (status != CodecStatus::kOk) picture = CodecPicture();
  return status;
}

namespace {

enum class Encoder { kNone, kPng, kGif, kJpeg, kTiff };

// Matching is exact and case-sensitive, so "PNG" finds no encoder.
Encoder EncoderFor(std::string_view ext) {
  if (ext == "png") return Encoder::kPng;
  if (ext == "gif") return Encoder::kGif;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return Encoder::kJpeg;
  if (ext == "tif" || ext == "tiff") return Encoder::kTiff;
  return Encoder::kNone;
}

}  // namespace

CodecStatus EncodePicture(const CodecPicture& picture, bool withAlpha, std::string_view ext,
                          std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  why.clear();
  const Encoder encoder = EncoderFor(ext);
  if (encoder == Encoder::kNone) {
    why = "no encoder for this extension";
    return CodecStatus::kUnknownFormat;
  }
  // The product is taken in 64 bits so it cannot wrap. A 3 x 2 picture needs exactly 6 pixels.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != static_cast<uint64_t>(picture.width) * picture.height) {
    why = "empty picture";
    return CodecStatus::kBroken;
  }
  switch (encoder) {
    case Encoder::kPng:
      return codecs::EncodePng(picture, withAlpha, out, why);
    case Encoder::kGif:
      return codecs::EncodeGif(picture, out, why);
    case Encoder::kJpeg:
      return codecs::EncodeJpeg(picture, out, why);
    case Encoder::kTiff:
      return codecs::EncodeTiff(picture, withAlpha, out, why);
    // kNone already returned before the switch, so this case only completes it.
    case Encoder::kNone:
      break;
  }
  return CodecStatus::kUnknownFormat;
}

}  // namespace plat
