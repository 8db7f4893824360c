#include "platform/dialog.h"

#include <gtest/gtest.h>

namespace {

// Dialog units become pixels as the dialog font gives them: a quarter of the
// average letter width across, an eighth of the font height down, rounded.
TEST(DialogUnits, RectanglesInPixels) {
  struct Case {
    int32_t x, y, cx, cy, baseX, baseY;
    plat::Rect pixels;
  } cases[] = {
      {0, 0, 274, 201, 6, 12, {0, 0, 411, 302}},      // 301.5 rounds up
      {119, 0, 72, 14, 6, 12, {179, 0, 287, 21}},     // 178.5 -> 179
      {6, 15, 225, 12, 6, 12, {9, 23, 347, 41}},
      {274, 0, 37, 14, 6, 12, {411, 0, 467, 21}},     // right of a 274-unit client area
      {10, 10, 100, 100, 6, 13, {15, 16, 165, 179}},  // a font of 13 pixels
      {0, 0, 0, 0, 6, 12, {0, 0, 0, 0}},
      {-4, -8, 8, 16, 6, 12, {-6, -12, 6, 12}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, c.baseX, c.baseY), c.pixels) << c.x << "," << c.y;
}

TEST(DialogUnits, BaseUnitsRoundingAndPoints) {
  // The 52 letters of a font 6 pixels wide on average, of a wider one, a narrow one.
  EXPECT_EQ(plat::DialogBaseX(312), 6);
  EXPECT_EQ(plat::DialogBaseX(338), 7);
  EXPECT_EQ(plat::DialogBaseX(300), 6);
  EXPECT_EQ(plat::DialogBaseX(0), 0);
  // Half away from zero, in 64 bits, nothing for a zero divisor.
  EXPECT_EQ(plat::MulDiv(3, 1, 2), 2);
  EXPECT_EQ(plat::MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(plat::MulDiv(3, -1, 2), -2);
  EXPECT_EQ(plat::MulDiv(5, 1, 3), 2);
  EXPECT_EQ(plat::MulDiv(2000000000, 3, 4), 1500000000);
  EXPECT_EQ(plat::MulDiv(7, 7, 0), 0);
  // 9 points at common resolutions.
  EXPECT_EQ(plat::PointsToPixels(9, 96), 12);
  EXPECT_EQ(plat::PointsToPixels(9, 120), 15);
  EXPECT_EQ(plat::PointsToPixels(9, 144), 18);
}

// Without a toolkit's runner no window opens.
TEST(DialogRunner, NoRunnerOpensNothing) {
  const plat::DialogRunner previous = plat::SetDialogRunner(nullptr);
  plat::DialogHandler handler;
  EXPECT_EQ(plat::RunDialog(plat::DialogTemplate(), handler), -1);
  plat::SetDialogRunner(previous);
}

}  // namespace
