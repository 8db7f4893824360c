/*
 * Tests that a FakeClock installed through ScopedClock advances only when told to, and that
 * LocalTime handles times past 32 bits in the zone that is set.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "tests/support/time_zone.h"

TEST(Clock, FakeClockMovesOnlyWhenTold) {
  // Sleeping 2500 ms moves the tick count from 50 to 2550 and the clock from 1000 to 1002 seconds.
  plat::FakeClock fake(1000, 50);
  plat::ScopedClock scoped(&fake);
  EXPECT_EQ(plat::GetClock().Now(), 1000);
  plat::GetClock().SleepMs(2500);
  EXPECT_EQ(plat::GetClock().TickMs(), 2550u);
  EXPECT_EQ(plat::GetClock().Now(), 1002);
}

TEST(Clock, LocalTimeIsSixtyFourBit) {
  std::tm tm{};
  {
    testsupport::ScopedTimeZone zone("UTC");
    ASSERT_TRUE(plat::LocalTime(int64_t{4102444800}, tm));  // 2100-01-01
    // tm_year counts from 1900, so 200 here.
    EXPECT_EQ(tm.tm_year, 200);
  }
  // The local zone, not UTC: 2099-12-31 23:59:59 UTC is the next morning in Japan.
  testsupport::ScopedTimeZone zone("JST-9");
  ASSERT_TRUE(plat::LocalTime(int64_t{4102444799}, tm));
  EXPECT_EQ(tm.tm_year, 200);
  EXPECT_EQ(tm.tm_yday, 0);
  // Nine hours ahead of UTC, 23:59 moves to 08:59 on day 0 of the next year.
  EXPECT_EQ(tm.tm_hour, 8);
  EXPECT_EQ(tm.tm_min, 59);
}
