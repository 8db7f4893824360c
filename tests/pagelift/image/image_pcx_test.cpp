/*
 * Builds PCX files in memory and checks how the reader loads or refuses them. Pcx writes a
 * 128-byte header, encodes each scan line with EncodeLine, and for one plane appends a marker byte
 * and a 256-entry palette. The first test compares the loaded size, bit count, bottom-up pixels
 * and info text. Another test hand-writes a run that crosses a scan line end. Another corrupts the
 * header, the palette tail or the data and expects result 0. The last test, skipped without
 * netpbm, reads files written by ppmtopcx.
 */
#include "pagelift/image/image_pcx.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/pagelift/image/format_fixtures.h"

namespace {

using fixtures::Picture;
using imagetest::T;

// One scan line run-length encoded: runs of equal bytes up to 63, and bytes
// of 192 or more always as a run.
std::string EncodeLine(const std::string& line) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    size_t n = 1;
    while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
    // A count byte has its top two bits set and n in the low six bits, which is why n stops at 63.
    // A lone byte of 192 or more would read as a count, so it gets a count of 1. For example,
    // 5,5,5 encodes as C3 05, a lone 0xC8 as C1 C8, and a lone 7 as just 07.
    if (n > 1 || static_cast<uint8_t>(line[i]) >= 192) out += static_cast<char>(0xC0 | n);
    out += line[i];
    i += n;
  }
  return out;
}

// A PCX file of the picture: three planes (24 bits) or one plane with the
// 256-colour palette; bytes per line padded to an even count.
std::string Pcx(const Picture& p, int planes, uint8_t bits = 8) {
  // Rounds the width up to an even number, so width 5 gives 6 bytes per plane and width 2 gives 2.
  const uint32_t bpl = (static_cast<uint32_t>(p.w) + 1) / 2 * 2;
  const std::vector<uint32_t> palette = fixtures::PaletteOf(p);
  std::string head(128, '\0');
  // Sets the manufacturer byte, version 5, encoding 1 (run-length) and the bits per pixel of each
  // plane.
  head[0] = 10;
  head[1] = 5;
  head[2] = 1;
  head[3] = static_cast<char>(bits);
  auto put16 = [&head](size_t at, uint32_t v) {
    head[at] = static_cast<char>(v);
    head[at + 1] = static_cast<char>(v >> 8);
  };
  put16(4, 3);  // xmin, ymin: the sizes count from them
  put16(6, 2);
  // xmax is inclusive, so the reader must take the width as xmax - xmin + 1. With width 5 this is
  // 3 + 5 - 1 = 7, and 7 - 3 + 1 = 5.
  put16(8, 3 + p.w - 1);
  put16(10, 2 + p.h - 1);
  head[65] = static_cast<char>(planes);
  put16(66, bpl);
  std::string data;
  for (int32_t y = 0; y < p.h; ++y) {
    std::string line;
    for (int plane = 0; plane < planes; ++plane) {
      std::string part(bpl, '\0');
      for (int32_t x = 0; x < p.w; ++x) {
        const uint32_t c = p.At(x, y);
        // Plane 0 takes c >> 16 (red), plane 1 c >> 8 (green) and plane 2 c (blue), and the char
        // cast keeps the low byte. The padding byte past the width stays 0.
        part[x] = static_cast<char>(planes == 1 ? fixtures::IndexIn(palette, c) : c >> (16 - 8 * plane));
      }
      line += part;
    }
    // Each scan line, with all its planes, is encoded on its own, so runs written here never cross
    // a line end.
    data += EncodeLine(line);
  }
  if (planes == 1) {
    // The marker and 768 RGB bytes make the 769-byte tail that other tests find with size() - 769.
    // Entries past the picture's palette are zero.
    data += '\x0C';
    for (size_t i = 0; i < 256; ++i) {
      const uint32_t c = i < palette.size() ? palette[i] : 0;
      data += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
    }
  }
  return head + data;
}

// A picture with long runs, and bytes of 192 and more.
Picture Runs() {
  Picture p = fixtures::Colours();
  // Pixels 0 to 4 are the whole first row of the 5 x 3 picture, and 6 and 7 are in the second.
  // Their bytes are 0xC8, so each is 192 or more and falls into runs.
  for (int i : {0, 1, 2, 3, 4, 6, 7}) p.topDown[i] = 0xFFC8C8C8;
  return p;
}

TEST(ImagePCX, ReadsColourAndPaletteFiles) {
  struct Case {
    const char* name;
    Picture picture;
    int planes;
  };
  const Case cases[] = {
      {"24 bits", fixtures::Colours(), 3},
      {"24 bits with runs", Runs(), 3},
      {"8 bits", fixtures::Colours(), 1},
      {"8 bits with runs", Runs(), 1},
  };
  for (const Case& c : cases) {
    Image img;
    const std::string file = Pcx(c.picture, c.planes);
    EXPECT_EQ(fixtures::Load(img, "pic.pcx", file), 1) << c.name;
    EXPECT_EQ(img.GetWidth(), 5) << c.name;
    EXPECT_EQ(img.GetHeight(), 3) << c.name;
    EXPECT_EQ(img.GetBitCount(), 8 * c.planes) << c.name;
    EXPECT_EQ(img.GetPixels(), c.picture.BottomUp()) << c.name;  // the first file row on top
    EXPECT_EQ(img.GetLoadResult(), 1) << c.name;
    // The byte count in the text is the size of the generated file, so it changes with how well
    // EncodeLine compresses each case. The trailing numbers match the header's version, encoding,
    // bits per plane and plane count.
    EXPECT_EQ(img.GetInfoText(), T("　　5 Ｘ 3 　 " + std::to_string(file.size()) + " Byte　　" +
                                   std::to_string(8 * c.planes) + "    5    1    8    " + std::to_string(c.planes)))
        << c.name;
  }
}

TEST(ImagePCX, RunsStopAtTheScanLineEnd) {
  // 2 x 2, one plane: a run of three 5s in the first line of two bytes; the
  // second line is 7, 8 all the same.
  std::string file = Pcx(Picture{2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}}, 1);
  // Offset 1 + 3 * index skips the palette marker to reach the RGB triple of that index.
  std::string palette = file.substr(file.size() - 769);
  palette.replace(1 + 3 * 5, 3, "\x11\x22\x33");
  palette.replace(1 + 3 * 7, 3, "\x44\x55\x66");
  palette.replace(1 + 3 * 8, 3, "\x77\x88\x99");
  // Each line of this 2 x 2 file has 2 bytes. C3 05 says three 5s, but the reader must stop after
  // line one's two bytes and drop the third 5, so line two reads 07 08. If the run carried over,
  // line two would start with 5.
  file = file.substr(0, 128) + "\xC3\x05\x07\x08" + palette;
  Image img;
  EXPECT_EQ(fixtures::Load(img, "runs.pcx", file), 1);
  // The pixels are bottom-up, so line two's colours for 7 and 8 come first, then line one's two
  // 5s.
  EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0xFF445566, 0xFF778899, 0xFF112233, 0xFF112233}));
}

TEST(ImagePCX, RefusalsAndHostileFiles) {
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  const std::string colour = Pcx(fixtures::Colours(), 3);
  const std::string indexed = Pcx(fixtures::Colours(), 1);
  // Returns a copy of s with n bytes at offset at replaced by v as written by fixtures::Put.
  auto with = [](std::string s, size_t at, uint64_t v, int n) {
    std::string q;
    fixtures::Put(q, v, n);
    return s.replace(at, static_cast<size_t>(n), q);
  };
  struct Case {
    const char* name;
    std::string file;
    const char* info;  // the end of the info text
  };
  const Case cases[] = {
      {"4 bits, one plane", with(indexed, 3, 4, 1), "  未サポート"},
      {"1 bit, four planes", with(with(colour, 3, 1, 1), 65, 4, 1), "  未サポート"},
      {"8 bits, two planes", with(colour, 65, 2, 1), "  未サポート"},
      {"palette marker missing", with(indexed, indexed.size() - 769, 0, 1), "　未サポート"},
      {"no palette", indexed.substr(0, 140), "　未サポート"},
      {"lines cut", colour.substr(0, colour.size() - 5), "　未サポート"},
      {"header cut", colour.substr(0, 100), "未サポート"},
      {"huge sizes", with(with(colour, 8, 65000, 2), 10, 65000, 2), "　未サポート"},
      {"xmax before xmin", with(colour, 8, 1, 2), "　未サポート"},
      {"bytes per line below the width", with(colour, 66, 3, 2), "　未サポート"},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "bad.pcx", c.file), 0) << c.name;
    EXPECT_TRUE(fixtures::EndsWith(img.GetInfoText(), T(c.info))) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 0) << c.name;
    // Only "lines cut" leaves a buffer, of 15 = 5 x 3 pixels, since the picture is made before the
    // line data runs short. Every other case is refused from the header or the tail first.
    EXPECT_EQ(img.GetBufferCount(), std::string(c.name) == "lines cut" ? 15 : 0) << c.name;
  }
  // Not a PCX file: nothing shown.
  Image img;
  // A non-PCX buffer under a .pcx name is refused with an empty info text rather than an error
  // text.
  EXPECT_EQ(fixtures::Load(img, "other.pcx", "P6 1 1 255 abc"), 0);
  EXPECT_EQ(img.GetInfoText(), Text());
  // No writer.
  imagetest::Fill(img, 1, 1, {0xFF000000});
  // Storing yields no bytes, and the recording host must have shown the message.
  EXPECT_EQ(fixtures::Store(img, "out.pcx"), "");
  EXPECT_TRUE(fixtures::Shown(host, "ＰＣＸ形式の出力はサポートしていません　ファイルサイズは０になります"));
}

TEST(ImagePCX, NetpbmFilesRead) {
  if (!fixtures::HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  testsupport::Scratch dir;
  const Picture runs = Runs();
  for (const char* options : {"-24bit", "-8bit"}) {
    Image img;
    const std::string file = fixtures::ThroughNetpbmWriter(dir, runs, std::string("ppmtopcx ") + options, "n.pcx");
    EXPECT_EQ(fixtures::Load(img, "n.pcx", file), 1) << options;
    EXPECT_EQ(img.GetPixels(), runs.BottomUp()) << options;
  }
}

}  // namespace
