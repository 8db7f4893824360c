#include "pagelift/image/image_bmp.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/pagelift/image/format_fixtures.h"
#include "tests/support/recording_ui_host.h"

namespace {

using fixtures::Picture;
using imagetest::T;

struct BmpLayout {
  int bits = 24;
  bool topDown = false;
  uint32_t clrUsed = 0;      // written into the header
  uint32_t paletteSize = 0;  // entries really in the file (0: what clrUsed or the depth says)
  uint32_t infoSize = 40;
  uint32_t gap = 0;  // bytes between the colour table and the pixels
  uint32_t alphaMask = 0;  // written where the info header has room for one (56 bytes and more)
};

// A bitmap file of the picture, written the plain way.
std::string Bmp(const Picture& p, const BmpLayout& l) {
  // Indices into the picture's colours; the table written may be shorter.
  const std::vector<uint32_t> colours = fixtures::PaletteOf(p);
  std::vector<uint32_t> palette;
  if (l.bits <= 8) {
    palette = colours;
    const uint32_t n = l.paletteSize ? l.paletteSize : l.clrUsed ? l.clrUsed : 1u << l.bits;
    palette.resize(n, 0xFF000000);
  }
  const uint32_t stride = (static_cast<uint32_t>(p.w) * l.bits + 31) / 32 * 4;
  std::string pixels;
  for (int32_t r = 0; r < p.h; ++r) {
    const int32_t y = l.topDown ? r : p.h - 1 - r;
    std::string row(stride, '\0');
    for (int32_t x = 0; x < p.w; ++x) {
      const uint32_t c = p.At(x, y);
      const uint32_t index = fixtures::IndexIn(colours, c);
      switch (l.bits) {
        case 1: row[x / 8] = static_cast<char>(row[x / 8] | index << (7 - x % 8)); break;
        case 4: row[x / 2] = static_cast<char>(row[x / 2] | index << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<char>(index); break;
        case 16: {
          const uint16_t v = fixtures::To1555(c);
          row[2 * x] = static_cast<char>(v);
          row[2 * x + 1] = static_cast<char>(v >> 8);
          break;
        }
        case 24: row.replace(3 * x, 3, fixtures::Bytes3(c)); break;
        default: {
          std::string q;
          fixtures::Put(q, c, 4);
          row.replace(4 * x, 4, q);
        }
      }
    }
    pixels += row;
  }
  std::string info;
  fixtures::Put(info, l.infoSize, 4);
  fixtures::Put(info, static_cast<uint32_t>(p.w), 4);
  fixtures::Put(info, static_cast<uint32_t>(l.topDown ? -p.h : p.h), 4);
  fixtures::Put(info, 1, 2);
  fixtures::Put(info, static_cast<uint32_t>(l.bits), 2);
  fixtures::Put(info, 0, 4);
  fixtures::Put(info, pixels.size(), 4);
  fixtures::Put(info, 2835, 4);
  fixtures::Put(info, 2835, 4);
  fixtures::Put(info, l.clrUsed, 4);
  fixtures::Put(info, 0, 4);
  info.resize(l.infoSize, '\0');
  std::string mask;
  fixtures::Put(mask, l.alphaMask, 4);
  if (l.infoSize >= 56) info.replace(52, 4, mask);
  std::string table;
  for (uint32_t c : palette) fixtures::Put(table, c & 0x00FFFFFF, 4);
  table.append(l.gap, '\x55');
  const uint32_t offset = 14 + l.infoSize + static_cast<uint32_t>(table.size());
  std::string file = "BM";
  fixtures::Put(file, offset + pixels.size(), 4);
  fixtures::Put(file, 0, 4);
  fixtures::Put(file, offset, 4);
  return file + info + table + pixels;
}

// What a 1-5-5-5 pixel keeps of a colour.
std::vector<uint32_t> As1555(std::vector<uint32_t> v) {
  for (uint32_t& c : v) c = (c >> 24 ? 0xFF000000u : 0u) | (c & 0x00F8F8F8);
  return v;
}

TEST(ImageBMP, ReadsEveryDepthAndOrientation) {
  struct Case {
    const char* name;
    Picture picture;
    BmpLayout layout;
    std::vector<uint32_t> expected;  // bottom-up; empty: the picture's
  };
  const Picture two = fixtures::TwoColours(), colours = fixtures::Colours(), alphas = fixtures::Colours(true);
  const Picture c1555 = fixtures::Colours1555();
  const std::vector<uint32_t> opaque1555 = fixtures::Opaque(As1555(c1555.BottomUp()));
  const std::vector<uint32_t> opaqueAlphas = fixtures::Opaque(alphas.BottomUp());
  const Case cases[] = {
      {"1 bit", two, {1}, {}},
      {"1 bit top-down", two, {1, true}, {}},
      {"4 bits", colours, {4}, {}},
      {"4 bits top-down", colours, {4, true}, {}},
      {"8 bits, 256 colours when none are counted", colours, {8}, {}},
      {"8 bits, 15 colours counted", colours, {8, false, 15}, {}},
      {"8 bits top-down", colours, {8, true, 15}, {}},
      // Without a header that declares alpha, bit 15 and the fourth byte are
      // padding (Windows writes 0 there): the pixels are opaque.
      {"16 bits", c1555, {16}, opaque1555},
      {"16 bits top-down", c1555, {16, true}, opaque1555},
      {"16 bits, alpha mask in a 108-byte header", c1555, {16, false, 0, 0, 108, 0, 0x8000}, As1555(c1555.BottomUp())},
      {"24 bits", colours, {24}, {}},
      {"24 bits top-down", colours, {24, true}, {}},
      {"32 bits, plain header", alphas, {32}, opaqueAlphas},
      {"32 bits top-down", alphas, {32, true}, opaqueAlphas},
      {"32 bits, 124-byte header without an alpha mask", alphas, {32, false, 0, 0, 124}, opaqueAlphas},
      {"32 bits, alpha mask in a 124-byte header", alphas, {32, false, 0, 0, 124, 0, 0xFF000000}, {}},
      {"32 bits, alpha mask in a 108-byte header", alphas, {32, true, 0, 0, 108, 0, 0xFF000000}, {}},
      {"32 bits, alpha mask in a 56-byte header", alphas, {32, false, 0, 0, 56, 0, 0xFF000000}, {}},
      // 52 bytes hold the colour masks only, 64 are the other system's header.
      {"32 bits, 52-byte header", alphas, {32, false, 0, 0, 52}, opaqueAlphas},
      {"32 bits, 64-byte header", alphas, {32, false, 0, 0, 64, 0, 0xFF000000}, opaqueAlphas},
      // The colour table follows a longer info header; the pixels start at bfOffBits.
      {"8 bits after a 124-byte header", colours, {8, false, 16, 0, 124, 6}, {}},
      {"24 bits after a 108-byte header and a gap", colours, {24, false, 0, 0, 108, 10}, {}},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "pic.bmp", Bmp(c.picture, c.layout)), 1) << c.name;
    EXPECT_EQ(img.GetWidth(), 5) << c.name;
    EXPECT_EQ(img.GetHeight(), 3) << c.name;
    EXPECT_EQ(img.GetBitCount(), c.layout.bits) << c.name;
    EXPECT_EQ(img.GetPixels(), c.expected.empty() ? c.picture.BottomUp() : c.expected) << c.name;
    EXPECT_EQ(img.GetHeader().biBitCount, 32) << c.name;
  }
}

TEST(ImageBMP, HeaderInfoAndLoadFile) {
  testsupport::Scratch dir;
  const std::string file = Bmp(fixtures::Colours(), {24});
  dir.Write("pic.bmp", file);
  Image img;
  EXPECT_EQ(img.LoadFile(T(dir.Join("pic.bmp"))), 1);
  EXPECT_EQ(img.GetWidth(), 5);
  EXPECT_EQ(img.GetBufferCount(), 0);  // the header only
  EXPECT_EQ(img.GetInfoText(), T("　　5 Ｘ 3 　 " + std::to_string(file.size()) + " Byte　　24　　48"));
}

TEST(ImageBMP, PaletteCutToTheDepthAndTheFile) {
  const Picture colours = fixtures::Colours();
  {
    // A 4-bit file claiming 1000 colours: 16 are read, the rest is pixels.
    Image img;
    EXPECT_EQ(fixtures::Load(img, "a.bmp", Bmp(colours, {4, false, 1000, 16})), 1);
    EXPECT_EQ(img.GetPixels(), colours.BottomUp());
    EXPECT_EQ(img.GetPalette().size(), 16u);
  }
  {
    // An 8-bit file claiming 256 colours and holding 15: the table stops at the pixels.
    Image img;
    EXPECT_EQ(fixtures::Load(img, "b.bmp", Bmp(colours, {8, false, 256, 15})), 1);
    EXPECT_EQ(img.GetPixels(), colours.BottomUp());
    EXPECT_EQ(img.GetPalette().size(), 15u);
  }
  {
    // Indices beyond a short table leave their pixels unset.
    Image img;
    EXPECT_EQ(fixtures::Load(img, "c.bmp", Bmp(colours, {8, false, 4, 4})), 1);
    std::vector<uint32_t> expected = colours.BottomUp();
    const std::vector<uint32_t> palette = fixtures::PaletteOf(colours);
    for (uint32_t& c : expected)
      if (fixtures::IndexIn(palette, c) >= 4) c = 0;
    EXPECT_EQ(img.GetPixels(), expected);
  }
}

// A file changed at one place.
std::string Patched(std::string s, size_t at, uint64_t v, int n) {
  std::string q;
  fixtures::Put(q, v, n);
  return s.replace(at, static_cast<size_t>(n), q);
}

TEST(ImageBMP, HostileFilesCannotBeRead) {
  const std::string good = Bmp(fixtures::Colours(), {24});
  const std::string good8 = Bmp(fixtures::Colours(), {8, false, 15});
  struct Case {
    const char* name;
    std::string file;
    const char* info;  // the whole text, or its end after "　"
  };
  const Case cases[] = {
      {"not a bitmap", "GIF89a" + good.substr(6), "ビットマップファイルではありません"},
      {"headers cut", good.substr(0, 30), "未サポート"},
      {"pixels cut", good.substr(0, good.size() - 20), "　未サポート"},
      {"offset past the end", Patched(good, 10, 100000, 4), "　未サポート"},
      {"offset inside the headers", Patched(good, 10, 20, 4), "　未サポート"},
      {"huge width", Patched(good, 18, 1000000, 4), "　未サポート"},
      {"huge height", Patched(good, 22, 1000000, 4), "　未サポート"},
      {"beyond the budget", Patched(Patched(good, 18, 100000, 4), 22, 100000, 4), "　未サポート"},
      {"negative width", Patched(good, 18, 0xFFFFFFFB, 4), "　未サポート"},
      {"height of -2^31", Patched(good, 22, 0x80000000u, 4), "　未サポート"},
      {"zero height", Patched(good, 22, 0, 4), "　未サポート"},
      {"palette file without a table", Patched(good8, 10, 54, 4), "　未サポート"},
      {"compressed", Patched(good, 30, 1, 4), "未サポート"},
      {"core header", Patched(good, 14, 12, 4), "未サポート"},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "bad.bmp", c.file), 0) << c.name;
    EXPECT_EQ(img.GetBufferCount(), 0) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 0) << c.name;
    EXPECT_TRUE(fixtures::EndsWith(img.GetInfoText(), T(c.info))) << c.name;
  }
  // An unknown depth reads the header and no pixels.
  Image img;
  EXPECT_EQ(fixtures::Load(img, "two.bmp", Patched(good, 28, 2, 2)), 0);
  EXPECT_EQ(img.GetBitCount(), 2);
  EXPECT_EQ(img.GetBufferCount(), 0);
}

TEST(ImageBMP, WritesThirtyTwoBitsThatReadBackAndThatNetpbmReads) {
  testsupport::Scratch dir;
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  const Picture alphas = fixtures::Colours(true);
  Image img;
  imagetest::Fill(img, alphas.w, alphas.h, alphas.BottomUp(), 32);
  const std::string file = fixtures::Store(img, "out.bmp");
  ASSERT_EQ(file.size(), 54u + 4 * 15);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(file.substr(10, 4), std::string("\x36\0\0\0", 4));  // pixels right after the headers
  // A width that is not a multiple of 4 is written with an alert.
  EXPECT_EQ(host.Only("beep").size(), 1u);
  ASSERT_FALSE(host.Only("title").empty());
  EXPECT_NE(host.Only("title")[0].find("ＢＭＰ形式の出力はサポートしていません　デバッグ用に保存しています"),
            std::string::npos);
  // The fourth bytes hold the alpha; the plain header declares none, so the
  // file reads back opaque, as other readers show it.
  EXPECT_EQ(static_cast<uint8_t>(file[54 + 3]), alphas.BottomUp()[0] >> 24);
  EXPECT_EQ(static_cast<uint8_t>(file[54 + 4 + 3]), alphas.BottomUp()[1] >> 24);
  Image back;
  EXPECT_EQ(fixtures::Load(back, "out.bmp", file), 1);
  EXPECT_EQ(back.GetPixels(), fixtures::Opaque(alphas.BottomUp()));
  EXPECT_EQ(back.GetBitCount(), 32);
  if (!fixtures::HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  dir.Write("out.bmp", file);
  const Picture seen = fixtures::ThroughNetpbm(dir, "bmptopnm", "out.bmp");
  EXPECT_EQ(seen.w, 5);
  EXPECT_EQ(seen.h, 3);
  EXPECT_EQ(seen.topDown, fixtures::Opaque(alphas.topDown));
}

TEST(ImageBMP, NetpbmFilesRead) {
  if (!fixtures::HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  testsupport::Scratch dir;
  const Picture colours = fixtures::Colours();
  for (const char* bpp : {"4", "8", "24"}) {
    Image img;
    const std::string file = fixtures::ThroughNetpbmWriter(dir, colours, std::string("ppmtobmp -bpp ") + bpp, "n.bmp");
    EXPECT_EQ(fixtures::Load(img, "n.bmp", file), 1) << bpp;
    EXPECT_EQ(img.GetPixels(), colours.BottomUp()) << bpp;
  }
}

TEST(ImageBMP, WritingAPictureReadFromFourBitsKeepsItsColourTable) {
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  Image img;
  ASSERT_EQ(fixtures::Load(img, "four.bmp", Bmp(fixtures::Colours(), {4})), 1);
  const std::string file = fixtures::Store(img, "copy.bmp");
  // 32-bit pixels after the 40-byte header and 16 table entries.
  ASSERT_EQ(file.size(), 54u + 4 * 16 + 4 * 15);
  EXPECT_EQ(file.substr(10, 4), std::string("\x76\0\0\0", 4));
  EXPECT_EQ(file.substr(28, 2), std::string("\x20\0", 2));
  EXPECT_EQ(file.substr(46, 4), std::string("\x10\0\0\0", 4));
  Image back;
  EXPECT_EQ(fixtures::Load(back, "copy.bmp", file), 1);
  EXPECT_EQ(back.GetPixels(), fixtures::Colours().BottomUp());
  // A picture read with a longer info header is written with the 40-byte one.
  Image v5;
  ASSERT_EQ(fixtures::Load(v5, "v5.bmp", Bmp(fixtures::Colours(), {24, false, 0, 0, 124})), 1);
  const std::string again = fixtures::Store(v5, "again.bmp");
  EXPECT_EQ(again.substr(14, 4), std::string("\x28\0\0\0", 4));
  Image back5;
  EXPECT_EQ(fixtures::Load(back5, "again.bmp", again), 1);
  EXPECT_EQ(back5.GetPixels(), fixtures::Colours().BottomUp());
}

TEST(ImageBMP, FromDIB) {
  const Picture alphas = fixtures::Colours(true);
  const std::string file = Bmp(alphas, {32});
  BitmapInfoHeader h = MakeHeader32(5, 3);
  const std::string bits = file.substr(54);
  Image img;
  EXPECT_EQ(img.FromDIB(h, std::span(reinterpret_cast<const uint8_t*>(bits.data()), bits.size())), 1);
  EXPECT_EQ(img.GetPixels(), alphas.BottomUp());
  // 24 bits, rows padded to 4 bytes.
  const std::string file24 = Bmp(fixtures::Colours(), {24});
  const std::string bits24 = file24.substr(54);
  h.biBitCount = 24;
  EXPECT_EQ(img.FromDIB(h, std::span(reinterpret_cast<const uint8_t*>(bits24.data()), bits24.size())), 1);
  EXPECT_EQ(img.GetPixels(), fixtures::Colours().BottomUp());
  EXPECT_EQ(img.GetBitCount(), 24);
  // Palette DIBs and bits too short for the header are refused.
  h.biBitCount = 8;
  EXPECT_EQ(img.FromDIB(h, std::span(reinterpret_cast<const uint8_t*>(bits.data()), bits.size())), 0);
  h = MakeHeader32(5000, 5000);
  EXPECT_EQ(img.FromDIB(h, std::span(reinterpret_cast<const uint8_t*>(bits.data()), bits.size())), 0);
  EXPECT_EQ(img.GetBufferCount(), 0);
}

}  // namespace
