/*
 * Decodes TGA bytes into 0xAARRGGBB pixels in steps: the header is read and checked against the
 * decodable kinds, the 24-bit colour map becomes a palette, then DecodeTgaPixels skips the map,
 * bounds the pixel count, asks the sink for zeroed room and fills it in file order through one
 * loop per depth before reorienting. DecodeTga chains these with a sink over the picture's vector
 * and folds each step's status into its own, leaving the pixels empty on failure.
 */
#include "lib/pixels/tga_decode.h"

#include <algorithm>
#include <new>

#include "lib/bytes/byte_reader.h"
#include "lib/pixels/pixel_codes.h"

namespace {

// Descriptor bit: rows are stored top row first.
constexpr uint8_t kTopLeft = 0x20;
// Descriptor bit: each row is stored right to left.
constexpr uint8_t kRightToLeft = 0x10;

// Pixels from index 0 in file order, plain or in run-length packets of
// bytesPerPixel-byte values; the number of pixels stored.
template <typename PixelOf>
uint64_t DecodeInFileOrder(std::span<const uint8_t> data, bool runLength, uint32_t bytesPerPixel, uint32_t* out,
                           uint64_t count, uint64_t width, TgaPixelSink& sink, PixelOf pixelOf) {
  const uint8_t* p = data.data();
  const uint8_t* end = p + data.size();
  uint64_t i = 0;
  if (!runLength) {
    // Only whole pixels the bytes hold are taken: 10 bytes at 3 per pixel give 3 pixels, and the
    // caller sees the count short.
    const uint64_t n = std::min<uint64_t>(count, data.size() / bytesPerPixel);
    for (; i < n; ++i) {
      pixelOf(p + i * bytesPerPixel, out[i]);
      // Reported once per finished row: width 4 reports 3, 7, 11 and so on.
      if ((i + 1) % width == 0) sink.Decoded(i);
    }
    return i;
  }
  while (i < count && p < end) {
    // Packet header: the low 7 bits plus 1 give its pixel count, so 0x83 is a run of 4 and 0x03 is
    // 4 raw values.
    const uint8_t h = *p++;
    // A packet never runs past the end of the picture.
    const uint64_t n = std::min<uint64_t>((h & 0x7F) + 1, count - i);
    if (h >= 129) {
      // A run whose value is cut off ends decoding, leaving i short of count.
      if (static_cast<size_t>(end - p) < bytesPerPixel) break;
      // A colour-map index beyond the map leaves the run's pixels at 0.
      uint32_t value = 0;
      pixelOf(p, value);
      std::fill(out + i, out + i + n, value);
      i += n;
      p += bytesPerPixel;
    } else {
      for (uint64_t k = 0; k < n && static_cast<size_t>(end - p) >= bytesPerPixel; ++k, ++i, p += bytesPerPixel)
        pixelOf(p, out[i]);
      // Raw values ran out with pixels still wanted: the picture is short.
      if (static_cast<size_t>(end - p) < bytesPerPixel && i < count) break;
    }
    // i is at least 1 here, since each packet that reaches this line stored a pixel.
    sink.Decoded(i - 1);
  }
  return i;
}

// The rows in the order asked for, each from left to right.
void Orient(uint32_t* pixels, uint32_t width, uint32_t height, uint8_t descriptor, TgaRows rows) {
  const bool fileTopDown = (descriptor & kTopLeft) != 0;
  // Swapping row y with row height-1-y over the upper half flips the order; an odd height leaves
  // its middle row in place.
  if (fileTopDown != (rows == TgaRows::kTopDown))
    for (uint32_t y = 0; y < height / 2; ++y)
      std::swap_ranges(pixels + size_t{y} * width, pixels + size_t{y + 1} * width,
                       pixels + size_t{height - 1 - y} * width);
  if (descriptor & kRightToLeft)
    for (uint32_t y = 0; y < height; ++y) std::reverse(pixels + size_t{y} * width, pixels + size_t{y + 1} * width);
}

// Room in a vector of the caller's.
class VectorSink : public TgaPixelSink {
 public:
  explicit VectorSink(std::vector<uint32_t>& pixels) : pixels_(pixels) {}
  uint32_t* Room(uint32_t width, uint32_t height) override {
    try {
      // Zero-filled to keep Room's contract; an allocation failure becomes nullptr, which
      // DecodeTgaPixels reports as kNoRoom.
      pixels_.assign(size_t{width} * height, 0);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return pixels_.data();
  }

 private:
  std::vector<uint32_t>& pixels_;
};

}  // namespace

bool ReadTgaHeader(std::span<const uint8_t> bytes, TgaHeader& h) {
  // With fewer than 18 bytes the reader reports an overrun and the header is refused.
  ByteReader r(bytes.first(std::min(bytes.size(), kTgaHeaderSize)));
  h.idLength = r.U8();
  h.colourMapType = r.U8();
  h.imageType = r.U8();
  h.firstEntry = r.U16LE();
  h.mapLength = r.U16LE();
  h.entrySize = r.U8();
  h.xOrigin = r.U16LE();
  h.yOrigin = r.U16LE();
  h.width = r.U16LE();
  h.height = r.U16LE();
  h.pixelDepth = r.U8();
  h.descriptor = r.U8();
  return !r.Overrun();
}

bool IsTgaKind(const TgaHeader& h) {
  const uint8_t depth = h.pixelDepth, type = h.imageType;
  return (depth == 8 || depth == 16 || depth == 24 || depth == 32) &&
         (type == 1 || type == 2 || type == 9 || type == 10);
}

bool IsColourMapped(const TgaHeader& h) { return h.imageType == 1 || h.imageType == 9; }

// Colour-mapped exactly when 8 bits deep: type 2 at depth 8, or type 1 at depth 16, is refused.
bool IsDecodableTgaKind(const TgaHeader& h) { return IsTgaKind(h) && IsColourMapped(h) == (h.pixelDepth == 8); }

TgaPaletteStatus ReadTgaPalette(const TgaHeader& h, std::span<const uint8_t> data, std::vector<uint32_t>& palette) {
  if (h.firstEntry != 0) return TgaPaletteStatus::kNotFromEntryZero;
  if (h.entrySize != 24) return TgaPaletteStatus::kNot24Bits;
  // Three bytes per entry, counted in 64 bits.
  if (data.size() < 3 * uint64_t{h.mapLength}) return TgaPaletteStatus::kCut;
  palette.resize(h.mapLength);
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint8_t* b = data.data() + 3 * i;
    // Entries are stored blue, green, red.
    palette[i] = OpaqueRGB(b[2], b[1], b[0]);
  }
  return TgaPaletteStatus::kRead;
}

TgaPixelsStatus DecodeTgaPixels(const TgaHeader& h, std::span<const uint8_t> data, std::span<const uint32_t> palette,
                                uint64_t maxPixels, TgaRows rows, TgaPixelSink& sink) {
  if (!IsDecodableTgaKind(h)) return TgaPixelsStatus::kRefused;
  // Types 9 and 10 are the run-length forms of 1 and 2.
  const bool runLength = h.imageType >= 9;
  // The colour map comes first, also on a true-colour picture that carries one.
  const uint64_t mapBytes = IsColourMapped(h)      ? 3 * uint64_t{h.mapLength}
                            : h.colourMapType == 1 ? uint64_t{h.mapLength} * ((h.entrySize + 7u) / 8u)
                                                   : 0;
  if (mapBytes > data.size()) return TgaPixelsStatus::kCut;
  data = data.subspan(static_cast<size_t>(mapBytes));
  const uint32_t bpp = h.pixelDepth / 8u;
  // At most 128 pixels for every packet of 1 + bpp bytes.
  const uint64_t held = runLength ? (data.size() + bpp) / (bpp + 1) * 128 : data.size() / bpp;
  const uint64_t count = uint64_t{h.width} * h.height;
  // A zero width or height gives count 0.
  if (count == 0 || count > maxPixels || count > held) return TgaPixelsStatus::kRefused;
  uint32_t* const out = sink.Room(h.width, h.height);
  if (!out) return TgaPixelsStatus::kNoRoom;

  uint64_t stored = 0;
  const uint64_t width = h.width;
  switch (h.pixelDepth) {
    case 8:
      stored = DecodeInFileOrder(data, runLength, 1, out, count, width, sink, [palette](const uint8_t* b, uint32_t& pixel) {
        // An index beyond the palette leaves the pixel as it was.
        if (*b < palette.size()) pixel = palette[*b];
      });
      break;
    case 16:
      stored = DecodeInFileOrder(data, runLength, 2, out, count, width, sink,
                                 [](const uint8_t* b, uint32_t& pixel) { pixel = Pixel1555(ByteReader::Load16LE(b)); });
      break;
    case 24:
      stored = DecodeInFileOrder(data, runLength, 3, out, count, width, sink,
                                 [](const uint8_t* b, uint32_t& pixel) { pixel = OpaqueRGB(b[2], b[1], b[0]); });
      break;
    // Only depth 32 reaches here, as IsDecodableTgaKind allows no other.
    default:
      stored = DecodeInFileOrder(data, runLength, 4, out, count, width, sink,
                                 [](const uint8_t* b, uint32_t& pixel) { pixel = ByteReader::Load32LE(b); });
      break;
  }
  // A short picture is oriented too, so its decoded pixels sit in place.
  Orient(out, h.width, h.height, h.descriptor, rows);
  return stored < count ? TgaPixelsStatus::kShort : TgaPixelsStatus::kRead;
}

TgaStatus DecodeTga(std::span<const uint8_t> file, uint64_t maxPixels, TgaRows rows, TgaPicture& picture) {
  // Reset first so any failure leaves an empty picture.
  picture = TgaPicture();
  TgaHeader h;
  if (!ReadTgaHeader(file, h) || !IsTgaKind(h)) return TgaStatus::kNotTga;
  // The header read proves at least 18 bytes, so the subtraction cannot wrap.
  if (!IsDecodableTgaKind(h) || file.size() - kTgaHeaderSize < h.idLength) return TgaStatus::kBroken;
  const std::span<const uint8_t> data = file.subspan(kTgaHeaderSize + h.idLength);
  std::vector<uint32_t> palette;
  if (IsColourMapped(h) && ReadTgaPalette(h, data, palette) != TgaPaletteStatus::kRead) return TgaStatus::kBroken;
  VectorSink sink(picture.pixels);
  switch (DecodeTgaPixels(h, data, palette, maxPixels, rows, sink)) {
    case TgaPixelsStatus::kRead:
      picture.header = h;
      picture.width = h.width;
      picture.height = h.height;
      return TgaStatus::kOk;
    case TgaPixelsStatus::kRefused:
    case TgaPixelsStatus::kNoRoom:
      picture.pixels.clear();
      return TgaStatus::kTooLarge;
    case TgaPixelsStatus::kCut:
    case TgaPixelsStatus::kShort:
      break;
  }
  // Cut and short pictures end here, their partial pixels dropped.
  picture.pixels.clear();
  return TgaStatus::kBroken;
}
