/*
 * Checks the TGA decoder on small files built in memory. DecodeTga turns a whole file into a
 * TgaPicture: 3 x 2 pixels of true-colour or colour-mapped data, plain or run-length, in 8, 16, 24
 * or 32 bits, delivered in the row order asked for. Refusals leave the picture empty. The stepwise
 * path is also exercised: ReadTgaHeader, then ReadTgaPalette, then DecodeTgaPixels.
 * DecodeTgaPixels asks a TgaPixelSink for room and reports progress to it.
 */
#include "lib/pixels/tga_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 3 x 2 TGA file: the header, an ID of idLength bytes, then body.
std::string Tga(int type, int depth, int descriptor, const std::string& body, int mapLength = 0, int width = 3,
                int height = 2, int idLength = 0) {
  // Types 1 and 9 are the mapped types; they get a map type of 1 and a 24-bit entry size in header
  // byte 7.
  const int mapType = type == 1 || type == 9 ? 1 : 0;
  // These are the 18 header bytes in order: ID length, map type, image type, first map entry (0),
  // map length little-endian, entry size, four zero origin bytes, width and height little-endian,
  // depth, and descriptor, whose bit 0x20 means top-left and bit 0x10 means right-to-left.
  std::string h = {static_cast<char>(idLength), static_cast<char>(mapType), static_cast<char>(type), 0, 0,
                   static_cast<char>(mapLength & 0xFF), static_cast<char>(mapLength >> 8),
                   static_cast<char>(mapType ? 24 : 0), 0, 0, 0, 0,
                   static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                   static_cast<char>(height & 0xFF), static_cast<char>(height >> 8),
                   static_cast<char>(depth), static_cast<char>(descriptor)};
  // The ID is filled with 'i' bytes; for mapped files the body carries the palette ahead of the
  // pixels.
  return h + std::string(static_cast<size_t>(idLength), 'i') + body;
}

// Bgr writes the colour's low byte first, so 0x112233 becomes 33 22 11, blue, green and red in the
// order the file stores them.
std::string Bgr(uint32_t c) { return {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16)}; }

// The span views the string's bytes without copying them, so the string must outlive it.
std::span<const uint8_t> Span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Six opaque colours, the file's rows in file order.
const std::vector<uint32_t> kColours = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF112233, 0xFF445566, 0xFF778899};
// Six pixels of 3 bytes each make 18 bytes, exactly 3 x 2 x 3.
std::string Plain24() {
  std::string body;
  for (uint32_t c : kColours) body += Bgr(c);
  return body;
}

// Counts what the decoder asks of its caller.
class CountingSink : public TgaPixelSink {
 public:
  // The product is taken in size_t so that 65535 x 65535 cannot overflow; the zero-filled buffer
  // is why pixels never decoded read 0.
  uint32_t* Room(uint32_t width, uint32_t height) override {
    ++rooms;
    pixels.assign(size_t{width} * height, 0);
    return pixels.data();
  }
  void Decoded(uint64_t at) override { progress.push_back(at); }
  int rooms = 0;
  std::vector<uint64_t> progress;
  std::vector<uint32_t> pixels;
};

TEST(TgaDecode, EveryKindInEitherRowOrder) {
  const uint32_t a = kColours[0], b = kColours[1], c = kColours[2], d = kColours[3], e = kColours[4], f = kColours[5];
  std::string palette;  // entries 0 .. 5 are the colours
  for (uint32_t k : kColours) palette += Bgr(k);
  std::string words;   // 1-5-5-5 with the alpha bit: the colours' top five bits
  for (uint32_t k : kColours) {
    // The alpha bit goes in bit 15, then the top five bits of red, green and blue. For 0xFF112233
    // these are 2, 4 and 6, which decode back to 0xFF102030, that is k & 0xFFF8F8F8.
    const uint32_t v = 0x8000 | ((k >> 19) & 31) << 10 | ((k >> 11) & 31) << 5 | ((k >> 3) & 31);
    words += {static_cast<char>(v), static_cast<char>(v >> 8)};
  }
  std::string quads;
  // The fourth byte is alpha 0x80, so the expected colours are k & 0x80FFFFFF.
  for (uint32_t k : kColours) quads += {static_cast<char>(k), static_cast<char>(k >> 8), static_cast<char>(k >> 16), '\x80'};
  // In run-length packets a head byte of 0x80 plus n repeats one pixel n + 1 times, and n alone
  // starts n + 1 raw pixels: 0x82 is three of a, and 0x02 is d, e, f. In the mapped run-length
  // case, 0x81 0x01 gives two of entry 1 and 0x81 0x09 gives two of entry 9.
  const struct {
    const char* name;
    std::string file;
    std::vector<uint32_t> bottomUp;  // rows bottom-up, left to right
  } cases[] = {
      // File rows bottom-up by default: the first three pixels are the bottom row.
      {"24 bits", Tga(2, 24, 0, Plain24()), {a, b, c, d, e, f}},
      {"24 bits top-left", Tga(2, 24, 0x20, Plain24()), {d, e, f, a, b, c}},
      {"24 bits right-to-left", Tga(2, 24, 0x10, Plain24()), {c, b, a, f, e, d}},
      {"24 bits run-length", Tga(10, 24, 0, "\x82" + Bgr(a) + "\x02" + Bgr(d) + Bgr(e) + Bgr(f)), {a, a, a, d, e, f}},
      {"32 bits", Tga(2, 32, 0, quads), {a & 0x80FFFFFF, b & 0x80FFFFFF, c & 0x80FFFFFF, d & 0x80FFFFFF,
                                         e & 0x80FFFFFF, f & 0x80FFFFFF}},
      {"16 bits", Tga(2, 16, 0, words), {a & 0xFFF8F8F8, b & 0xFFF8F8F8, c & 0xFFF8F8F8, d & 0xFFF8F8F8,
                                         e & 0xFFF8F8F8, f & 0xFFF8F8F8}},
      {"8 bits mapped", Tga(1, 8, 0, palette + std::string("\x05\x04\x03\x02\x01\x00", 6), 6), {f, e, d, c, b, a}},
      // Index 9 lies beyond the map: its pixels stay 0.
      {"8 bits mapped run-length", Tga(9, 8, 0, palette + std::string("\x81\x01\x81\x09\x01\x02\x03", 7), 6),
       {b, b, 0, 0, c, d}},
  };
  // The 100-pixel budget is far above the picture's 6 pixels, so every case must decode in both
  // row orders.
  for (const auto& k : cases) {
    for (TgaRows rows : {TgaRows::kBottomUp, TgaRows::kTopDown}) {
      TgaPicture picture;
      ASSERT_EQ(DecodeTga(Span(k.file), 100, rows, picture), TgaStatus::kOk) << k.name;
      EXPECT_EQ(picture.width, 3u);
      EXPECT_EQ(picture.height, 2u);
      std::vector<uint32_t> expected = k.bottomUp;
      // Top-down output is the bottom-up output with its two rows exchanged.
      if (rows == TgaRows::kTopDown) std::swap_ranges(expected.begin(), expected.begin() + 3, expected.begin() + 3);
      EXPECT_EQ(picture.pixels, expected) << k.name << (rows == TgaRows::kTopDown ? " top-down" : "");
    }
  }
}

TEST(TgaDecode, RefusalsComeBeforeAnyRoom) {
  const std::string plain = Tga(2, 24, 0, Plain24());
  // kNotTga marks a header under 18 bytes or an unknown depth or type. kBroken marks a depth that
  // does not fit the type, or an ID, map or packet that runs past the bytes. kTooLarge marks zero
  // pixels, a count over the budget, or more pixels than the bytes can hold.
  const struct {
    const char* name;
    std::string file;
    uint64_t maxPixels;
    TgaStatus status;
  } cases[] = {
      {"header cut", plain.substr(0, 17), 100, TgaStatus::kNotTga},
      {"12 bits", Tga(2, 12, 0, Plain24()), 100, TgaStatus::kNotTga},
      {"type 3 (grey)", Tga(3, 8, 0, Plain24()), 100, TgaStatus::kNotTga},
      {"8 bits true colour", Tga(2, 8, 0, Plain24()), 100, TgaStatus::kBroken},
      {"24 bits mapped", Tga(1, 24, 0, Plain24()), 100, TgaStatus::kBroken},
      {"ID longer than the file", Tga(2, 24, 0, "", 0, 3, 2, 255).substr(0, 40), 100, TgaStatus::kBroken},
      {"map longer than the file", Tga(1, 8, 0, std::string(10, '\0'), 200), 100, TgaStatus::kBroken},
      {"pixels cut", plain.substr(0, plain.size() - 1), 100, TgaStatus::kTooLarge},  // more than the bytes hold
      {"packets cut", Tga(10, 24, 0, "\x81" + Bgr(1) + "\x03" + Bgr(2)), 100, TgaStatus::kBroken},
      {"no pixels", Tga(2, 24, 0, Plain24(), 0, 0, 2), 100, TgaStatus::kTooLarge},
      {"beyond the budget", plain, 5, TgaStatus::kTooLarge},
      {"huge sizes, few bytes", Tga(2, 24, 0, Plain24(), 0, 65535, 65535), uint64_t{1} << 40, TgaStatus::kTooLarge},
      {"huge run-length sizes", Tga(10, 24, 0, "\xFF" + Bgr(1), 0, 65535, 65535), uint64_t{1} << 40,
       TgaStatus::kTooLarge},
  };
  // Whatever the refusal, no pixels may be left in the picture.
  for (const auto& c : cases) {
    TgaPicture picture;
    EXPECT_EQ(DecodeTga(Span(c.file), c.maxPixels, TgaRows::kBottomUp, picture), c.status) << c.name;
    EXPECT_TRUE(picture.pixels.empty()) << c.name;
  }
  // The steps: no room is asked for a picture the bytes cannot hold.
  const std::string huge = Tga(10, 24, 0, "\xFF" + Bgr(1), 0, 65535, 65535);
  TgaHeader h;
  ASSERT_TRUE(ReadTgaHeader(Span(huge), h));
  CountingSink sink;
  // The pixel bytes start right after the 18-byte header here because the ID is empty; an empty
  // palette is enough for true colour.
  EXPECT_EQ(DecodeTgaPixels(h, Span(huge).subspan(kTgaHeaderSize), {}, uint64_t{1} << 40, TgaRows::kBottomUp, sink),
            TgaPixelsStatus::kRefused);
  EXPECT_EQ(sink.rooms, 0);
}

// Cut short, the pixels decoded so far are in place; progress comes at row
// ends (plain) and after packets (run-length).
TEST(TgaDecode, StepsKeepWhatWasReadAndShowProgress) {
  TgaHeader h;
  const std::string plain = Tga(2, 24, 0, Plain24());
  ASSERT_TRUE(ReadTgaHeader(Span(plain), h));
  CountingSink whole;
  EXPECT_EQ(DecodeTgaPixels(h, Span(plain).subspan(kTgaHeaderSize), {}, 100, TgaRows::kBottomUp, whole),
            TgaPixelsStatus::kRead);
  // Progress arrives at each row end, as 2 and 5, the last pixel index of each three-pixel row.
  EXPECT_EQ(whole.progress, (std::vector<uint64_t>{2, 5}));
  // A run of two pixels is followed by a raw packet of four, of which only two are present.
  const std::string cutPackets = Tga(10, 24, 0, "\x81" + Bgr(1) + "\x03" + Bgr(2) + Bgr(3));
  ASSERT_TRUE(ReadTgaHeader(Span(cutPackets), h));
  CountingSink cut;
  EXPECT_EQ(DecodeTgaPixels(h, Span(cutPackets).subspan(kTgaHeaderSize), {}, 100, TgaRows::kBottomUp, cut),
            TgaPixelsStatus::kShort);
  // The three pixels read before the cut stay, with alpha 0xFF added for 24 bits; the two pixels
  // never read keep the sink's zero fill.
  EXPECT_EQ(cut.pixels, (std::vector<uint32_t>{0xFF000001, 0xFF000001, 0xFF000002, 0xFF000003, 0, 0}));
  // Only the complete first packet reports progress; the cut raw packet does not.
  EXPECT_EQ(cut.progress, (std::vector<uint64_t>{1}));

  const std::string rle = Tga(10, 24, 0, "\x81" + Bgr(1) + "\x83" + Bgr(2));
  ASSERT_TRUE(ReadTgaHeader(Span(rle), h));
  CountingSink packets;
  EXPECT_EQ(DecodeTgaPixels(h, Span(rle).subspan(kTgaHeaderSize), {}, 100, TgaRows::kBottomUp, packets),
            TgaPixelsStatus::kRead);
  EXPECT_EQ(packets.progress, (std::vector<uint64_t>{1, 5}));  // the second run stops at the picture's end

  // A palette must start at entry 0 and use 24-bit entries, each read with alpha 0xFF.
  std::vector<uint32_t> palette;
  TgaHeader mapped;
  mapped.firstEntry = 1;
  mapped.entrySize = 24;
  EXPECT_EQ(ReadTgaPalette(mapped, {}, palette), TgaPaletteStatus::kNotFromEntryZero);
  mapped.firstEntry = 0;
  mapped.entrySize = 16;
  EXPECT_EQ(ReadTgaPalette(mapped, {}, palette), TgaPaletteStatus::kNot24Bits);
  mapped.entrySize = 24;
  mapped.mapLength = 2;
  const std::string entries = Bgr(0x123456) + Bgr(0xABCDEF);
  // Two entries need 6 bytes; with only 5 the palette comes back kCut and stays empty.
  EXPECT_EQ(ReadTgaPalette(mapped, Span(entries).first(5), palette), TgaPaletteStatus::kCut);
  EXPECT_TRUE(palette.empty());
  EXPECT_EQ(ReadTgaPalette(mapped, Span(entries), palette), TgaPaletteStatus::kRead);
  EXPECT_EQ(palette, (std::vector<uint32_t>{0xFF123456, 0xFFABCDEF}));
}

}  // namespace
