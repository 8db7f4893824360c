/*
 * Tests the device-context pixel routines: picture fitting, raster-operation truth tables,
 * source-over blending, stretched copies into memory DCs with their sampling modes and clipping,
 * and the window and clipboard paths through a recording UI host. Target first fills each memory
 * target with one colour, so untouched pixels show in the row strings. Those strings give ARGB hex
 * with the top row first and rows separated by slashes. The host tests install the recorder with
 * ScopedUiHost, which puts back the previous host when it leaves scope.
 */
#include "lib/bitmap/device_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bitmap/memory_dc.h"
#include "tests/support/memory_dc_rows.h"
#include "tests/support/recording_ui_host.h"

namespace {

uint32_t At(const MemoryDC& m, int32_t x, int32_t y) { return testsupport::MemoryDcPixel(m, x, y); }
std::string Rows(const MemoryDC& m) { return testsupport::MemoryDcRows(m); }

// A target of w x h filled with one colour.
void Target(MemoryDC& m, int32_t w, int32_t h, uint32_t colour) {
  // Create answers 1 on success. An ASSERT inside a helper only returns from the helper, so the
  // calling test carries on after a failed create.
  ASSERT_EQ(m.Create(w, h, 32), 1);
  m.GetDC().FillSolidRect(plat::Rect{0, 0, w, h}, colour);
}

TEST(FitPicture, KeepsAspectAndCentres) {
  struct Case {
    plat::Rect r;
    int32_t w, h;
    plat::Rect want;
  };
  // A wide picture in a square fills the width and is centred vertically: 200 x 100 scales to 100
  // x 50, with its top at 50 - 25.
  const Case cases[] = {
      {{0, 0, 100, 100}, 200, 100, {0, 25, 100, 75}},
      {{0, 0, 100, 100}, 100, 200, {25, 0, 75, 100}},
      {{10, 20, 110, 70}, 50, 25, {10, 20, 110, 70}},  // same aspect: the whole rectangle
      {{0, 0, 0, 0}, 30, 7, {0, 0, 30, 7}},             // empty: the picture's own
      {{0, 0, 9, 9}, 3, 2, {0, 1, 9, 7}},               // 9 x 6 at 9 / 2 - 6 / 2
  };
  for (const Case& c : cases) EXPECT_EQ(FitPicture(c.r, c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(RasterOperation, TruthTables) {
  // s and d hold different bit patterns, so swapping any two operations changes the result. With
  // every pattern bit set, PATCOPY yields p.
  const uint32_t p = 0xFFFFFFFF, s = 0x00FF00F0, d = 0x0F0F0F0F;
  struct Case {
    uint32_t rop, want;
  };
  const Case cases[] = {
      {kSrcCopy, s},         {kSrcPaint, s | d},    {kSrcAnd, s & d},       {kSrcInvert, s ^ d},
      {kNotSrcCopy, ~s},     {kBlackness, 0},       {kWhiteness, ~0u},      {0x00F00021, p},  // PATCOPY
      {0x00AA0029, d},  // destination unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyRasterOperation(c.rop, p, s, d), c.want) << std::hex << c.rop;
}

// The alpha byte is blended like the colours, with the source alpha taken as 255 rather than read
// from s, so case four gives 0x33 in every byte.
TEST(BlendPixel, SourceOverRounding) {
  struct Case {
    uint32_t s, d, a, want;
  };
  const Case cases[] = {
      {0x00FF8000, 0x00000000, 255, 0xFFFF8000},  // opaque: the source, alpha 255
      {0x00FF8000, 0x12345678, 0, 0x12345678},    // clear: the destination
      {0x00FF0000, 0xFF0000FF, 128, 0xFF80007F},  // (255*128+127)/255 = 128, (255*127+127)/255 = 127
      {0x00FFFFFF, 0x00000000, 51, 0x33333333},   // alpha over nothing: 51
  };
  for (const Case& c : cases) EXPECT_EQ(BlendPixel(c.s, c.d, c.a), c.want) << c.a;
}

TEST(PixelDC, StretchDIBitsSamplesAndClips) {
  // A 2 x 2 source, bottom-up: bottom row A B, top row C D.
  const uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, D = 0xFF0000DD;
  const std::vector<uint32_t> src = {A, B, C, D};
  const BitmapInfoHeader h = MakeHeader32(2, 2);
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    int mode;
    int lines;
    const char* rows;
  };
  // Source rows are bottom-up, so the top target row shows C D while the third column and row keep
  // the grey fill. Placed at (2, -1), only target pixel (2, 0) is covered, and it takes the
  // bottom-left A.
  const Case cases[] = {
      {"copy", 0, 0, 2, 2, kColorOnColor, 2, "FF0000CC FF0000DD FF808080 / FF0000AA FF0000BB FF808080 / FF808080 FF808080 FF808080"},
      // Target pixel i takes source column (2i + 1) * 2 / 6: 0, 1, 1.
      {"enlarged", 0, 0, 3, 3, kColorOnColor, 3,
       "FF0000CC FF0000DD FF0000DD / FF0000AA FF0000BB FF0000BB / FF0000AA FF0000BB FF0000BB"},
      {"clipped", 2, -1, 2, 2, kColorOnColor, 1, "FF808080 FF808080 FF0000AA / FF808080 FF808080 FF808080 / FF808080 FF808080 FF808080"},
      {"outside", 5, 5, 2, 2, kColorOnColor, 0, "FF808080 FF808080 FF808080 / FF808080 FF808080 FF808080 / FF808080 FF808080 FF808080"},
  };
  // Each case gets a fresh 3 x 3 grey target, so no case sees another's pixels.
  for (const Case& c : cases) {
    MemoryDC m;
    Target(m, 3, 3, 0x808080);
    m.GetDC().SetStretchBltMode(c.mode);
    // The answer is the number of scan lines drawn, which is 0 when the destination lies wholly
    // outside the target.
    EXPECT_EQ(m.GetDC().StretchDIBits(c.x, c.y, c.w, c.h, 0, 0, 2, 2, src.data(), h, kSrcCopy), c.lines) << c.name;
    EXPECT_EQ(Rows(m), c.rows) << c.name;
  }
}

TEST(PixelDC, ShrinkingSamplesCentresOrAverages) {
  const std::vector<uint32_t> src = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000041};
  const BitmapInfoHeader h = MakeHeader32(4, 1);
  MemoryDC m;
  Target(m, 2, 1, 0);
  m.GetDC().SetStretchBltMode(kColorOnColor);
  // Both passes write over the same target, and the second replaces every pixel, so its rows show
  // halftone alone.
  m.GetDC().StretchDIBits(0, 0, 2, 1, 0, 0, 4, 1, src.data(), h, kSrcCopy);
  EXPECT_EQ(Rows(m), "FF000020 FF000041");  // the pixels under the centres: 1 and 3
  m.GetDC().SetStretchBltMode(kHalftone);
  m.GetDC().StretchDIBits(0, 0, 2, 1, 0, 0, 4, 1, src.data(), h, kSrcCopy);
  EXPECT_EQ(Rows(m), "FF000018 FF000039");  // (0x10 + 0x20) / 2, (0x30 + 0x41 + 1) / 2
}

TEST(PixelDC, RasterOperationAndDepths) {
  const std::vector<uint32_t> src = {0x00F0F0F0};
  const BitmapInfoHeader h = MakeHeader32(1, 1);
  MemoryDC m;
  Target(m, 1, 1, 0x0F0F0F);
  m.GetDC().StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, src.data(), h, kSrcPaint);
  // 0x00F0F0F0 OR the target's 0xFF0F0F0F sets every bit, alpha included.
  EXPECT_EQ(At(m, 0, 0), 0xFFFFFFFFu);
  // A 24-bit target keeps colour bytes only and reads back opaque.
  ASSERT_EQ(m.Create(1, 1, 24), 1);
  m.GetDC().StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, src.data(), h, kSrcCopy);
  // A one-pixel 24-bit row is three colour bytes padded to four, so byte 3 is padding.
  EXPECT_EQ(m.Bits()[0], 0xF0);
  EXPECT_EQ(m.Bits()[3], 0x00);  // padding untouched
  // An 8-bit source is not read.
  BitmapInfoHeader palette = h;
  palette.biBitCount = 8;
  EXPECT_EQ(m.GetDC().StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, src.data(), palette, kSrcCopy), 0);
  EXPECT_FALSE(m.GetDC().AlphaBlend(0, 0, 1, 1, src.data(), palette, 0, 0, 1, 1, 255, true));
}

TEST(PixelDC, AlphaBlendPerPixelOrConstant) {
  const std::vector<uint32_t> src = {0x80FF0000, 0x00FF0000};  // half and fully transparent red
  const BitmapInfoHeader h = MakeHeader32(2, 1);
  MemoryDC m;
  Target(m, 2, 1, 0xFF0000);  // blue (COLORREF)
  ASSERT_TRUE(m.GetDC().AlphaBlend(0, 0, 2, 1, src.data(), h, 0, 0, 2, 1, 255, true));
  // Alpha 0x80 over blue gives (255 * 128 + 127) / 255 = 0x80 red and 0x7F blue. With per-pixel
  // alpha off, the constant 255 copies both reds whatever their alpha bytes say.
  EXPECT_EQ(Rows(m), "FF80007F FF0000FF");
  Target(m, 2, 1, 0xFF0000);
  ASSERT_TRUE(m.GetDC().AlphaBlend(0, 0, 2, 1, src.data(), h, 0, 0, 2, 1, 255, false));
  EXPECT_EQ(Rows(m), "FFFF0000 FFFF0000");
}

TEST(MemoryDC, DrawFitsIntoTheTarget) {
  MemoryDC picture;
  ASSERT_EQ(picture.Create(2, 1, 32), 1);
  picture.GetDC().FillSolidRect(plat::Rect{0, 0, 1, 1}, 0x0000FF);  // red on the left
  MemoryDC target;
  Target(target, 4, 4, 0x808080);
  target.GetDC().SetStretchBltMode(kHalftone);
  // Halftone is set before Draw, and Draw leaves the mode at kColorOnColor. The 2 x 1 picture fits
  // as 4 x 2 in rows 1..2, each source pixel doubled, with black where nothing was filled.
  EXPECT_EQ(picture.Draw(&target.GetDC(), plat::Rect{0, 0, 4, 4}, kSrcCopy), 1);
  EXPECT_EQ(target.GetDC().GetStretchBltMode(), kColorOnColor);
  EXPECT_EQ(Rows(target),
            "FF808080 FF808080 FF808080 FF808080 / FFFF0000 FFFF0000 FF000000 FF000000 / "
            "FFFF0000 FFFF0000 FF000000 FF000000 / FF808080 FF808080 FF808080 FF808080");
  MemoryDC none;
  // An uncreated MemoryDC draws nothing and answers 0.
  EXPECT_EQ(none.Draw(&target.GetDC(), plat::Rect{0, 0, 4, 4}, kSrcCopy), 0);
  // Without a picture the DC draws nothing.
  none.GetDC().FillSolidRect(plat::Rect{0, 0, 4, 4}, 0);
}

TEST(MemoryDC, ClipboardThroughTheHost) {
  testsupport::RecordingUiHost host;
  plat::ScopedUiHost scoped(&host);
  MemoryDC m;
  // Copying without a DC, and before any picture exists, fails with 0 and records no clipboard
  // entry.
  EXPECT_EQ(m.CopyToClipboard(nullptr), 0);
  Target(m, 2, 1, 0x0000FF);
  m.GetDC().FillSolidRect(plat::Rect{1, 0, 2, 1}, 0x00FF00);
  EXPECT_EQ(m.CopyToClipboard(&m.GetDC()), 1);
  // The recorder logs the size and the pixels in ARGB, so COLORREF red and green appear as
  // FFFF0000 and FF00FF00.
  EXPECT_EQ(host.Only("clipboard"), std::vector<std::string>{"clipboard 2x1 FFFF0000 FF00FF00"});
  // A host that refuses the clipboard makes the copy fail with 0, and so does the headless host.
  host.clipboard = false;
  EXPECT_EQ(m.CopyToClipboard(&m.GetDC()), 0);
  plat::ScopedUiHost headless(nullptr);
  EXPECT_EQ(m.CopyToClipboard(&m.GetDC()), 0);
}

TEST(WindowDC, DrawsThroughTheCanvas) {
  testsupport::RecordingUiHost host;
  // The recorder's main window has status bar 7 and a 2 x 2 client area. A WindowDC on 7 opens;
  // one on 8 does not.
  host.main_window = true;
  host.status_bar = 7;
  host.client = plat::Rect{0, 0, 2, 2};
  plat::ScopedUiHost scoped(&host);
  const std::vector<uint32_t> src = {0xFF000001, 0x80000002};
  const BitmapInfoHeader h = MakeHeader32(2, 1);
  {
    WindowDC dc(7);
    ASSERT_TRUE(dc.IsOpen());
    // Copies reach the canvas's DrawBitmap with blend off, logged as the rectangle 0,1,2,2 with
    // the pixels as given, alpha included.
    EXPECT_EQ(dc.StretchDIBits(0, 1, 2, 1, 0, 0, 2, 1, src.data(), h, kSrcCopy), 1);
    EXPECT_EQ(dc.StretchDIBits(0, 1, 2, 1, 0, 0, 2, 1, src.data(), h, kSrcPaint), 0);  // needs the window's pixels
    // Per-pixel AlphaBlend reaches DrawBitmap with blend on and is logged as blend.
    EXPECT_TRUE(dc.AlphaBlend(0, 0, 2, 1, src.data(), h, 0, 0, 2, 1, 255, true));
  }
  EXPECT_EQ(host.Only("bitmap"), std::vector<std::string>{"bitmap 0,1,2,2 FF000001 80000002"});
  EXPECT_EQ(host.Only("blend"), std::vector<std::string>{"blend 0,0,2,1 FF000001 80000002"});
  WindowDC gone(8);
  EXPECT_FALSE(gone.IsOpen());
}

}  // namespace
