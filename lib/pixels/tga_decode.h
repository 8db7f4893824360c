// Truevision TGA pictures from their bytes: the 18-byte header, the 24-bit
// colour map and the pixels of the eight kinds (true colour of 16, 24 and 32
// bits, colour-mapped 8 bits with a 24-bit map, each plain or run-length
// encoded) as 0xAARRGGBB values (pixel_codes.h), rows bottom-up or top-down
// as the caller asks, whatever the file's origin. Text-neutral: the image
// library's ImageTGA and meshpage's texture conversion decode through it.
//
//   TgaPicture picture;
//   if (DecodeTga(bytes, maxPixels, TgaRows::kTopDown, picture) == TgaStatus::kOk) ...
//
// A caller that says what went wrong in its own words takes the steps one by
// one: ReadTgaHeader, IsDecodableTgaKind, ReadTgaPalette, DecodeTgaPixels.
// The header's sizes are held to the caller's pixel budget and to what the
// bytes could hold at most in their encoding before room for the pixels is
// asked for; run-length packets stop at the end of the picture; colour-map
// indices beyond the map leave their pixel as it is (0).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The header in file order (little-endian).
struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t colourMapType = 0;
  uint8_t imageType = 0;
  uint16_t firstEntry = 0;
  uint16_t mapLength = 0;
  uint8_t entrySize = 0;
  uint16_t xOrigin = 0;
  uint16_t yOrigin = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t pixelDepth = 0;
  uint8_t descriptor = 0;
};
constexpr size_t kTgaHeaderSize = 18;

// The header from the first 18 bytes; false when there are fewer.
bool ReadTgaHeader(std::span<const uint8_t> bytes, TgaHeader& header);
// A pixel depth of 8, 16, 24 or 32 and an image type of 1, 2, 9 or 10: a
// file of the format.
bool IsTgaKind(const TgaHeader& header);
// Image type 1 or 9: the pixels index a colour map.
bool IsColourMapped(const TgaHeader& header);
// Of those, the eight kinds decoded: colour-mapped with 8 bits, true colour
// with 16, 24 or 32.
bool IsDecodableTgaKind(const TgaHeader& header);

enum class TgaPaletteStatus {
  kRead,
  kNotFromEntryZero,  // the first entry is not 0
  kNot24Bits,         // the entries are not 24 bits
  kCut,               // the bytes end inside the map
};
// The colour map at the start of data (the bytes after the ID) as opaque
// entries; palette is left as it was unless kRead.
TgaPaletteStatus ReadTgaPalette(const TgaHeader& header, std::span<const uint8_t> data,
                                std::vector<uint32_t>& palette);

// What DecodeTgaPixels asks of its caller.
class TgaPixelSink {
 public:
  virtual ~TgaPixelSink() = default;
  // Room for width x height pixels, all 0; nullptr when there is none.
  virtual uint32_t* Room(uint32_t width, uint32_t height) = 0;
  // Pixels 0 .. at (file order) are decoded: at the end of every row of a
  // plain picture, after every packet of a run-length one.
  virtual void Decoded(uint64_t at) {}
};

enum class TgaRows { kBottomUp, kTopDown };

enum class TgaPixelsStatus {
  kRead,
  kCut,      // the colour map runs past the bytes
  kRefused,  // not a decodable kind, no pixels, beyond the budget or what the bytes could hold
  kNoRoom,   // the sink gave no room
  kShort,    // the bytes end before the picture: the pixels decoded so far are in place
};
// The pixels of a decodable kind into the sink's room: data is the bytes
// after the ID (colour map, then pixels); palette the map of a colour-mapped
// picture (ReadTgaPalette), else empty.
TgaPixelsStatus DecodeTgaPixels(const TgaHeader& header, std::span<const uint8_t> data,
                                std::span<const uint32_t> palette, uint64_t maxPixels, TgaRows rows,
                                TgaPixelSink& sink);

struct TgaPicture {
  TgaHeader header;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};
enum class TgaStatus {
  kOk,
  kNotTga,    // no header, or not one of the kinds of the format
  kBroken,    // a kind not decoded, a colour map not read, bytes cut short
  kTooLarge,  // no pixels, beyond the budget or the bytes, or out of memory
};
// A whole file; on failure the picture is empty.
TgaStatus DecodeTga(std::span<const uint8_t> file, uint64_t maxPixels, TgaRows rows, TgaPicture& picture);
