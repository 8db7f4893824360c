/*
 * Tests the date helpers. ParseDate reads compiler-style date and time tokens into a std::tm, and
 * FormatTm renders a tm through a format with English month and weekday names under a fixed length
 * limit. FormatTime and FormatNow render 64-bit seconds in the local zone, and FormatNow reads the
 * current time from the scoped clock the test sets.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "lib/text/strings.h"
#include "platform/clock.h"
#include "tests/support/time_zone.h"

namespace {

// One expectation for ParseDate, in std::tm's terms: months count from 0 and years from 1900.
struct DateCase {
  const char* name;
  Text text;
  Text format;
  int mon, mday, year, hour, min, sec, wday;
};

TEST(ParseDate, CompilerDateAndTimeForms) {
  // The format argument never decides anything: a token with colons is read as a time and the
  // other tokens as a date. Numbers are kept in 16 bits, so 70000 becomes 70000 - 65536 = 4464 and
  // -1 becomes 65535. A lowercase month name matches nothing and leaves tm_mon at 0, and six
  // tokens are rejected whole.
  const DateCase cases[] = {
      {"date", TX("Aug 30 2017"), TX(""), 7, 30, 117, 0, 0, 0, 0},
      {"date whatever the format", TX("Aug 30 2017"), TX("%H:%M:%S"), 7, 30, 117, 0, 0, 0, 0},
      {"extra white space", TX(" Aug  30\t2017\r\n"), TX(""), 7, 30, 117, 0, 0, 0, 0},
      {"time", TX("12:34:56"), TX(""), 0, 0, 0, 12, 34, 56, 0},
      {"time whatever the format", TX("12:34:56"), TX("%b %d %Y"), 0, 0, 0, 12, 34, 56, 0},
      {"names compare exactly", TX("aug 30 2017"), TX(""), 0, 30, 117, 0, 0, 0, 0},
      {"date and time", TX("Wed Aug 30 12:34:56 2017"), TX(""), 7, 30, 117, 12, 34, 56, 3},
      {"date format with missing year", TX("Dec 24"), TX("%b %d %Y"), 11, 24, 0, 0, 0, 0, 0},
      {"long format with missing tokens", TX("Sat Jan"), TX("%a %b %d %H:%M:%S %Y"), 0, 0, 0, 0, 0, 0, 6},
      {"one token with two pieces", TX("12:34"), TX(""), 0, 0, 0, 12, 34, 0, 0},
      {"six tokens take nothing", TX("a b c d e f"), TX(""), 0, 0, 0, 0, 0, 0, 0},
      {"empty", TX(""), TX(""), 0, 0, 0, 0, 0, 0, 0},
      {"numbers cut to 16 bits", TX("Sep 70000 70000"), TX(""), 8, 4464, 4464 - 1900, 0, 0, 0, 0},
      {"a sign negates as unsigned", TX("Sep -1 2000"), TX(""), 8, 65535, 100, 0, 0, 0, 0},
      {"digits then letters", TX("Sep 5th 2000"), TX(""), 8, 5, 100, 0, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    const std::tm tm = ParseDate(c.text, c.format);
    EXPECT_EQ(tm.tm_mon, c.mon) << c.name;
    EXPECT_EQ(tm.tm_mday, c.mday) << c.name;
    EXPECT_EQ(tm.tm_year, c.year) << c.name;
    EXPECT_EQ(tm.tm_hour, c.hour) << c.name;
    EXPECT_EQ(tm.tm_min, c.min) << c.name;
    EXPECT_EQ(tm.tm_sec, c.sec) << c.name;
    EXPECT_EQ(tm.tm_wday, c.wday) << c.name;
    // Day of year and the daylight flag are never filled in.
    EXPECT_EQ(tm.tm_yday, 0) << c.name;
    EXPECT_EQ(tm.tm_isdst, 0) << c.name;
  }
}

// The shared Wednesday sample for the formatting checks: tm_year counts from 1900 and tm_mon from
// 0.
std::tm Sample() {
  std::tm tm{};
  tm.tm_year = 117;
  tm.tm_mon = 7;
  tm.tm_mday = 30;
  tm.tm_hour = 12;
  tm.tm_min = 34;
  tm.tm_sec = 56;
  tm.tm_wday = 3;
  return tm;
}

TEST(FormatTm, CTimeLocaleAndLimit) {
  const std::tm tm = Sample();
  EXPECT_EQ(FormatTm(tm, TX("%Y%m%d")), TX("20170830"));
  EXPECT_EQ(FormatTm(tm, TX("%H%M%S")), TX("123456"));
  EXPECT_EQ(FormatTm(tm, TX("%m%d_%H")), TX("0830_12"));
  EXPECT_EQ(FormatTm(tm, TX("%a %b %d")), TX("Wed Aug 30"));
  EXPECT_EQ(FormatTm(tm, TX("%Y年%m月 表")), TX("2017年08月 表"));
  EXPECT_EQ(FormatTm(tm, TX("")), TX(""));
  EXPECT_EQ(FormatTm(tm, TX("%%")), TX("%"));
  EXPECT_EQ(FormatTm(tm, TX("a%")), TX("a"));  // a stray '%' is dropped, never read past
  std::tm odd{};
  odd.tm_mon = -5;
  odd.tm_wday = 99;
  // A month or weekday outside its range prints as a question mark instead of indexing past the
  // name tables.
  EXPECT_EQ(FormatTm(odd, TX("%b%a")), TX("??"));
  // The result must fit 255 units with its terminator.
  EXPECT_EQ(FormatTm(tm, Text(254, TX('x'))), Text(254, TX('x')));
  EXPECT_EQ(FormatTm(tm, Text(255, TX('x'))), TX(""));
  EXPECT_EQ(FormatTm(tm, Text(250, TX('x')) + TX("%Y")), Text(250, TX('x')) + TX("2017"));
  EXPECT_EQ(FormatTm(tm, Text(251, TX('x')) + TX("%Y")), TX(""));
  // ReformatDate parses with the third argument's format and prints with the second.
  EXPECT_EQ(ReformatDate(TX("Aug 30 2017"), TX("%Y_%m"), TX("%b %d %Y")), TX("2017_08"));
}

TEST(FormatTime, SixtyFourBitValuesAndTheClock) {
  // The scoped clock makes FormatNow read this instant instead of the system time.
  plat::FakeClock fake(int64_t{2524608000});  // 2050-01-01
  plat::ScopedClock scoped(&fake);
  {
    testsupport::ScopedTimeZone zone("UTC");
    // In UTC, zero seconds formats as the epoch itself; the second value is past the signed 32-bit
    // range and still formats.
    EXPECT_EQ(FormatTime(0, TX("%Y-%m-%d %H:%M:%S")), TX("1970-01-01 00:00:00"));
    EXPECT_EQ(FormatTime(int64_t{4102444800}, TX("%Y%m%d")), TX("21000101"));  // beyond 2038
    EXPECT_EQ(FormatNow(TX("%Y/%m/%d %H")), TX("2050/01/01 00"));
  }
  // Local time: nine hours ahead in Japan.
  testsupport::ScopedTimeZone zone("JST-9");
  EXPECT_EQ(FormatTime(0, TX("%Y-%m-%d %H:%M:%S")), TX("1970-01-01 09:00:00"));
  EXPECT_EQ(FormatNow(TX("%Y/%m/%d %H")), TX("2050/01/01 09"));
}

}  // namespace
