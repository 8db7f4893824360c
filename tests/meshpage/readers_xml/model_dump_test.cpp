// Model dumps: names, numbering, the folder of the day, the setting that
// opens the folder on the first dump, and the files as the OBJ writer makes them.
#include "meshpage/readers_xml/model_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/folders/folders.h"
#include "lib/settings/ini.h"
#include "lib/text/encoding.h"
#include "platform/clock.h"
#include "tests/meshpage/readers_xml/collada_fixtures.h"
#include "tests/support/env_var.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-14 12:34:56 UTC
constexpr int64_t kNow = 1797251696;

GonsA Parts(size_t n) {
  GonsA model;
  for (size_t i = 0; i < n; ++i) {
    Gons part;
    part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    part.faces = {{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}};
    model.push_back(part);
  }
  return model;
}

class ModelDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + scratch_.Join("opened.txt") + "'\n");
    chmod(scratch_.Join("opener.sh").c_str(), 0755);
    ResetPreferenceChoiceForTest();
  }
  void TearDown() override { ResetPreferenceChoiceForTest(); }

  void SetPreference(const std::string& line) {
    scratch_.Write("docs/Temp/Tarnwell/_Setting/Tarnwell.ini", "[Preference]\r\n" + line + "\r\n");
  }
  std::string Opened() const { return scratch_.Exists("opened.txt") ? scratch_.Read("opened.txt") : ""; }

  testsupport::Scratch scratch_;
  testsupport::EnvVar opener_{"TARNWELL_OPENER", scratch_.Join("opener.sh").c_str()};
  testsupport::ScopedTimeZone tz_{"UTC"};
  plat::FakeClock clock_{kNow};
  plat::ScopedClock scoped_clock_{&clock_};
};

TEST_F(ModelDumpTest, NamesAndNumbers) {
  collada_test::CaughtDumps dumps;
  EXPECT_FALSE(DumpQMO(GonsA()));
  EXPECT_EQ(DumpCounter(), 0u);  // nothing happened
  EXPECT_TRUE(DumpQMO(Parts(1)));
  EXPECT_TRUE(DumpQMO(Parts(12)));
  EXPECT_TRUE(DumpQMO(Parts(1)[0]));  // one part, never a count
  clock_.Advance(24 * 3600 * 1000);   // a new day: the counter goes on
  EXPECT_TRUE(DumpQMO(Parts(2)));
  EXPECT_EQ(dumps.Names(),
            (std::vector<std::string>{"1234_0000.qmo", "1234_0001.12.qmo", "1234_0002.qmo", "1234_0003.2.qmo"}));
  // The folder of the day at each dump.
  EXPECT_NE(dumps.dumps()[0].path.find("/20261214/1234_0000.qmo"), std::string::npos);
  EXPECT_NE(dumps.dumps()[3].path.find("/20261215/1234_0003.2.qmo"), std::string::npos);
  EXPECT_EQ(dumps.dumps()[1].model.size(), 12u);

  // The part is lent to the dump and comes back whole.
  Gons part = Parts(1)[0];
  EXPECT_TRUE(DumpPart(part));
  EXPECT_EQ(part.vertices.size(), 3u);
  EXPECT_EQ(dumps.dumps().back().model[0].faces, part.faces);
}

TEST_F(ModelDumpTest, TheWidthFourIsAMinimum) {
  collada_test::CaughtDumps dumps(9999);
  DumpQMO(Parts(1));
  DumpQMO(Parts(3));
  EXPECT_EQ(dumps.Names(), (std::vector<std::string>{"1234_9999.qmo", "1234_10000.3.qmo"}));
}

TEST_F(ModelDumpTest, TheFileAsTheWriterMakesIt) {
  // Through the OBJ writer: a ".qmo" with its materials, in the dated work folder.
  const uint64_t before = DumpCounter();
  SetDumpCounterForTest(0);
  EXPECT_TRUE(DumpQMO(Parts(2)));
  const fs::path folder = fs::path(scratch_.Join("tmp")) / "Tarnwell.tmp";
  std::vector<fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) found.push_back(e.path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].filename(), "1234_0000.2.qmo");
  EXPECT_EQ(found[0].parent_path().filename(), "20261214");
  const std::string text = testsupport::ReadWholeFile(found[0]);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(text.find("mtllib  1234_0000.2.qmo"), std::string::npos);
  EXPECT_NE(text.find("newmtl"), std::string::npos);
  SetDumpCounterForTest(before);
}

// Another run dumps into the same folder with a counter of its own: a name
// it holds is skipped, and its file stays as it wrote it.
TEST_F(ModelDumpTest, ANameAnotherRunHoldsIsSkipped) {
  const uint64_t before = DumpCounter();
  SetDumpCounterForTest(0);
  const std::string folder = TextToUtf8(GetDateFolder());
  std::ofstream(folder + "1234_0000.2.qmo") << "another run's";
  std::ofstream(folder + "1234_0001.2.qmo") << "another run's";
  EXPECT_TRUE(DumpQMO(Parts(2)));
  EXPECT_EQ(DumpCounter(), 3u);  // the next dump goes on after the one taken
  EXPECT_EQ(testsupport::ReadWholeFile(folder + "1234_0000.2.qmo"), "another run's");
  EXPECT_EQ(testsupport::ReadWholeFile(folder + "1234_0001.2.qmo"), "another run's");
  EXPECT_NE(testsupport::ReadWholeFile(folder + "1234_0002.2.qmo").find("mtllib  1234_0002.2.qmo"), std::string::npos);
  SetDumpCounterForTest(before);
}

TEST_F(ModelDumpTest, FirstDumpOpensTheFolderWhenSet) {
  struct Case {
    const char* setting;
    bool opens;
  };
  const Case cases[] = {
      {nullptr, false},
      {"is_open_dump_qmo=0", false},
      {"is_open_dump_qmo=", false},
      {"is_open_dump_qmo=abc", false},
      {"is_open_dump_qmo=1", true},
      {"is_open_dump_qmo=2", true},
      {"is_open_dump_qmo= 7x", true},
      {"is_open_dump_qmo=-1", true},
      {"is_open_dump_qmo=65536", false},  // narrowed to 16 bits
      {"is_open_dump_qmo=99999999999999999999", true},
  };
  for (const Case& c : cases) {
    const std::string what = c.setting ? c.setting : "(absent)";
    if (c.setting) SetPreference(c.setting);
    fs::remove(scratch_.Join("opened.txt"));
    EXPECT_EQ(IsPreferenceSet("open_dump_qmo"), c.opens) << what;
    collada_test::CaughtDumps dumps;
    DumpQMO(GonsA());  // no dump, no folder
    EXPECT_EQ(Opened(), "") << what;
    DumpQMO(Parts(1));
    DumpQMO(Parts(1));
    const std::vector<std::string> opened = {dumps.dumps()[0].path.substr(0, dumps.dumps()[0].path.rfind('/') + 1)};
    EXPECT_EQ(Opened(), c.opens ? opened[0] + "\n" : "") << what;
    fs::remove(scratch_.Join("docs/Temp/Tarnwell/_Setting/Tarnwell.ini"));
  }
}

// Without a desktop the first dump says where the dumps are, once a run.
TEST_F(ModelDumpTest, ADumpFolderTheDesktopCannotOpenIsSaid) {
  SetPreference("is_open_dump_qmo=1");
  testsupport::EnvVar opener("TARNWELL_OPENER", scratch_.Join("no-such-opener").c_str());
  collada_test::CaughtDumps dumps;
  testing::internal::CaptureStderr();
  DumpQMO(Parts(1));
  DumpQMO(Parts(1));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string folder = dumps.dumps()[0].path.substr(0, dumps.dumps()[0].path.rfind('/') + 1);
  EXPECT_EQ(err, "meshpage: the dump folder could not be opened: " + folder + "\n");
}

TEST_F(ModelDumpTest, LaterDumpsNeverOpenEvenWhenTheFirstFailed) {
  SetPreference("is_open_dump_qmo=1");
  collada_test::CaughtDumps dumps;
  SetDumpWriter([](const GonsA&, const Text&) { return false; });
  EXPECT_FALSE(DumpQMO(Parts(1)));  // opened, then failed to write
  EXPECT_EQ(DumpCounter(), 1u);     // counted all the same
  fs::remove(scratch_.Join("opened.txt"));
  DumpQMO(Parts(1));
  EXPECT_EQ(Opened(), "");
}

}  // namespace
