#include "meshpage/model/unit_color.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(UnitColorTest, ComponentTimes255TruncatedLowByte) {
  struct Case {
    double unit;
    int byte;
  };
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

}  // namespace
