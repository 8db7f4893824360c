/*
 * Checks how a kernel release string splits into major, minor and patch numbers, and how a
 * distribution name is taken from os-release text.
 */
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SysInfo, KernelReleaseNumbers) {
  const struct {
    const char* release;
    bool ok;
    int major, minor, patch;
  } cases[] = {
      {"6.1.0-18-amd64", true, 6, 1, 0},
      {"6.18.44-fc-v1782", true, 6, 18, 44},
      {"5.10", true, 5, 10, 0},
      {"4.19.300.1", true, 4, 19, 300},
      {"7-rc1", true, 7, 0, 0},
      {"99999999999999999999.1", true, 999999, 0, 0},  // a runaway number stops, never overflows
      {"", false, 0, 0, 0},
      {"linux-6.1", false, 0, 0, 0},
  };
  // Parsing reads leading numbers split by dots and stops at the first other character. A missing
  // part is 0, a string that does not start with a digit fails, and a number that runs too long
  // stops at 999999.
  for (const auto& c : cases) {
    plat::KernelVersion k;
    EXPECT_EQ(plat::ParseKernelRelease(c.release, k), c.ok) << c.release;
    // The release string is stored whether or not parsing succeeds.
    EXPECT_EQ(k.release, c.release);
    EXPECT_EQ(k.major, c.major) << c.release;
    EXPECT_EQ(k.minor, c.minor) << c.release;
    EXPECT_EQ(k.patch, c.patch) << c.release;
  }
}

TEST(SysInfo, DistributionName) {
  const struct {
    const char* osRelease;
    const char* name;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12"},
      {"NAME='Arch Linux'\nID=arch\n", "Arch Linux"},
      {"PRETTY_NAME=\"Only Pretty\"\n", "Only Pretty"},
      {"VERSION_ID=3\n", ""},
      {"garbage without equals\n", ""},
      {"", ""},
  };
  // Quotes of either kind are stripped, the Debian case loses its parenthesised part, and text
  // without a name gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(plat::DistributionNameOf(c.osRelease), c.name) << c.osRelease;
}

}  // namespace
