/*
 * Builds Targa files byte by byte from fixture pictures and loads them through fixtures::Load,
 * comparing the result with each picture's bottom-up pixels. Tga() turns a TgaLayout into the
 * 18-byte header, the optional ID and colour map, and then raw or run-length pixel data. The tests
 * cover every depth and origin, packet decoding and the info text. A recording UI host checks
 * which refusals raise an alert. A 32-bit file written by the library must read back through the
 * library's own reader and, when netpbm is installed, through tgatoppm, and pamtotga files must
 * read too.
 */
#include "pagelift/image/image_tga.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/pagelift/image/format_fixtures.h"

namespace {

using fixtures::Picture;
using imagetest::T;

// The header choices Tga() writes. A depth of 8 makes the file colour-mapped, with a palette taken
// from the picture; every other depth is true colour.
struct TgaLayout {
  int depth = 24;
  bool runLength = false;
  // These bits go into the descriptor byte unchanged, and Tga also uses them to choose the row and
  // column order of the pixel data.
  uint8_t descriptor = 0;  // 0x20 top-left, 0x10 right-to-left
  uint8_t idLength = 0;
  // When set, the header declares map type 1 with three 16-bit entries, and six 0x7F bytes sit
  // before the pixels. The reader must skip this map, because true-colour pixels never index it.
  bool mapOnTrueColour = false;  // a 16-bit colour map before true-colour pixels
};

// One pixel as stored at the given depth: at 8 bits its index in the palette, at 16 bits its 1555
// form in two bytes, at 24 bits three bytes, and at any other depth all four ARGB bytes.
std::string PixelBytes(uint32_t c, int depth, const std::vector<uint32_t>& palette) {
  std::string s;
  switch (depth) {
    case 8: s += static_cast<char>(fixtures::IndexIn(palette, c)); break;
    case 16: fixtures::Put(s, fixtures::To1555(c), 2); break;
    case 24: s = fixtures::Bytes3(c); break;
    default: fixtures::Put(s, c, 4);
  }
  return s;
}

// Greedy packets: runs of two or more equal pixels, raw packets between them;
// packets run on from row to row.
std::string RunLength(const std::vector<uint32_t>& v, int depth, const std::vector<uint32_t>& palette) {
  std::string out;
  size_t i = 0;
  while (i < v.size()) {
    size_t run = 1;
    while (i + run < v.size() && run < 128 && v[i + run] == v[i]) ++run;
    // A run packet's header is 0x80 plus the count minus one, so a run of 4 becomes 0x83 followed
    // by a single pixel. Runs stop at 128 so the count fits in seven bits.
    if (run >= 2) {
      out += static_cast<char>(0x80 | (run - 1));
      out += PixelBytes(v[i], depth, palette);
      i += run;
      continue;
    }
    // A raw packet grows until the next two pixels are equal, leaving those two to start a run.
    // For A B C C, A and B go out raw under header 0x01, and then C C becomes a run with header
    // 0x81.
    size_t n = 1;
    while (i + n < v.size() && n < 128 && !(i + n + 1 < v.size() && v[i + n] == v[i + n + 1])) ++n;
    out += static_cast<char>(n - 1);
    for (size_t k = 0; k < n; ++k) out += PixelBytes(v[i + k], depth, palette);
    i += n;
  }
  return out;
}

// Writes the header, then the ID bytes, the 24-bit palette entries and the optional dummy map, and
// then every pixel in the order the descriptor declares.
std::string Tga(const Picture& p, const TgaLayout& l) {
  const bool mapped = l.depth == 8;
  const std::vector<uint32_t> palette = mapped ? fixtures::PaletteOf(p) : std::vector<uint32_t>{};
  std::string head;
  head += static_cast<char>(l.idLength);
  // Map type is 1 when there is a palette or a dummy map. The image type is 1 for mapped or 2 for
  // true colour, plus 8 for run-length, which gives 9 or 10.
  head += static_cast<char>(mapped || l.mapOnTrueColour ? 1 : 0);
  head += static_cast<char>((mapped ? 1 : 2) + (l.runLength ? 8 : 0));
  fixtures::Put(head, 0, 2);
  // The map starts at entry 0. Its length is the palette size, or 3 for the dummy map. With 16-bit
  // entries, 3 entries take 6 bytes, which matches the six 0x7F bytes appended later.
  fixtures::Put(head, mapped ? palette.size() : l.mapOnTrueColour ? 3 : 0, 2);
  head += static_cast<char>(mapped ? 24 : l.mapOnTrueColour ? 16 : 0);
  fixtures::Put(head, 7, 2);  // a screen origin, which changes nothing
  fixtures::Put(head, 9, 2);
  fixtures::Put(head, static_cast<uint32_t>(p.w), 2);
  fixtures::Put(head, static_cast<uint32_t>(p.h), 2);
  head += static_cast<char>(l.depth);
  head += static_cast<char>(l.descriptor);
  head.append(l.idLength, 'i');
  for (uint32_t c : palette) head += fixtures::Bytes3(c);
  if (l.mapOnTrueColour) head.append(6, '\x7F');
  // Rows go top first when bit 0x20 is set and bottom first otherwise, and columns are reversed
  // under 0x10. So descriptor 0x30 writes the top row first, right to left.
  std::vector<uint32_t> order;
  for (int32_t r = 0; r < p.h; ++r) {
    const int32_t y = l.descriptor & 0x20 ? r : p.h - 1 - r;
    for (int32_t k = 0; k < p.w; ++k) order.push_back(p.At(l.descriptor & 0x10 ? p.w - 1 - k : k, y));
  }
  // The packets cover the whole pixel order as one sequence, so a run can cross from one row into
  // the next.
  if (l.runLength) return head + RunLength(order, l.depth, palette);
  for (uint32_t c : order) head += PixelBytes(c, l.depth, palette);
  return head;
}

// A picture with runs inside rows and across row ends.
Picture Runs(bool alphas) {
  Picture p = fixtures::Colours(alphas);
  // In the 5-wide picture, pixels 0 to 5 fill the top row and the first pixel of the second row.
  // Pixels 9 and 10 join the end of the second row to the start of the third, so two runs cross
  // row ends.
  for (int i : {1, 2, 3, 4, 5, 9, 10}) p.topDown[i] = p.topDown[0];
  return p;
}

// What a 16-bit pixel can keep. Any nonzero alpha becomes opaque and each channel keeps its top
// five bits; for example, 0x80123456 becomes 0xFF103050.
std::vector<uint32_t> As1555(std::vector<uint32_t> v) {
  for (uint32_t& c : v) c = (c >> 24 ? 0xFF000000u : 0u) | (c & 0x00F8F8F8);
  return v;
}

// Each case writes one layout of a 5 x 3 picture. The loaded image must report the layout's depth
// as its bit count and hold the picture bottom-up, whatever order the file stored its rows and
// columns in.
TEST(ImageTGA, ReadsEveryKindAndOrigin) {
  struct Case {
    const char* name;
    Picture picture;
    TgaLayout layout;
    bool as1555;
  };
  const Picture colours = fixtures::Colours(), alphas = fixtures::Colours(true), c1555 = fixtures::Colours1555();
  const Case cases[] = {
      {"24 bits", colours, {24}, false},
      {"24 bits top-left", colours, {24, false, 0x20}, false},
      {"24 bits right-to-left", colours, {24, false, 0x10}, false},
      {"24 bits top-right", colours, {24, false, 0x30}, false},
      {"24 bits with an ID and a colour map", colours, {24, false, 0, 5, true}, false},
      {"32 bits", alphas, {32}, false},
      {"32 bits top-left", alphas, {32, false, 0x28}, false},
      {"16 bits", c1555, {16}, true},
      {"16 bits top-left", c1555, {16, false, 0x20}, true},
      {"8 bits mapped", colours, {8}, false},
      {"8 bits mapped top-left", colours, {8, false, 0x20}, false},
      {"24 bits RLE", Runs(false), {24, true}, false},
      {"24 bits RLE top-left", Runs(false), {24, true, 0x20}, false},
      {"32 bits RLE", Runs(true), {32, true}, false},
      {"16 bits RLE", Runs(false), {16, true}, true},
      {"8 bits RLE", Runs(false), {8, true}, false},
      {"8 bits RLE top-left with an ID", Runs(false), {8, true, 0x20, 3}, false},
  };
  for (const Case& c : cases) {
    Image img;
    // Descriptor 0x28 adds 8 in the low bits, which Tga uses for no ordering, so that case must
    // read exactly like 0x20.
    EXPECT_EQ(fixtures::Load(img, "pic.tga", Tga(c.picture, c.layout)), 1) << c.name;
    EXPECT_EQ(img.GetWidth(), 5) << c.name;
    EXPECT_EQ(img.GetHeight(), 3) << c.name;
    EXPECT_EQ(img.GetBitCount(), c.layout.depth) << c.name;
    const std::vector<uint32_t> expected = c.picture.BottomUp();
    // 16-bit cases compare with the 1555 reduction because the file cannot hold the full colours.
    EXPECT_EQ(img.GetPixels(), c.as1555 ? As1555(expected) : expected) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 1) << c.name;
  }
}

TEST(ImageTGA, PacketsAndInfo) {
  // 0x83 and one triple: four pixels; 0x80 and one triple: one pixel.
  std::string file = Tga(Picture{5, 1, std::vector<uint32_t>(5, 0xFF010203)}, {24, true});
  // The first 18 bytes are the header of a 5 x 1 run-length 24-bit file. New packets follow them,
  // and their pixel counts add up to exactly five.
  file = file.substr(0, 18) + "\x83" + fixtures::Bytes3(0xFF112233) + std::string("\x80", 1) +
         fixtures::Bytes3(0xFF445566);
  Image img;
  EXPECT_EQ(fixtures::Load(img, "runs.tga", file), 1);
  EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233, 0xFF445566}));
  // The size in the text is the file's length, 18 + 4 + 4 = 26 bytes. The closing 10 matches the
  // header's image type byte, 2 plus 8 for run-length.
  EXPECT_EQ(img.GetInfoText(), T("　　5 Ｘ 1 　 " + std::to_string(file.size()) + " Byte　　24　　10"));
  // A run past the end of the picture stops there; so does a raw packet.
  for (const char* packet : {"\xFF", "\x7F"}) {
    // 0xFF announces a run of 128 followed by one triple. 0x7F announces 128 raw pixels and is
    // followed by 128 triples. Either way the 5-pixel picture must take only five.
    std::string big = file.substr(0, 18) + packet;
    for (int i = 0; i < (packet[0] == '\x7F' ? 128 : 1); ++i) big += fixtures::Bytes3(0xFF778899);
    Image runs;
    EXPECT_EQ(fixtures::Load(runs, "big.tga", big), 1);
    EXPECT_EQ(runs.GetBufferCount(), 5);
    EXPECT_EQ(runs.GetPixels(), std::vector<uint32_t>(5, 0xFF778899));
  }
}

// Each case damages a valid file and expects the load to fail. The case says how the info text
// must end and which alert, if any, the UI host shows along with a beep.
TEST(ImageTGA, RefusalsAndHostileFiles) {
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  const std::string plain = Tga(fixtures::Colours(), {24});
  const std::string rle = Tga(Runs(false), {24, true});
  const std::string mapped = Tga(fixtures::Colours(), {8});
  // Overwrites n bytes at offset `at` with v as fixtures::Put encodes it. The header's width sits
  // at offset 12, height at 14, depth at 16, map length at 5, map first entry at 3, map entry size
  // at 7, ID length at 0 and map type at 1.
  auto with = [](std::string s, size_t at, uint64_t v, int n) {
    std::string q;
    fixtures::Put(q, v, n);
    return s.replace(at, static_cast<size_t>(n), q);
  };
  struct Case {
    const char* name;
    std::string file;
    const char* info;  // the end of the info text
    const char* alert;  // null: none
  };
  const Case cases[] = {
      {"8-bit grey", with(plain, 2, 3, 1), "　　3", nullptr},
      {"8 bits true colour", with(with(plain, 16, 8, 1), 2, 2, 1), "　　2", "１６，２４，３２ビット以外はサポートしていません　"},
      {"24 bits mapped", with(plain, 2, 1, 1), "　　1", "ＲＬＥ圧縮ＲＧＢ，ＲＧＢ以外はサポートしていません　"},
      {"pixels cut", plain.substr(0, plain.size() - 4), "　未サポート", nullptr},
      {"packets cut", rle.substr(0, rle.size() - 2), "　未サポート", nullptr},
      {"header cut", plain.substr(0, 10), "未サポート", nullptr},
      {"ID longer than the file", with(plain, 0, 255, 1).substr(0, 100), "　未サポート", nullptr},
      {"huge sizes, few bytes", with(with(plain, 12, 60000, 2), 14, 60000, 2), "　未サポート", nullptr},
      {"huge run-length sizes", with(with(rle, 12, 65535, 2), 14, 65535, 2), "　未サポート", nullptr},
      {"map longer than the file", with(mapped, 5, 60000, 2), "　未サポート", nullptr},
      {"map not from entry 0", with(mapped, 3, 1, 2), "　未サポート", "Palette Position != 0"},
      {"map of 16-bit entries", with(mapped, 7, 16, 1), "　未サポート", "Palette Bits != 24"},
      {"no pixels", with(plain, 12, 0, 2), "　未サポート", nullptr},
  };
  // The calls are cleared for each case so that a beep counts only against the case that caused
  // it.
  for (const Case& c : cases) {
    host.calls.clear();
    Image img;
    EXPECT_EQ(fixtures::Load(img, "bad.tga", c.file), 0) << c.name;
    EXPECT_TRUE(fixtures::EndsWith(img.GetInfoText(), T(c.info))) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 0) << c.name;
    if (c.alert) {
      EXPECT_EQ(host.Only("beep").size(), 1u) << c.name;
      EXPECT_TRUE(fixtures::Shown(host, c.alert)) << c.name;
    } else {
      EXPECT_TRUE(host.Only("beep").empty()) << c.name;
    }
    // Refused before the picture is made; packets are counted only as they come.
    EXPECT_EQ(img.GetBufferCount(), std::string(c.name) == "packets cut" ? 15 : 0) << c.name;
  }
  // Packets cut short: the pixels read so far stay.
  Image cut;
  const Picture runs = Runs(false);
  // Cutting three bytes removes just the last run packet's pixel value and leaves its header byte.
  // Loading fails, but the picture is already allocated.
  EXPECT_EQ(fixtures::Load(cut, "cut.tga", rle.substr(0, rle.size() - 3)), 0);
  std::vector<uint32_t> expected = runs.BottomUp();
  // The last packet, a run of six (the middle row's end and the top row), lost its value.
  for (size_t i = 9; i < 15; ++i) expected[i] = 0;
  EXPECT_EQ(cut.GetPixels(), expected);
  // A map index beyond the map leaves its pixel unset; the rest loads.
  std::string beyond = mapped;
  // The last index in file order belongs to the top row's rightmost pixel, because rows are stored
  // bottom first. 0x40 lies beyond a map built from the 15 pixels.
  beyond[beyond.size() - 1] = '\x40';
  Image img;
  EXPECT_EQ(fixtures::Load(img, "beyond.tga", beyond), 1);
  // Coordinates are bottom-up, so row 2 is the top row; its fourth pixel is column 3 of the
  // picture's row 0.
  EXPECT_EQ(img.GetPixel(4, 2), 0u);
  EXPECT_EQ(img.GetPixel(3, 2), fixtures::Colours().At(3, 0));
  // A colour-map type other than 1 is reported and read all the same.
  host.calls.clear();
  // Only the map type byte becomes 0; the image type still says mapped. The reader reports this
  // through the UI host and decodes the pixels anyway.
  EXPECT_EQ(fixtures::Load(img, "maptype.tga", with(mapped, 1, 0, 1)), 1);
  EXPECT_EQ(img.GetPixels(), fixtures::Colours().BottomUp());
  EXPECT_TRUE(fixtures::Shown(host, "ColormapType != 1"));
}

// The writer stores 32 bits. Its file must read back unchanged through the library and, where
// netpbm is installed, as the same colours through tgatoppm.
TEST(ImageTGA, WritesThirtyTwoBitsThatReadBackAndThatNetpbmReads) {
  testsupport::Scratch dir;
  const Picture alphas = fixtures::Colours(true);
  Image img;
  imagetest::Fill(img, alphas.w, alphas.h, alphas.BottomUp(), 32);
  const std::string file = fixtures::Store(img, "out.tga");
  // 18 header bytes plus 4 bytes for each of 15 pixels: no ID, no map and no packets.
  ASSERT_EQ(file.size(), 18u + 4 * 15);
  // Type 2 true colour, width 5, height 3, depth 0x20 (32 bits) and descriptor 0, so rows are
  // stored bottom first.
  EXPECT_EQ(file.substr(0, 18), std::string("\0\0\2\0\0\0\0\0\0\0\0\0\5\0\3\0\x20\0", 18));
  Image back;
  EXPECT_EQ(fixtures::Load(back, "out.tga", file), 1);
  EXPECT_EQ(back.GetPixels(), alphas.BottomUp());
  EXPECT_EQ(back.GetBitCount(), 32);
  // Sizes beyond the header's 16 bits are not written.
  Image wide;
  // 70000 does not fit the header's two-byte width, so Store gives back an empty string.
  imagetest::Fill(wide, 70000, 1, {});
  EXPECT_EQ(fixtures::Store(wide, "wide.tga"), "");
  if (!fixtures::HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  dir.Write("out.tga", file);
  // The picture seen by netpbm is compared as opaque, because PPM carries no alpha.
  const Picture seen = fixtures::ThroughNetpbm(dir, "tgatoppm", "out.tga");
  EXPECT_EQ(seen.w, 5);
  EXPECT_EQ(seen.h, 3);
  EXPECT_EQ(seen.topDown, fixtures::Opaque(alphas.topDown));
}

TEST(ImageTGA, NetpbmFilesRead) {
  if (!fixtures::HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  testsupport::Scratch dir;
  const Picture runs = Runs(false);
  // pamtotga writes true colour or a colour map, each with and without run-length packets, and
  // every one of these files must load as the Runs picture.
  for (const char* options : {"-rgb -norle", "-rgb", "-cmap -norle", "-cmap"}) {
    Image img;
    const std::string file = fixtures::ThroughNetpbmWriter(dir, runs, std::string("pamtotga ") + options, "n.tga");
    EXPECT_EQ(fixtures::Load(img, "n.tga", file), 1) << options;
    EXPECT_EQ(img.GetPixels(), runs.BottomUp()) << options;
  }
}

}  // namespace
