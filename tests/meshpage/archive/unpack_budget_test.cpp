#include "meshpage/archive/unpack_budget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/folders/folders.h"
#include "meshpage/archive/zip_extract.h"
#include "tests/meshpage/archive/archive_fixtures.h"
#include "tests/support/occurrences.h"

namespace {

using namespace archive_test;
namespace fs = std::filesystem;

TEST(UnpackBudget, TheFirstScopeDecidesAndWhatIsUnpackedIsTaken) {
  testsupport::Scratch s;
  ScopedZipLimits limits(SmallLimits());
  s.Write("big.zip", std::string(20000, 'x'));  // may unpack 100 times its size
  s.Write("small.obj", "v");
  const Text big = s.Join("big.zip"), small = s.Join("small.obj");
  // Outside a conversion each archive has its own budget.
  EXPECT_EQ(UnpackedSizeLimit(0, UnpackRoom(big)), 2000000u);
  EXPECT_EQ(UnpackRoom(big).maxEntries, 20u);
  {
    const UnpackBudgetScope conversion(small);
    const UnpackBudgetScope nested(big);  // opened inside: changes nothing
    EXPECT_EQ(UnpackedSizeLimit(0, UnpackRoom(big)), 1u << 20);
    ChargeUnpacked({.entries = 5, .bytes = 1000});
    ChargeUnpacked({.entries = 20, .bytes = 1u << 20});
    EXPECT_EQ(UnpackedSizeLimit(123456, UnpackRoom(big)), 0u);  // whatever the archive's size
    EXPECT_EQ(UnpackRoom(big).maxEntries, 0u);
    EXPECT_FALSE(UnpackingStopped());
  }
  EXPECT_EQ(UnpackedSizeLimit(0, UnpackRoom(small)), 1u << 20);
}

class UnpackBudgetTest : public ::testing::Test {
 protected:
  std::string Target(const std::string& name) const { return GetWorkFolder() + "zip_func/" + name; }
  testsupport::Scratch s_;
  ScopedZipLimits limits_{SmallLimits()};  // 1 MiB and 20 entries for a small file
};

// Archives unpacked one after the other in one conversion draw on one budget,
// by a tool or in process: the one that needs more than is left is stopped,
// what it unpacked removed, the error stream says so once, and no archive
// after it is unpacked.
TEST_F(UnpackBudgetTest, TheArchivesOfAConversionShareIt) {
  const std::string zeros(600 << 10, '\0');
  ZipItem liar = ZipFile("b.bin", zeros, true);
  liar.declaredSize = 10;
  std::vector<ZipItem> many;
  for (int i = 0; i < 12; ++i) many.push_back(ZipFile("f" + std::to_string(i), "x"));
  struct Case {
    const char* what;
    std::vector<ZipItem> first, second;
    const char* line;       // in the debug dump
    bool toolRunsTwice;     // the second archive got as far as the tool
  } const cases[] = {
      {"declares more than is left", {ZipFile("a.bin", zeros, true)}, {ZipFile("b.bin", zeros, true)},
       "declares 614400 unpacked bytes, more than 434176", false},
      {"unpacks to more than is left", {ZipFile("a.bin", zeros, true)}, {liar}, "unpacks to more than 434176 bytes", true},
      {"more entries than are left", many, many, "more than 8 entries (12)", false},
  };
  const std::string chosen = WriteZip(s_, "chosen.zip", {});
  for (const bool tool : {true, false}) {
    for (const Case& c : cases) {
      const std::string way = std::string(c.what) + (tool ? " (unzip)" : " (in process)");
      fs::remove_all(GetWorkFolder());
      fs::remove(s_.Join("unzip.log"));
      ToolPath path(s_, tool ? std::vector<ToolPath::Tool>{{"unzip", ""}} : std::vector<ToolPath::Tool>{});
      const std::string a = WriteZip(s_, "a.zip", c.first), b = WriteZip(s_, "b.zip", c.second);
      const std::string small = WriteZip(s_, "c.zip", {ZipFile("c.obj", "v")});
      DebugLines log;
      CapturedErrors errors(s_);
      {
        const UnpackBudgetScope conversion(chosen);
        EXPECT_EQ(ExtractZip(a), Target("a.zip")) << way;
        EXPECT_EQ(ExtractZip(b), "") << way;
        EXPECT_EQ(ExtractZip(small), "") << way;  // stopped: even what would fit
        EXPECT_TRUE(UnpackingStopped()) << way;
      }
      const std::string printed = errors.Text();
      EXPECT_TRUE(log.Has(c.line)) << way;
      EXPECT_EQ(testsupport::Occurrences(printed, "meshpage: unpacking stopped"), 1u) << way << printed;
      EXPECT_NE(printed.find("may unpack to 1048576 bytes and 20 files and folders"), std::string::npos) << printed;
      EXPECT_NE(printed.find(": " + b + "\n"), std::string::npos) << printed;
      EXPECT_TRUE(fs::exists(Target("a.zip"))) << way;
      EXPECT_FALSE(fs::exists(Target("b.zip"))) << way;
      EXPECT_FALSE(fs::exists(Target("c.zip"))) << way;
      // The work folder holds the first archive's files and nothing else.
      EXPECT_EQ(ListTree(GetWorkFolder(), false).size(), c.first.size()) << way;
      if (tool) {
        EXPECT_EQ(testsupport::Occurrences(path.Runs("unzip"), "-qq\n"), c.toolRunsTwice ? 2u : 1u) << way;
      }
      // The next conversion has a budget of its own.
      const UnpackBudgetScope next(chosen);
      EXPECT_EQ(ExtractZip(small), Target("c.zip")) << way;
    }
  }
}

}  // namespace
