// Runs of the real program that share one work folder. Side by side, in one
// user's environment: eight meshpage processes started at once with one work folder,
// each given an archive named "model.zip" (each a different archive in a
// folder of its own, each of its own face count), with the unzip tool on
// PATH and with no tool at all (unpacked in process). Each run must write its
// own archive's model; and eight runs of the same archive at once must all
// succeed. Runs that chose their unpacking folders by looking first shared
// them, and wrote another run's model, or none. And when earlier runs hold
// every name an archive's folder can have, the run says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/folders/folders.h"
#include "lib/log_sink/log_sink.h"
#include "meshpage/app/convert_driver.h"
#include "platform/clock.h"
#include "tests/meshpage/archive/archive_fixtures.h"
#include "tests/support/numbered_names.h"
#include "tests/support/time_zone.h"
#include "tests/support/whole_file.h"

extern char** environ;

namespace {

using namespace archive_test;
namespace fs = std::filesystem;

constexpr int kRuns = 8;
// Rounds of eight runs: one round shows a shared folder most of the time, a few nearly always.
constexpr int kRounds = 3;

// The faces of archive i: every archive its own count.
int FacesOf(int i) { return 5 + 3 * i; }

// An OBJ of that many separate triangles.
std::string Obj(int faces) {
  std::string text;
  for (int k = 0; k < faces; ++k)
    text += "v " + std::to_string(k) + " 0 0\nv " + std::to_string(k + 1) + " 0 0\nv " + std::to_string(k) + " 1 0\n";
  for (int k = 0; k < faces; ++k)
    text += "f " + std::to_string(3 * k + 1) + " " + std::to_string(3 * k + 2) + " " + std::to_string(3 * k + 3) + "\n";
  return text;
}

int FaceLines(const std::string& qmo) {
  int faces = 0;
  for (size_t at = 0; at < qmo.size();) {
    const size_t end = qmo.find('\n', at);
    if (qmo.compare(at, 2, "f ") == 0) ++faces;
    at = end == std::string::npos ? qmo.size() : end + 1;
  }
  return faces;
}

// One meshpage process, waiting on its standard input for the path.
struct Conversion {
  pid_t pid = -1;
  int input = -1;
  std::string opened;  // where its opener writes the folder it was asked to open
  std::string errors;  // its error stream
};

class SharedWorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$OPENED_TO\"\n");
    chmod(s_.Join("opener.sh").c_str(), 0755);
    for (int i = 0; i < kRuns; ++i)
      WriteZip(s_, "in" + std::to_string(i) + "/model.zip", {ZipFile("model.obj", Obj(FacesOf(i)), true)});
  }

  Conversion Start(int round, int i) const {
    Conversion run;
    const std::string tag = std::to_string(round) + "-" + std::to_string(i);
    run.opened = s_.Join("opened" + tag);
    run.errors = s_.Join("errors" + tag);
    // The environment is made before the fork: the child only runs the program.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("OPENED_TO=", 0) != 0 && v.rfind("TARNWELL_OPENER=", 0) != 0) env.push_back(v);
    }
    env.push_back("OPENED_TO=" + run.opened);
    env.push_back("TARNWELL_OPENER=" + s_.Join("opener.sh"));
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = TW_MESHPAGE_BIN;
    char* argv[] = {program.data(), nullptr};
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    const int err = open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    run.pid = fork();
    if (run.pid == 0) {
      dup2(pipeEnds[0], 0);
      dup2(err, 1);
      dup2(err, 2);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    close(pipeEnds[0]);
    close(err);
    run.input = pipeEnds[1];
    return run;
  }

  // Starts the runs, then hands each its archive, all at once; expects every
  // run to end with status 0 and to have written the faces of its archive.
  void ConvertSideBySide(const std::string& way, int round, const std::vector<int>& archives) {
    std::vector<Conversion> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back(Start(round, i));
    for (int i = 0; i < kRuns; ++i) {
      ASSERT_GT(runs[i].pid, 0);
      const std::string line = s_.Join("in" + std::to_string(archives[i]) + "/model.zip") + "\n";
      EXPECT_EQ(write(runs[i].input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    for (Conversion& run : runs) close(run.input);
    for (int i = 0; i < kRuns; ++i) {
      const std::string what = way + ", round " + std::to_string(round) + ", run " + std::to_string(i);
      int status = -1;
      ASSERT_EQ(waitpid(runs[i].pid, &status, 0), runs[i].pid);
      const std::string errors = testsupport::ReadWholeFile(runs[i].errors);
      EXPECT_EQ(errors.find("no model read"), std::string::npos) << what << "\n" << errors;
      const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      EXPECT_TRUE(done) << what << "\n" << errors;
      if (!done) continue;
      // The opener is not waited for past a moment: it may end after the program.
      std::string folder;
      for (int wait = 0; wait < 1500; ++wait) {
        folder = fs::exists(runs[i].opened) ? testsupport::ReadWholeFile(runs[i].opened) : "";
        if (!folder.empty() && folder.back() == '\n') break;
        usleep(20000);
      }
      if (!folder.empty()) folder.pop_back();
      ASSERT_FALSE(folder.empty()) << what << ": no folder opened\n" << errors;
      EXPECT_EQ(FaceLines(testsupport::ReadWholeFile(folder + "/model.qmo")), FacesOf(archives[i])) << what;
    }
  }

  void EveryWay(const std::string& way) {
    std::vector<int> own, same(kRuns, 0);
    for (int i = 0; i < kRuns; ++i) own.push_back(i);
    for (int round = 0; round < kRounds; ++round) {
      ConvertSideBySide(way + ", each its own archive", round, own);
      ConvertSideBySide(way + ", all the same archive", round, same);
    }
    // Every unpacking has a folder of its own, and nothing else is left in zip_func.
    size_t unpacked = 0;
    for (const auto& e : fs::directory_iterator(fs::path(s_.Join("tmp")) / "Tarnwell.tmp" / "meshpage" / "zip_func")) {
      EXPECT_TRUE(fs::exists(e.path() / "model.obj")) << e.path();
      ++unpacked;
    }
    EXPECT_EQ(unpacked, static_cast<size_t>(2 * kRounds * kRuns)) << way;
  }

  testsupport::Scratch s_;
};

TEST_F(SharedWorkFolder, SameNamedArchivesWithTheUnzipTool) {
  ToolPath path(s_, {{"unzip", ""}});
  EveryWay("unzip");
  EXPECT_NE(path.Runs("unzip"), "");
}

TEST_F(SharedWorkFolder, SameNamedArchivesUnpackedInProcess) {
  ToolPath path(s_, {});
  EveryWay("in process");
}

TEST_F(SharedWorkFolder, EveryFolderNameInUseIsSaidAsSuch) {
  ToolPath path(s_, {});
  const std::string zipFunc = s_.Join("tmp/Tarnwell.tmp/meshpage/zip_func");
  s_.Write("tmp/Tarnwell.tmp/meshpage/zip_func/model.zip", "in use");
  testsupport::FillNumberedNeighbours(zipFunc + "/model.zip");
  Conversion run = Start(0, 0);
  ASSERT_GT(run.pid, 0);
  const std::string archive = s_.Join("in0/model.zip");
  const std::string line = archive + "\n";
  EXPECT_EQ(write(run.input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  close(run.input);
  int status = -1;
  ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  const std::string errors = testsupport::ReadWholeFile(run.errors);
  EXPECT_NE(errors.find("\nmeshpage: " + archive + " not unpacked: every folder name from model.zip to model.999.zip "
                        "is in use in " + zipFunc + "\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("\nmeshpage: no model read from it (every folder name to unpack it into is in use), "
                        "nothing written: " + archive + "\n"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("nothing in the archive"), std::string::npos) << errors;
}

// The output folder is taken as the unpacking folders are: with every name of
// the second in use, no folder (and so no file anywhere) is the run's.
TEST(OutputFolder, NoneWhenEveryNameOfTheSecondIsInUse) {
  testsupport::Scratch s;
  testsupport::EnvVar opener("TARNWELL_OPENER", "true");
  ScopedLogSink quiet([](const Text&) { return true; });
  testsupport::ScopedTimeZone tz("UTC");
  plat::FakeClock clock(1797251696);  // 12:34:56
  plat::ScopedClock scoped(&clock);
  s.Write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string dated = GetDateFolder();
  // Files: a file holds a name as a folder does, and thousands of folders are slow to remove.
  std::ofstream(dated + "123456") << "in use";
  for (int n = 1; n < 10000; ++n) std::ofstream(dated + "123456_" + std::to_string(n));
  CapturedErrors errors(s);
  EXPECT_FALSE(ConvertFile(s.Join("m.obj")));
  EXPECT_EQ(errors.Text(), "meshpage: every output folder name of this second is in use in " + dated +
                               ", nothing written: " + s.Join("m.obj") + "\n");
  EXPECT_EQ(testsupport::ReadWholeFile(dated + "123456"), "in use");
}

}  // namespace
