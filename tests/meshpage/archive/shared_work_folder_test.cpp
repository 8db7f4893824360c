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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/folders/folders.h"
#include "lib/log_sink/log_sink.h"
#include "meshpage/app/convert_driver.h"
#include "platform/clock.h"
#include "tests/meshpage/archive/archive_fixtures.h"
#include "tests/support/held_unpack.h"
#include "tests/support/numbered_names.h"
#include "tests/support/small_disk.h"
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
std::string Obj(int faces) { return testsupport::TrianglesObj(faces); }

using testsupport::FaceLines;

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
      const std::string folder = testsupport::OpenedFolder(runs[i].opened);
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

// One triangle with a 2 x 2 grey texture: its bitmap goes into a convert
// folder, and the first convert folder of a run queues every folder of the
// work area for tidying at the run's end.
std::string TexturedAmf() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<amf unit=\"millimeter\"><object id=\"1\"><mesh><vertices>"
         "<vertex><coordinates><x>0</x><y>0</y><z>0</z></coordinates></vertex>"
         "<vertex><coordinates><x>1</x><y>0</y><z>0</z></coordinates></vertex>"
         "<vertex><coordinates><x>0</x><y>1</y><z>0</z></coordinates></vertex></vertices>"
         "<volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3><texmap rtexid=\"1\" gtexid=\"1\" btexid=\"1\">"
         "<utex1>0</utex1><utex2>1</utex2><utex3>0</utex3><vtex1>0</vtex1><vtex2>0</vtex2><vtex3>1</vtex3>"
         "</texmap></triangle></volume></mesh></object>"
         "<texture id=\"1\" width=\"2\" height=\"2\" depth=\"1\" type=\"grayscale\">CBAgQA==</texture></amf>\n";
}

// A live run's folders that it has not yet filled are its own while it
// lives: a run that converts a textured AMF (whose first convert folder
// queues every folder of the work area for tidying) and ends meanwhile
// leaves them.
TEST_F(SharedWorkFolder, ALiveRunsEmptyFoldersOutliveAnotherRunsTidying) {
  s_.Write("in_b/tex.amf", TexturedAmf());
  testsupport::ExpectALiveRunKeepsItsFolders(s_, TW_MESHPAGE_BIN, [&] {
    testsupport::ModelRun b(s_, TW_MESHPAGE_BIN, "b", s_.Join("in_b/tex.amf"));
    EXPECT_TRUE(b.Succeeded()) << b.Errors();
    return b.Succeeded();
  });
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

// A name in use, then one that cannot be made (no room on the disk for
// another folder): the conversion takes no other run's folder, removes
// nothing of it, and says the real reason.
TEST(OutputFolder, NoneWhenTheNextNameCannotBeMadeWithTheReason) {
  testsupport::Scratch s;
  testsupport::SmallDisk disk(s.Join("disk"), 1 << 20, 64);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  testsupport::EnvVar tmp("TMPDIR", s.Join("disk").c_str());
  testsupport::EnvVar opener("TARNWELL_OPENER", "true");
  ScopedLogSink quiet([](const Text&) { return true; });
  testsupport::ScopedTimeZone tz("UTC");
  plat::FakeClock clock(1797251696);  // 12:34:56
  plat::ScopedClock scoped(&clock);
  s.Write("m.obj", "mtllib m.mtl\nusemtl t\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n");
  s.Write("m.mtl", "newmtl t\nmap_Kd tex.png\n");
  s.Write("tex.png", std::string("\x89PNG\r\n\x1a\n", 8) + "this run's");
  const std::string dated = GetDateFolder();
  fs::create_directories(dated + "123456");
  std::ofstream(dated + "123456/tex.png") << "the other run's";
  std::ofstream(dated + "123456/m.qmo") << "the other run's model";
  disk.UseEveryInode();
  CapturedErrors errors(s);
  EXPECT_FALSE(ConvertFile(s.Join("m.obj")));
  EXPECT_EQ(errors.Text(), "meshpage: no output folder can be made in " + dated + " (" + std::strerror(ENOSPC) +
                               "), nothing written: " + s.Join("m.obj") + "\n");
  EXPECT_EQ(testsupport::ReadWholeFile(dated + "123456/tex.png"), "the other run's");
  EXPECT_EQ(testsupport::ReadWholeFile(dated + "123456/m.qmo"), "the other run's model");
}

}  // namespace
