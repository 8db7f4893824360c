// meshpage from its prompt to the files on disk: models chosen on standard
// input, the output folder with the ".qmo", the textures and the page, the
// template, and the explorer request (a recording opener).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/folders/folders.h"
#include "meshpage/app/front_end.h"
#include "lib/files/paths.h"
#include "meshpage/io/obj_writer.h"
#include "meshpage/app/page_writer.h"
#include "platform/clock.h"
#include "tests/support/dialog_streams.h"
#include "tests/support/env_var.h"
#include "tests/support/locale.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"
#include "tests/support/whole_file.h"

namespace {

using testsupport::ReadWholeFile;

namespace fs = std::filesystem;

// 2026-12-14 12:34:56 UTC
constexpr int64_t kNow = 1797251696;

void Replace(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + scratch_.Join("opened.txt") + "'\n");
    chmod(scratch_.Join("opener.sh").c_str(), 0755);
    opener_ = std::make_unique<testsupport::EnvVar>("TARNWELL_OPENER", scratch_.Join("opener.sh").c_str());
    ResetLastChosenPath();
  }

  // Runs the program with these answers to its prompt (and these arguments
  // after its own path); returns what it wrote on the error stream.
  std::string Run(const std::string& answers, std::vector<std::string> arguments = {}) {
    testsupport::DialogStreams dialog(answers);
    // In this process the program is the test binary.
    arguments.insert(arguments.begin(), fs::read_symlink("/proc/self/exe").string());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(MeshpageMain(static_cast<int>(arguments.size()), argv.data()), 0);
    return dialog.Written();
  }

  fs::path Work() const {
    return fs::path(scratch_.Join("tmp")) / "Tarnwell.tmp" / fs::read_symlink("/proc/self/exe").stem();
  }

  // Every file below the work folder, relative, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    if (!fs::exists(Work())) return out;
    for (const auto& e : fs::recursive_directory_iterator(Work()))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), Work()).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // A written file with the run's own values (scratch folder, build stamps)
  // replaced by names, so it can be compared with a committed golden file.
  std::string Normalized(const fs::path& p) const {
    const ObjStamps stamps = BuildObjStamps();
    // Line by line: the source and the build stamps can be the same text.
    std::string text;
    std::istringstream lines(ReadWholeFile(p));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("OBJ Exporter") != std::string::npos) Replace(line, stamps.sourceTime, "@SOURCE_TIME@");
      if (line.find("EXE") != std::string::npos) {
        Replace(line, stamps.buildDate + " " + stamps.buildTime, "@BUILD_DATE@ @BUILD_TIME@");
        Replace(line, stamps.programPath, "@PROGRAM@");
      }
      text += line + (lines.eof() ? "" : "\n");
    }
    Replace(text, scratch_.path(), "@SCRATCH@");
    Replace(text, std::string(TW_SOURCE_DIR), "@SOURCE@");
    return text;
  }

  void ExpectGolden(const fs::path& written, const std::string& golden) const {
    const fs::path file = fs::path(TW_SOURCE_DIR) / "tests/meshpage/app/golden/end_to_end" / golden;
    const std::string actual = Normalized(written);
    if (std::getenv("TW_UPDATE_GOLDEN")) {
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, ReadWholeFile(file)) << "golden file " << golden;
  }

  testsupport::Scratch scratch_;
  testsupport::ScopedTimeZone tz_{"UTC"};
  plat::FakeClock clock_{kNow};
  plat::ScopedClock scoped_clock_{&clock_};
  std::unique_ptr<testsupport::EnvVar> opener_;
};

const std::string kSamples = std::string(TW_SOURCE_DIR) + "/samples/";

TEST_F(EndToEnd, TexturedCubeFromThePrompt) {
  Run(kSamples + "textured_cube/textured_cube.obj\n");
  const std::vector<std::string> expected = {
      "20261214/123456/checker.png",
      "20261214/123456/textured_cube.html",
      "20261214/123456/textured_cube.qmo",
      "w_Conf/three_js_2021_08.html",
  };
  EXPECT_EQ(Files(), expected);
  const fs::path out = Work() / "20261214/123456";
  ExpectGolden(out / "textured_cube.qmo", "textured_cube.qmo");
  ExpectGolden(out / "textured_cube.html", "textured_cube.html");
  EXPECT_EQ(ReadWholeFile(out / "checker.png"), ReadWholeFile(kSamples + "textured_cube/checker.png"));

  // The byte-order mark is in the model text only; every line ends in CR LF.
  const std::string qmo = ReadWholeFile(out / "textured_cube.qmo");
  const std::string page = ReadWholeFile(out / "textured_cube.html");
  const std::string tmpl = ReadWholeFile(Work() / "w_Conf/three_js_2021_08.html");
  EXPECT_EQ(qmo.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(page.rfind("\xEF\xBB\xBF", 0), 0u);
  for (const std::string* text : {&qmo, &page, &tmpl}) {
    for (size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] == '\n') {
        ASSERT_TRUE(i > 0 && (*text)[i - 1] == '\r') << "bare LF at " << i;
      }
    }
  }
  // The template: 54 lines, ending in two CR LF pairs.
  size_t lines = 0;
  for (size_t at = tmpl.find("\r\n"); at != std::string::npos; at = tmpl.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 54u);
  EXPECT_EQ(tmpl.substr(tmpl.size() - 4), "\r\n\r\n");

  // The explorer was asked to show the output folder.
  EXPECT_EQ(ReadWholeFile(scratch_.Join("opened.txt")), out.string() + "\n");
}

// The program takes the user's locale at start; one with a decimal comma
// changes nothing in the files it writes.
TEST_F(EndToEnd, TheSameFilesUnderALocaleWithADecimalComma) {
  testsupport::ScopedLocale restore("C");
  {
    testsupport::ScopedLocale german;
    ASSERT_TRUE(german.ok()) << german.missing();
  }
  testsupport::EnvVar lang("LC_ALL", testsupport::kCommaLocale);
  Run(kSamples + "textured_cube/textured_cube.obj\n");
  ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));  // the program's own setting
  const fs::path out = Work() / "20261214/123456";
  ExpectGolden(out / "textured_cube.qmo", "textured_cube.qmo");
  ExpectGolden(out / "textured_cube.html", "textured_cube.html");
}

TEST_F(EndToEnd, SeveralModelsThenCancel) {
  // Two models in the same second get their own folders; the empty line ends
  // the program before the third.
  const std::string err = Run(kSamples + "house/house.obj\n" + kSamples + "textured_cube/textured_cube.obj\n\n" +
                              kSamples + "house/house.obj\n");
  const std::vector<std::string> expected = {
      "20261214/123456/house.html",
      "20261214/123456/house.qmo",
      "20261214/123456_1/checker.png",
      "20261214/123456_1/textured_cube.html",
      "20261214/123456_1/textured_cube.qmo",
      "w_Conf/three_js_2021_08.html",
  };
  EXPECT_EQ(Files(), expected);
  ExpectGolden(Work() / "20261214/123456/house.qmo", "house.qmo");
}

// A name code page 932 cannot hold is reported and skipped: the session goes
// on with the next line, and an argument is not dropped silently either.
TEST_F(EndToEnd, NamesCodePage932CannotHoldAreReportedAndSkipped) {
  testing::internal::CaptureStderr();
  const std::string prompt =
      Run("caf\xC3\xA9.obj\n" + kSamples + "house/house.obj\n", {"caf\xC3\xA9.stl", "plain.obj"});
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<std::string> expected = {
      "20261214/123456/house.html",
      "20261214/123456/house.qmo",
      "w_Conf/three_js_2021_08.html",
  };
  EXPECT_EQ(Files(), expected);
  EXPECT_NE(err.find("cannot be held in code page 932: caf\xC3\xA9.stl"), std::string::npos) << err;
  EXPECT_NE(err.find("cannot be held in code page 932: " + fs::current_path().string() + "/caf\xC3\xA9.obj"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("plain.obj"), std::string::npos) << err;
}

TEST_F(EndToEnd, ModelWithoutExtentCreatesNothing) {
  scratch_.Write("point.obj", "v 1 2 3\nv 1 2 3\nf 1 2 1\n");
  scratch_.Write("empty.obj", "");
  Run(scratch_.Join("point.obj") + "\n" + scratch_.Join("empty.obj") + "\n" + scratch_.Join("missing.obj") + "\n");
  EXPECT_EQ(Files(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(scratch_.Join("opened.txt")));
}

TEST_F(EndToEnd, RerunRescuesThePage) {
  Run(kSamples + "house/house.obj\n");
  // The same second again: a fresh folder, so the first page stays.
  Run(kSamples + "house/house.obj\n");
  const fs::path page = Work() / "20261214/123456/house.html";
  EXPECT_TRUE(fs::exists(page));
  EXPECT_TRUE(fs::exists(Work() / "20261214/123456_1/house.html"));
  // A page written again in place is first copied to the rescue folder.
  std::ofstream(page, std::ios::binary) << "old page";
  ASSERT_TRUE(Export_HTML(ChangeExt(page.string(), "qmo"), Box3d(Vec3d{0, 0, 0}, Vec3d{1, 1, 1})));
  std::vector<std::string> rescued;
  const fs::path rescue = fs::path(scratch_.Join("tmp")) / "Rescue";
  for (const auto& e : fs::recursive_directory_iterator(rescue))
    if (e.is_regular_file()) rescued.push_back(ReadWholeFile(e.path()));
  EXPECT_EQ(rescued, std::vector<std::string>{"old page"});
  EXPECT_NE(ReadWholeFile(page), "old page");
}

}  // namespace
