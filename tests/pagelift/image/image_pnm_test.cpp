/*
 * Checks the PNM reader against inline files in all six forms, P1 to P6. It covers the info text
 * and the header-only LoadFile path, hostile or cut files, and files produced by netpbm tools.
 * Expected pictures are given top-down and compared against the image's bottom-up pixel order.
 * Samples are scaled to 8 bits, and the reported bit count follows the maximum value. Hostile
 * cases distinguish refusals that keep an info text from inputs not taken as PNM at all, which
 * leave none. The store test expects no writer.
 */
#include "pagelift/image/image_pnm.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/pagelift/image/format_fixtures.h"

namespace {

using fixtures::Picture;
using imagetest::T;

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

constexpr uint32_t B = 0xFF000000, W = 0xFFFFFFFF;
// Copies g into all three channels, so Grey(85) is 0xFF555555.
uint32_t Grey(uint32_t g) { return 0xFF000000u | g * 0x010101u; }
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

TEST(ImagePNM, ReadsEveryForm) {
  struct Case {
    const char* name;
    std::string file;
    Picture expected;
    // This is the expected bit count. It is 8 for a maximum of 255 and 4 for 15, but the maximum
    // plus one for 10, 100, 1000 and 65535, as the cases show.
    int32_t bits;
  };
  // Samples scale as value * 255 / maximum, rounded down. For example, 2.5 of 10 gives 63,
  // big-endian 0x8000 of 65535 gives 127, and 0x01F4 = 500 of 1000 gives 127. Values above the
  // maximum, even 5000000000000, are held to 255.
  const Case cases[] = {
      {"P1", "P1\n2 2\n1 0\n0 1\n", {2, 2, {B, W, W, B}}, 1},
      {"P1 without blanks", "P1\n3 2\n101\n010", {3, 2, {B, W, B, W, B, W}}, 1},
      {"P2", "P2\n2 2\n255\n0 85\n170 255\n", {2, 2, {Grey(0), Grey(85), Grey(170), Grey(255)}}, 8},
      {"P2 of 15", "P2 2 1 15 15 5", {2, 1, {Grey(255), Grey(85)}}, 4},
      {"P2 with fractions", "P2 2 1 10 2.5 10", {2, 1, {Grey(63), Grey(255)}}, 11},
      {"P3", "P3\n2 1\n255\n255 0 0 0 128 255\n", {2, 1, {Rgb(255, 0, 0), Rgb(0, 128, 255)}}, 24},
      {"P3 of 65535", "P3 1 1 65535 65535 257 0", {1, 1, {Rgb(255, 1, 0)}}, 65536},
      {"P4 rows on whole bytes", "P4\n5 2\n" + Bytes({0xA8, 0x57}), {5, 2, {B, W, B, W, B, W, B, W, B, W}}, 1},
      {"P5", "P5\n2 2\n255\n" + Bytes({0, 85, 170, 255}), {2, 2, {Grey(0), Grey(85), Grey(170), Grey(255)}}, 8},
      {"P5 of 16 bits", "P5\n2 1\n65535\n" + Bytes({0xFF, 0xFF, 0x80, 0x00}), {2, 1, {Grey(255), Grey(127)}}, 65536},
      {"P5 of 1000", "P5 2 1 1000\n" + Bytes({0x03, 0xE8, 0x01, 0xF4}), {2, 1, {Grey(255), Grey(127)}}, 1001},
      {"P6", "P6\n2 1\n255\n" + Bytes({255, 0, 0, 1, 2, 3}), {2, 1, {Rgb(255, 0, 0), Rgb(1, 2, 3)}}, 24},
      {"P6 of 16 bits", "P6 1 1 65535\n" + Bytes({0xFF, 0xFF, 0x00, 0xFF, 0x80, 0x00}), {1, 1, {Rgb(255, 0, 127)}}, 65536},
      {"comments everywhere", "P6#a\n#b\n2 #c\n1 # d\n255\n" + Bytes({9, 8, 7, 6, 5, 4}), {2, 1, {Rgb(9, 8, 7), Rgb(6, 5, 4)}}, 24},
      {"sizes on two lines", "P3\n2\n1\n255\n1 2 3 4 5 6\n", {2, 1, {Rgb(1, 2, 3), Rgb(4, 5, 6)}}, 24},
      {"values above the maximum held to it", "P2 2 1 100 100 5000000000000", {2, 1, {Grey(255), Grey(255)}}, 101},
      {"carriage returns", "P2\r\n2 1\r\n255\r\n1 2\r\n", {2, 1, {Grey(1), Grey(2)}}, 8},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "pic.pgm", c.file), 1) << c.name;
    EXPECT_EQ(img.GetWidth(), c.expected.w) << c.name;
    EXPECT_EQ(img.GetHeight(), c.expected.h) << c.name;
    EXPECT_EQ(img.GetBitCount(), c.bits) << c.name;
    // P4 rows start on whole bytes. With width 5, 0xA8 = 10101000 gives B W B W B, and the three
    // low bits are padding. A 1 bit is black, as in P1.
    EXPECT_EQ(img.GetPixels(), c.expected.BottomUp()) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 1) << c.name;
  }
}

TEST(ImagePNM, InfoTextAndHeaderOnly) {
  testsupport::Scratch dir;
  const std::string file = "P5\n# made by hand\n2 2\n255\n" + Bytes({0, 85, 170, 255});
  dir.Write("grey.pgm", file);
  dir.Write("grey.pbm", file);
  dir.Write("bits.pnm", "P4\n# one\n8 1\n" + Bytes({0x0F}));
  Image img;
  EXPECT_EQ(img.LoadFile(T(dir.Join("grey.pgm"))), 1);
  // LoadFile reads only the header, so no pixel buffer is made.
  EXPECT_EQ(img.GetBufferCount(), 0);
  // The header comment appears in the text without its '#' and leading space.
  EXPECT_EQ(img.GetInfoText(), T("　　2 Ｘ 2 　 " + std::to_string(file.size()) + " Byte　　8    P5    made by hand"));
  // A bitmap's header reads too ("pnm" is one of the class's own extensions).
  ImagePNM pnm;
  EXPECT_EQ(pnm.LoadFile(T(dir.Join("bits.pnm"))), 1);
  EXPECT_EQ(pnm.GetWidth(), 8);
  EXPECT_EQ(pnm.GetBitCount(), 1);
  // "pbm" is not one of LoadFile's extensions; Serialize takes it.
  EXPECT_EQ(pnm.LoadFile(T(dir.Join("grey.pbm"))), 0);
  EXPECT_EQ(pnm.GetInfoText(), T("このファイルはサポートしていません"));
  // Serialize reads by content, so the P5 bytes in a .pbm file load fully here.
  EXPECT_EQ(pnm.SerializeFile(false, T(dir.Join("grey.pbm"))), 1);
  EXPECT_EQ(pnm.GetPixel(0, 1), Grey(0));  // the top row: black and dark grey
  EXPECT_EQ(pnm.GetPixel(1, 1), Grey(85));
}

TEST(ImagePNM, HostileFilesCannotBeRead) {
  struct Case {
    const char* name;
    std::string file;
    const char* info;  // the end of the info text; null: not a PNM file (no text)
    bool kept = false;  // the pixels read before the data ended stay
  };
  // The P5 and P6 cases are short of the 4 and 12 bytes they need, and they are refused before any
  // buffer is made. The P4 9 x 2 case needs 2 bytes per row, 4 in all, but has 3. It and the cut
  // P1 and P2 cases keep their buffer.
  const Case cases[] = {
      {"maximum 0", "P5 1 1 0\n" + Bytes({1}), "　未サポート"},
      {"maximum beyond 65535", "P5 1 1 65536\n" + Bytes({1, 1}), "　未サポート"},
      {"huge sizes", "P6 100000 100000 255\n" + Bytes({1, 2, 3}), "　未サポート"},
      {"beyond the budget", "P4 2000000000 2000000000\n" + Bytes({1}), "　未サポート"},
      {"P6 cut", "P6 2 2 255\n" + Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), "　未サポート"},
      {"P5 of 16 bits cut", "P5 2 1 65535\n" + Bytes({1, 2, 3}), "　未サポート"},
      {"P4 cut", "P4 9 2\n" + Bytes({1, 2, 3}), "　未サポート", true},
      {"P3 cut", "P3 2 1 255 1 2 3 4", "　未サポート"},
      {"P1 cut", "P1 2 2 1 0 1", "　未サポート", true},
      {"P2 cut", "P2 4 1 255 1 2        ", "　未サポート", true},
      {"zero width", "P2 0 3 255\n", "　未サポート"},
      {"size beyond 32 bits", "P2 99999999999 1 255 1", nullptr},
      {"size missing", "P2 7\n", nullptr},
      {"letters in the size", "P2 2x 2 255 1 2 3 4", nullptr},
      {"another magic", "P7\n1 1\n255\n\x01", nullptr},
      {"no magic", "GIF89a", nullptr},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "bad.ppm", c.file), 0) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 0) << c.name;
    EXPECT_EQ(fixtures::EndsWith(img.GetInfoText(), T(c.info ? c.info : "")), true) << c.name;
    // A null info means the input is not taken as PNM, as with a bad size or a wrong magic, so the
    // text must stay empty.
    EXPECT_EQ(img.GetInfoText().empty(), c.info == nullptr) << c.name;
    // Refused before the picture is made unless the bytes could have held it.
    EXPECT_EQ(img.GetBufferCount(), c.kept ? img.GetPixelCount() : 0) << c.name;
  }
  Image img;
  imagetest::Fill(img, 1, 1, {0xFF000000});
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  // No PNM writer: storing yields no bytes.
  EXPECT_EQ(fixtures::Store(img, "out.ppm"), "");
}

TEST(ImagePNM, ReadAsNetpbmReadsThem) {
  if (!fixtures::HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  testsupport::Scratch dir;
  const Picture colours = fixtures::Colours();
  std::string ppm = "P6\n5 3\n255\n";
  for (uint32_t c : colours.topDown) ppm += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
  dir.Write("src.ppm", ppm);
  for (const char* command : {"pnmtoplainpnm src.ppm", "pamdepth 65535 src.ppm", "pamdepth 65535 src.ppm | pnmtoplainpnm",
                              "ppmtopgm src.ppm", "ppmtopgm src.ppm | pnmtoplainpnm", "ppmtopgm src.ppm | pgmtopbm",
                              "ppmtopgm src.ppm | pgmtopbm | pnmtoplainpnm"}) {
    // Each command writes n.pnm in the scratch folder, and its error output is dropped.
    plat::SpawnAndWait({"sh", "-c", "cd '" + dir.path() + "' && " + command + " > n.pnm 2>/dev/null"}, 20000);
    Image img;
    EXPECT_EQ(fixtures::Load(img, "n.ppm", dir.Read("n.pnm")), 1) << command;
    // netpbm's own reading of the same file, as 8-bit colour.
    const Picture seen = fixtures::ThroughNetpbm(dir, "cat", "n.pnm");
    EXPECT_EQ(seen.w, 5) << command;
    EXPECT_EQ(img.GetPixels(), seen.BottomUp()) << command;
  }
}

}  // namespace
