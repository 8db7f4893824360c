#include "lib/folders/fresh_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/text/encoding.h"
#include "platform/clock.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"

namespace {

Text T(const std::string& utf8) { return FromUtf8(utf8); }

TEST(FreshNamesTest, NumberedNameKeepsTheExtension) {
  const char* cases[][2] = {{"a.png", "a_3.png"}, {"a.tar.gz", "a.tar_3.gz"}, {"x", "x_3"}, {"d.e/f", "d.e/f_3"}};
  for (const auto& c : cases) EXPECT_EQ(NumberedName(T(c[0]), 3), T(c[1])) << c[0];
}

TEST(FreshNamesTest, DistinctNamesIgnoringCase) {
  std::set<Text> taken;
  const char* names[][2] = {{"a.png", "a.png"},     {"a.png", "a_1.png"}, {"A.PNG", "A_2.PNG"},
                            {"a_1.png", "a_1_1.png"}, {"x", "x"},         {"x", "x_1"}};
  for (const auto& n : names) EXPECT_EQ(TakeDistinctName(T(n[0]), taken), T(n[1])) << n[0];
}

// Names made at 00:00:59 UTC in a scratch folder.
class TimeFolderTest : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  testsupport::ScopedTimeZone zone{"UTC0"};
  plat::FakeClock clock{1699920000 + 59};
  plat::ScopedClock useClock{&clock};
  const Text parent = T(scratch.path());
};

TEST_F(TimeFolderTest, NumberedWhileTheNameIsTaken) {
  EXPECT_EQ(NewTimeFolder(parent + T("/")), parent + T("/000059"));  // no doubled separator
  scratch.Write("000059_1", "a file takes the name too");
  std::filesystem::create_directories(scratch.Join("000059_2"));
  EXPECT_EQ(NewTimeFolder(parent), parent + T("/000059_3"));
}

// The name is taken as it is given: another run in the same second (another
// process, before this one has written anything into its folder) gets the
// next one, never the same folder.
TEST_F(TimeFolderTest, MadeSoNoOtherRunTakesIt) {
  EXPECT_EQ(NewTimeFolder(parent), parent + T("/000059"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Join("000059")));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Join("000059")));
  EXPECT_EQ(NewTimeFolder(parent), parent + T("/000059_1"));
  EXPECT_EQ(NewTimeFolder(parent), parent + T("/000059_2"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Join("000059_2")));
  // Under a parent that is not there the first name comes back unmade, for
  // the caller to make with its parents.
  const Text missing = parent + T("/no/such");
  EXPECT_EQ(NewTimeFolder(missing), missing + T("/000059"));
  EXPECT_FALSE(scratch.Exists("no"));
}

}  // namespace
