#include "lib/drawing/drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/drawing/gdiplus_switch.h"
#include "lib/text/locks.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"
#if !TW_NARROW
#include "lib/settings/profile.h"
#endif

namespace {

using testsupport::RecordingCanvas;

TEST(Shades, Table) {
  struct Case {
    uint32_t (*f)(uint32_t);
    uint32_t in, out;
  };
  const Case cases[] = {
      {ShadeTwoThirds, 0xFFFFFF, 0xAAAAAA}, {ShadeHalf, 0xFFFFFF, 0x7F7F7F},
      {ShadeLighter15, 0xF0F0F0, 0xFFFFFF}, {ShadeLighter15, 0xF1F1F1, 0xFFFFFF},
      {ShadeLighter15, 0x102030, 0x1F2F3F}, {ShadeLighter63, 0xC0C0C0, 0xFFFFFF},
      {ShadeLighter63, 0xC1C1C1, 0xFFFFFF}, {ShadeLighter63, 0x000040, 0x3F3F7F},
      // The top byte never survives.
      {ShadeHalf, 0xFF808080, 0x404040},    {ShadeLighter15, 0x12000000, 0x0F0F0F},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << std::hex << c.in;
}

TEST(EdgeColoursTest, PositionsByEdgeKind) {
  const uint32_t c = 0x808080;
  for (int edge : std::vector<int>{kEdgeRaised, kEdgeEtched, kEdgeBump, kEdgeSunken, 0, 7}) {
    EXPECT_EQ(EdgeColours(c, edge, 3), c) << edge;
    EXPECT_EQ(EdgeColours(c, edge, 0), c) << edge;
    EXPECT_EQ(EdgeColours(c, edge, 6), c) << edge;
  }
  struct Case {
    int edge;
    uint32_t p1, p2, p4, p5;
  };
  const uint32_t l63 = 0xBFBFBF, l15 = 0x8F8F8F, tt = 0x555555, half = 0x404040;
  const Case cases[] = {{kEdgeRaised, l63, l15, tt, half},
                        {kEdgeEtched, half, tt, tt, half},
                        {kEdgeBump, l63, l15, l15, l63},
                        {kEdgeSunken, half, tt, l15, l63},
                        {1, c, c, c, c}};
  for (const Case& k : cases) {
    EXPECT_EQ(EdgeColours(c, k.edge, 1), k.p1) << k.edge;
    EXPECT_EQ(EdgeColours(c, k.edge, 2), k.p2) << k.edge;
    EXPECT_EQ(EdgeColours(c, k.edge, 4), k.p4) << k.edge;
    EXPECT_EQ(EdgeColours(c, k.edge, 5), k.p5) << k.edge;
  }
}

TEST(Geometry, GradientLine) {
  struct Case {
    plat::Rect in, line;
  };
  const Case cases[] = {
      {{0, 0, 300, 20}, {0, -1, 0, 21}},      // wide: vertical
      {{0, 0, 20, 300}, {-1, 0, 21, 0}},      // tall: horizontal
      {{0, 0, 100, 100}, {-1, -1, 101, 101}},  // square: diagonal
      {{100, 100, 0, 0}, {-1, -1, 101, 101}},  // corners put in order
  };
  for (const Case& c : cases) EXPECT_EQ(GradientRect(c.in), c.line) << testsupport::RectText(c.in);
}

TEST(Geometry, RadiiLimitedToTheRectangle) {
  struct Case {
    plat::Rect r;
    int32_t rx, ry, ox, oy;
  };
  const Case cases[] = {
      {{0, 0, 40, 12}, 100, 100, 12, 12},  // equal radii stay equal
      {{0, 0, 40, 12}, 100, 5, 40, 5},
      {{0, 0, 40, 12}, 3, 4, 3, 4},
      {{0, 0, 40, 12}, 2000, 1000, 40, 12},
  };
  for (const Case& c : cases) {
    int32_t rx = c.rx, ry = c.ry;
    LimitRadii(c.r, rx, ry);
    EXPECT_EQ(rx, c.ox);
    EXPECT_EQ(ry, c.oy);
  }
}

TEST(ToArgbTest, SwapsRedAndBlueAndIsOpaque) {
  EXPECT_EQ(ToArgb(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(ToArgb(0x12345678), 0xFF785634u);
}

class DrawTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetGdiPlusSwitch(); }
  testsupport::Scratch scratch_;
  std::vector<std::string> calls_;
  RecordingCanvas dc_{&calls_};
};

TEST_F(DrawTest, SwitchIsOffOnlyWhenBothSettingsAreZero) {
  struct Case {
    int env, profile;
    bool on;
  };
  const Case cases[] = {{1, 1, true}, {0, 1, true}, {1, 0, true}, {0, 0, false}, {2, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(GdiPlusSwitchOn(c.env, c.profile), c.on);
    SetGdiPlusSwitchValues(c.env, c.profile);
    EXPECT_EQ(GdiPlusEnabled(), c.on);
    EXPECT_EQ(GdiPlusStarted(), c.on);
    ResetGdiPlusSwitch();
  }
  // The defaults switch it on.
  EXPECT_EQ(ReadUseGdiPlusEnv(), 1);
  EXPECT_EQ(ReadUseGdiPlusProfile(), 1);
  EXPECT_TRUE(GdiPlusEnabled());
  EXPECT_EQ(GdiPlusLock().held(), 0);
}

#if !TW_NARROW
TEST_F(DrawTest, SwitchReadsBothSettings) {
  Env product(u"Tarnwell");
  Profile own;
  // Only the product settings say 0: the program's own default 1 wins.
  ASSERT_EQ(product.WriteProfileInt(u"GDIPlus", u"UseGDIPlus", 0), 1);
  ResetGdiPlusSwitch();
  EXPECT_EQ(ReadUseGdiPlusEnv(), 0);
  EXPECT_EQ(ReadUseGdiPlusProfile(), 1);
  EXPECT_TRUE(GdiPlusEnabled());
  ASSERT_EQ(own.WriteProfileInt(u"GDIPlus", u"UseGDIPlus", 0), 1);
  ResetGdiPlusSwitch();
  EXPECT_FALSE(GdiPlusEnabled());
  // Read once: a later change waits for the next start.
  ASSERT_EQ(own.WriteProfileInt(u"GDIPlus", u"UseGDIPlus", 1), 1);
  EXPECT_FALSE(GdiPlusEnabled());
  ASSERT_EQ(product.WriteProfileInt(u"GDIPlus", u"UseGDIPlus", 1), 1);
}
#endif

TEST_F(DrawTest, ProgressBarWithGradients) {
  SetGdiPlusSwitchValues(1, 1);
  // A bar: 1-pixel edge, radii 100, no fill: only the inner gradient.
  EXPECT_EQ(DrawFrame(dc_, plat::Rect{0, 0, 40, 12}, 0x008000, kEdgeRaised, 1, 1, 100, 100, false), 1);
  // Limited radii 12 x 12; R1 = (1,1,39,11), inset by half the edge (0), where the
  // fill limits them to 12 x 10; the inner gradient (positions 2 and 4) runs vertically.
  std::vector<std::string> want = {
      "aa on",
      "pie 1,1 12x10 180+90 grad FF0F8F0F>FF005500 0,0-0,12",
      "pie 27,1 12x10 270+90 grad FF0F8F0F>FF005500 0,0-0,12",
      "pie 1,1 12x10 90+90 grad FF0F8F0F>FF005500 0,0-0,12",
      "pie 27,1 12x10 0+90 grad FF0F8F0F>FF005500 0,0-0,12",
      "rectf 1,5 38x2 grad FF0F8F0F>FF005500 0,0-0,12",
      "rectf 6,1 28x10 grad FF0F8F0F>FF005500 0,0-0,12",
  };
  EXPECT_EQ(calls_, want);
}

TEST_F(DrawTest, FilledFrameWithGradients) {
  SetGdiPlusSwitchValues(1, 1);
  DrawFrame(dc_, plat::Rect{0, 0, 300, 20}, 0xF0F0F0, kEdgeRaised, 2, 2, 0, 0, true);
  std::vector<std::string> want = {
      "rectf 1,1 298x18 grad FFFFFFFF>FF787878 0,0-0,20",  // outer, whole R1
      "rectf 2,2 296x16 grad FFFFFFFF>FFA0A0A0 0,0-0,20",  // inner, half the edge in
      "rectf 3,3 294x14 solid FFF0F0F0",                   // face, the whole edge in
  };
  EXPECT_EQ(calls_, want);
}

TEST_F(DrawTest, PlainFallbacks) {
  SetGdiPlusSwitchValues(0, 0);
  // No radius: a bevel (the fill flag is not used on this path).
  DrawFrame(dc_, plat::Rect{0, 0, 10, 10}, 0x808080, kEdgeRaised, 2, 2, 0, 0, false);
  std::vector<std::string> want = {
      "rect 0,0,10,10 808080",
      "poly 0,10 0,0 10,0 8,2 2,2 2,8 BFBFBF",
      "poly 0,10 10,10 10,0 8,2 8,8 2,8 404040",
  };
  EXPECT_EQ(calls_, want);
  calls_.clear();
  // Equal radii: stacked rounded rectangles with s = min(rx, ry, w, h).
  DrawFrame(dc_, plat::Rect{0, 0, 20, 8}, 0x808080, kEdgeSunken, 1, 1, 30, 30, true);
  want = {"round 0,0,20,8 BFBFBF 8x8", "round 0,0,19,7 404040 8x8", "round 1,1,19,7 8F8F8F 8x8",
          "round 1,1,18,6 555555 8x8", "round 2,2,18,6 808080 8x8"};
  EXPECT_EQ(calls_, want);
  calls_.clear();
  // Different radii: stacked ellipses; an unknown edge kind draws three layers.
  DrawFrame(dc_, plat::Rect{0, 0, 20, 8}, 0x808080, 0, 1, 1, 30, 20, true);
  want = {"ellipse 0,0,20,8 555555", "ellipse 1,1,19,7 8F8F8F", "ellipse 2,2,18,6 808080"};
  EXPECT_EQ(calls_, want);
}

TEST_F(DrawTest, BevelNarrowerThanTwiceTheEdgeIsOnlyFilled) {
  SetGdiPlusSwitchValues(0, 0);
  DrawBevel3D(dc_, plat::Rect{0, 0, 3, 30}, 0x808080, true, 2, 2);
  EXPECT_EQ(calls_, std::vector<std::string>{"rect 0,0,3,30 808080"});
  calls_.clear();
  // A low rectangle: the edge height becomes half the height minus 1.
  DrawBevel3D(dc_, plat::Rect{0, 0, 10, 4}, 0x808080, false, 2, 3);
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[1], "poly 0,4 0,0 10,0 8,1 2,1 2,3 404040");
}

TEST_F(DrawTest, NoColourTakesTheSystemColour) {
  SetGdiPlusSwitchValues(0, 0);
  DrawEllipse3D(dc_, plat::Rect{0, 0, 10, 10}, 0xFFFFFFFF, 0);
  EXPECT_EQ(calls_.back(), "ellipse 2,2,8,8 F0F0F0");  // button face
  calls_.clear();
  DrawRoundRect3D(dc_, plat::Rect{0, 0, 10, 10}, 0x1000000, kEdgeSunken, 2, 2);
  EXPECT_EQ(calls_.back(), "round 2,2,8,8 D77800 2x2");  // highlight
  // The same with gradients: the face is filled in the system colour.
  SetGdiPlusSwitchValues(1, 1);
  calls_.clear();
  DrawRoundRect3D(dc_, plat::Rect{0, 0, 40, 40}, 0xFFFFFFFF, kEdgeSunken, 4, 4);
  ASSERT_FALSE(calls_.empty());
  EXPECT_NE(calls_.back().find("solid FF0078D7"), std::string::npos) << calls_.back();
  calls_.clear();
  DrawEllipse3D(dc_, plat::Rect{0, 0, 40, 40}, 0xFFFFFFFF, kEdgeRaised);
  ASSERT_FALSE(calls_.empty());
  EXPECT_NE(calls_.back().find("solid FFF0F0F0"), std::string::npos) << calls_.back();
}

TEST_F(DrawTest, ThreeDShapesUseTheFrameWithGradients) {
  SetGdiPlusSwitchValues(1, 1);
  DrawEllipse3D(dc_, plat::Rect{0, 0, 40, 40}, 0x808080, kEdgeRaised);
  // Radii 2000 x 1000 limited to 40 x 40, a 5-pixel filled edge.
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_[0], "rectf 1,1 38x38 grad FFBFBFBF>FF404040 0,0-40,40");
  EXPECT_EQ(calls_[2], "pie 3,3 34x34 180+90 grad FF8F8F8F>FF555555 0,0-40,40");
}

}  // namespace
