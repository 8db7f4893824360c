/*
 * Checks the two rules that turn a unit colour component into a byte, and the colours packed from
 * three such bytes with red in the low byte. UnitTo255Byte scales by 255, truncates and keeps the
 * low byte. UnitToByte scales by 256, truncates, and gives 255 whenever the 16-bit value is above
 * 255.
 */
#include "meshpage/model/unit_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(UnitColorTest, ComponentTimes255TruncatedLowByte) {
  struct Case {
    double unit;
    int byte;
  };
  // Traced: -0.5 gives -127.5, truncated to -127, whose low byte is 0x81; 1000 gives 255000, whose
  // low byte is 24.
  const Case cases[] = {
      {1.0, 255},   {0.5, 127}, {0.0, 0},  {0.8, 204},  {0.999, 254}, {-0.0, 0},
      {-0.5, 0x81}, {2.0, 254}, {-1.0, 1}, {1000, 24},  {1e9, 0},     {-1e300, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},    {std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UnitTo255Byte(c.unit), c.byte) << c.unit;
}

TEST(UnitColorTest, RedInTheLowByte) {
  EXPECT_EQ(ColorFromUnit255(Vec3d(1, 0.5, 0)), 0x007FFF);
  EXPECT_EQ(ColorFromUnit255(Vec3d(0.8, 0.8, 0.8)), 0xCCCCCC);
  EXPECT_EQ(ColorFromUnit255(Vec3d(0, 0, 1)), 0xFF0000);
}

TEST(UnitColorTest, ComponentTimes256SaturatedAsA16BitValue) {
  struct Case {
    double unit;
    int byte;
  } cases[] = {{0.0, 0},   {0.5, 128}, {0.999, 255}, {1.0, 255}, {1.1, 255},  {-0.2, 255},
               {300, 255}, {256.0, 0}, {1e30, 0},    {NAN, 0},   {0.25, 64}, {-0.001, 0}};
  // Traced: -0.2 gives -51, which as 16 bits is 65485 and so becomes 255; 256.0 gives 65536, which
  // wraps to 0.
  for (const auto& c : cases) EXPECT_EQ(UnitToByte(c.unit), c.byte) << c.unit;
  EXPECT_EQ(ColorFromUnit(1, 0.5, 0), 0x000080FF);
  EXPECT_EQ(ColorFromUnit(1.1, 1.1, 1.1), 0xFFFFFF);
}

// The two rules agree on 0 and 1 and part elsewhere: neither stands in for the other.
TEST(UnitColorTest, TheTwoRulesSideBySide) {
  struct Case {
    double unit;
    int times255, times256;
  } cases[] = {
      {0.0, 0, 0},         {1.0, 255, 255},  {0.5, 127, 128},  {0.499999, 127, 127}, {0.25, 63, 64},
      {-0.2, 205, 255},    {1.1, 24, 255},   {2.0, 254, 255},  {-1.0, 1, 255},       {-0.001, 0, 0},
      {1e30, 0, 0},        {-1e30, 0, 0},    {std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {std::numeric_limits<double>::infinity(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnitTo255Byte(c.unit), c.times255) << c.unit;
    EXPECT_EQ(UnitToByte(c.unit), c.times256) << c.unit;
  }
}

}  // namespace
