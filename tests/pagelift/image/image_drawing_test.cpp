/*
 * Tests how an Image draws onto device contexts and windows, and how SaveMemoryDC picks a writer.
 * Each drawing case builds a Scene, a 2 x 1 picture and a grey 4 x 4 MemoryDC whose DC reports a
 * technology, a metafile flag and an attribute-DC flag. It draws into the whole target and
 * compares the rows as text. A screen keeps the grey around the fitted picture, while printers,
 * metafiles and DCs without an attribute DC show white there. Window drawing is checked through a
 * recording UI host that stands in for the platform.
 */
#include "pagelift/image/image_drawing.h"

#include <gtest/gtest.h>

#include "lib/bitmap/device_context.h"
#include "pagelift/image/image.h"
#include "platform/clock.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/support/memory_dc_rows.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

using imagetest::T;

constexpr uint32_t kGrey = 0xFF808080, kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

std::string Rows(const MemoryDC& m) { return testsupport::MemoryDcRows(m); }

// A 2 x 1 picture (red, green) and a grey 4 x 4 target reporting the given technology.
struct Scene {
  Image picture;
  MemoryDC target;
  // The second pixel, 0x0000FF00, is green with alpha 0, so the tests can tell a plain copy from a
  // blend.
  explicit Scene(int technology, bool metafile = false, bool attributes = true, int32_t bits = 32) {
    imagetest::Fill(picture, 2, 1, {kRed, 0x0000FF00}, bits);
    target.Create(4, 4, 32);
    PixelDC& dc = static_cast<PixelDC&>(target.GetDC());
    dc.FillSolidRect(plat::Rect{0, 0, 4, 4}, 0x808080);
    dc.SetTechnology(technology);
    dc.SetEnhMetafile(metafile);
    dc.SetAttributeDC(attributes);
  }
};

// Fitting 2 x 1 into 4 x 4 keeps the aspect: 4 wide, 2 high, centred on rows 1 and 2, each source
// pixel covering 2 x 2. The green keeps its alpha 0, because a plain draw copies the pixels.
const std::string kScreen = "FF808080 FF808080 FF808080 FF808080 / FFFF0000 FFFF0000 0000FF00 0000FF00 / "
                            "FFFF0000 FFFF0000 0000FF00 0000FF00 / FF808080 FF808080 FF808080 FF808080";
const std::string kThroughMemory = "FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF / FFFF0000 FFFF0000 0000FF00 0000FF00 / "
                                   "FFFF0000 FFFF0000 0000FF00 0000FF00 / FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF";

TEST(ImageDrawing, DrawFitsDirectlyOrThroughAWhiteMemoryPicture) {
  struct Case {
    const char* name;
    int technology;
    bool metafile, attributes;
    const std::string& rows;
  };
  // The printer, metafile and attribute-less cases all expect the same white-bordered rows.
  const Case cases[] = {
      {"screen", kDtRasDisplay, false, true, kScreen},
      {"printer", kDtRasPrinter, false, true, kThroughMemory},
      {"metafile", kDtRasDisplay, true, true, kThroughMemory},
      {"no attribute DC: a printer", kDtRasDisplay, false, false, kThroughMemory},
  };
  for (const Case& c : cases) {
    Scene s(c.technology, c.metafile, c.attributes);
    EXPECT_EQ(s.picture.Draw(&s.target.GetDC(), plat::Rect{0, 0, 4, 4}), 1) << c.name;
    EXPECT_EQ(Rows(s.target), c.rows) << c.name;
    // Every draw is expected to leave the target's stretch mode at kColorOnColor.
    EXPECT_EQ(s.target.GetDC().GetStretchBltMode(), kColorOnColor) << c.name;
  }
  Scene s(kDtRasDisplay);
  Image empty;
  // An empty picture and a null DC both give 0.
  EXPECT_EQ(empty.Draw(&s.target.GetDC(), plat::Rect{0, 0, 4, 4}), 0);
  EXPECT_EQ(s.picture.Draw(nullptr, plat::Rect{0, 0, 4, 4}), 0);
}

TEST(ImageDrawing, AlphaBlendUsesAlphaOnlyAtThirtyTwoBits) {
  const std::string blended = "FF808080 FF808080 FF808080 FF808080 / FFFF0000 FFFF0000 FF40C040 FF40C040 / "
                              "FFFF0000 FFFF0000 FF40C040 FF40C040 / FF808080 FF808080 FF808080 FF808080";
  const std::string opaque = "FF808080 FF808080 FF808080 FF808080 / FFFF0000 FFFF0000 FF00FF00 FF00FF00 / "
                             "FFFF0000 FFFF0000 FF00FF00 FF00FF00 / FF808080 FF808080 FF808080 FF808080";
  {
    Scene s(kDtRasDisplay);
    s.picture.SetPixel(int64_t{1}, 0x8000FF00);  // half-transparent green over grey: 0x40, 0xC0, 0x40
    EXPECT_EQ(s.picture.Draw(&s.target.GetDC(), plat::Rect{0, 0, 4, 4}, true), 1);
    EXPECT_EQ(Rows(s.target), blended);
  }
  {
    // At 24 bits the alpha byte is not used: DrawAlphaBlend paints the green fully opaque.
    Scene s(kDtRasDisplay, false, true, 24);
    EXPECT_EQ(s.picture.DrawAlphaBlend(&s.target.GetDC(), plat::Rect{0, 0, 4, 4}), 1);
    EXPECT_EQ(Rows(s.target), opaque);
  }
  {
    // A printer gets the blend on white.
    Scene s(kDtRasPrinter);
    // The green's alpha is still 0 here, so blending it over white leaves white (FFFFFFFF).
    EXPECT_EQ(s.picture.DrawAlphaBlend(&s.target.GetDC(), plat::Rect{0, 0, 4, 4}), 1);
    EXPECT_EQ(Rows(s.target), "FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF / FFFF0000 FFFF0000 FFFFFFFF FFFFFFFF / "
                              "FFFF0000 FFFF0000 FFFFFFFF FFFFFFFF / FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF");
  }
}

TEST(ImageDrawing, DrawOntoAWindow) {
  testsupport::RecordingUiHost host;
  host.main_window = true;
  host.status_bar = 3;
  host.client = plat::Rect{0, 0, 2, 2};
  plat::ScopedUiHost scoped(&host);
  Image picture;
  imagetest::Fill(picture, 2, 1, {kRed, kGreen});
  EXPECT_EQ(picture.Draw(plat::WindowId{3}), 1);  // 2 x 1 fitted into 2 x 2: the lower row
  EXPECT_EQ(host.Only("bitmap"), std::vector<std::string>{"bitmap 0,1,2,2 FFFF0000 FF00FF00"});
  // Only window 3, the id the host reports as its status bar, is drawn; 0 and 4 give 0.
  EXPECT_EQ(picture.Draw(plat::WindowId{0}), 0);
  EXPECT_EQ(picture.Draw(plat::WindowId{4}), 0);
}

TEST(ImageDrawing, SettingsDefaults) {
  testsupport::Scratch dir;
  EXPECT_EQ(GetRasterOperation(), kSrcCopy);
  EXPECT_EQ(GetStretchBltMode(), kColorOnColor);
}

TEST(ImageDrawing, SaveMemoryDC) {
  testsupport::Scratch dir;
  plat::FakeClock clock;  // the bitmap writer's alert for a width of 2
  plat::ScopedClock fake(&clock);
  MemoryDC m;
  ASSERT_EQ(m.Create(2, 1, 32), 1);
  // The fill value 0x0000FF is given in blue-green-red order, so it reads back as kRed. The
  // unfilled second pixel reads back as opaque black.
  m.GetDC().FillSolidRect(plat::Rect{0, 0, 1, 1}, 0x0000FF);
  EXPECT_EQ(SaveMemoryDC(m, T(dir.Join("shot.png"))), 1);
  const plat::CodecPicture back = imagetest::DecodeFile(dir.Read("shot.png"));
  EXPECT_EQ(back.pixels, (std::vector<uint32_t>{kRed, 0xFF000000}));
  // No codec writes it: a TGA file beside the name takes the picture.
  EXPECT_EQ(SaveMemoryDC(m, T(dir.Join("shot.xyz"))), 1);
  // For an extension no codec writes, nothing is written under that name; the picture goes to the
  // same name with ".tga" added.
  EXPECT_FALSE(dir.Exists("shot.xyz"));
  Image tga;
  EXPECT_EQ(tga.SerializeFile(false, T(dir.Join("shot.xyz.tga"))), 1);
  EXPECT_EQ(tga.GetPixels(), (std::vector<uint32_t>{kRed, 0xFF000000}));
  // BMP and TGA go to the own writers directly.
  for (const char* file : {"shot.bmp", "shot.tga"}) {
    EXPECT_EQ(SaveMemoryDC(m, T(dir.Join(file))), 1) << file;
    Image back;
    EXPECT_EQ(back.SerializeFile(false, T(dir.Join(file))), 1) << file;
    EXPECT_EQ(back.GetPixels(), (std::vector<uint32_t>{kRed, 0xFF000000})) << file;
  }
  MemoryDC none;
  // A MemoryDC that was never created has nothing to save, so the result is 0.
  EXPECT_EQ(SaveMemoryDC(none, T(dir.Join("none.png"))), 0);
}

}  // namespace
