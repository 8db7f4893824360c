#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockMovesOnlyWhenTold) {
  plat::FakeClock fake(1000, 50);
  plat::ScopedClock scoped(&fake);
  EXPECT_EQ(plat::GetClock().Now(), 1000);
  plat::GetClock().SleepMs(2500);
  EXPECT_EQ(plat::GetClock().TickMs(), 2550u);
  EXPECT_EQ(plat::GetClock().Now(), 1002);
}

TEST(Clock, LocalTimeIsSixtyFourBit) {
  std::tm tm{};
  setenv("TZ", "UTC", 1);
  tzset();
  ASSERT_TRUE(plat::LocalTime(int64_t{4102444800}, tm));  // 2100-01-01
  EXPECT_EQ(tm.tm_year, 200);
}
