// A model or page that could not be written whole never stays under its own
// name: the program converts with a work folder on a small disk (a tmpfs, or
// a file-size limit where mounting is not allowed), with the room running out
// at each file it writes in turn, and is interrupted while it writes a big
// model. Whatever remains is whole, no temporary file remains, a failed
// model leaves no folder behind and no folder is opened for it, and the next
// file of the session gets the disk back. Whatever signal ends it, and a
// reader of its output that goes away, takes the half-written model along.
// A model that does not fit in the memory the program may hold (ulimit -v)
// is said, leaves nothing behind, and the next file is converted.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/meshpage/app/program_fixture.h"
#include "tests/support/binary_stl.h"
#include "tests/support/said_lines.h"
#include "tests/support/sanitizers.h"
#include "tests/support/small_disk.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::SmallDisk;

// A triangle with a texture of 600 bytes (a PNG by its first bytes), and a
// textured grid whose model text is some 150 KB.
void WriteModels(const testsupport::Scratch& s) {
  s.Write("in/tex.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(592, '\0'));
  s.Write("in/tri.mtl", "newmtl m\nmap_Kd tex.png\n");
  s.Write("in/tri.obj", "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl m\nf 1/1 2/2 3/3\n");
  std::string grid = "mtllib tri.mtl\nusemtl m\n";
  constexpr int kSide = 40;
  for (int y = 0; y <= kSide; ++y)
    for (int x = 0; x <= kSide; ++x)
      grid += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + "\nvt " +
              std::to_string(x / double(kSide)) + " " + std::to_string(y / double(kSide)) + "\n";
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const std::string a = std::to_string(y * (kSide + 1) + x + 1), b = std::to_string(y * (kSide + 1) + x + 2),
                        c = std::to_string((y + 1) * (kSide + 1) + x + 1),
                        d = std::to_string((y + 1) * (kSide + 1) + x + 2);
      grid += "f " + a + "/" + a + " " + b + "/" + b + " " + d + "/" + d + "\nf " + a + "/" + a + " " + d + "/" + d +
              " " + c + "/" + c + "\n";
    }
  s.Write("in/grid.obj", grid);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string LastLine(const std::string& text) {
  const size_t end = text.size() >= 2 ? text.size() - 2 : 0;  // before the final CR LF
  const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

enum class Room { kSmallDisk, kFileSizeLimit };

class WholeOutput : public ProgramTest, public ::testing::WithParamInterface<Room> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WriteModels(scratch_);
    disk_ = std::make_unique<SmallDisk>(scratch_.Join("disk"), 1024 * 1024);
    if (GetParam() == Room::kSmallDisk && !disk_->Mounted())
      GTEST_SKIP() << "no tmpfs can be mounted here; the file-size limit case covers this";
    // The work folder, with the settings' template, is on the disk; the
    // documents (the debug dump) are not.
    tmp_ = std::make_unique<testsupport::EnvVar>("TMPDIR", disk_->Folder().c_str());
  }

  // Converts the answers with this much room: free pages on the disk, or the
  // file-size limit in bytes (< 0: all the room there is).
  int Convert(const std::string& answers, int64_t room) {
    fs::remove(scratch_.Join("opened.txt"));
    if (GetParam() == Room::kSmallDisk) {
      if (room >= 0)
        disk_->LeaveFree(static_cast<uint64_t>(room) * SmallDisk::kPage);
      else
        disk_->Empty();
      return RunToEnd(answers);
    }
    disk_->Empty();
    return RunToEnd(answers, room);
  }

  std::string In(const std::string& name) const { return scratch_.Join("in/" + name); }
  std::string Work() const { return disk_->Folder() + "/Tarnwell.tmp/meshpage"; }
  std::string TemplatePath() const { return Work() + "/w_Conf/three_js_2021_08.html"; }
  std::vector<std::string> OutputFolders() const { return OutputFoldersBelow(Work()); }
  // Everything below the work folder by kind: file name -> size.
  std::map<std::string, uintmax_t> OutputFiles() const {
    std::map<std::string, uintmax_t> out;
    for (const std::string& folder : OutputFolders())
      for (const std::string& f : FilesBelow(folder)) out[fs::path(f).filename().string()] = fs::file_size(f);
    return out;
  }

  // No temporary file anywhere on the disk, no empty output folder.
  void ExpectNothingHalfDone() const {
    for (const std::string& f : FilesBelow(disk_->Folder()))
      EXPECT_FALSE(Contains(fs::path(f).filename().string(), ".tw-")) << f;
    for (const std::string& folder : OutputFolders()) EXPECT_FALSE(fs::is_empty(folder)) << folder;
  }

  std::unique_ptr<SmallDisk> disk_;
  std::unique_ptr<testsupport::EnvVar> tmp_;
};

TEST_P(WholeOutput, WhereverTheRoomRunsOutOnlyWholeFilesRemain) {
  // All the room there is: the files as they are when whole.
  ASSERT_EQ(Convert(In("tri.obj") + "\n", -1), 0) << Errors();
  const std::map<std::string, uintmax_t> whole = OutputFiles();
  ASSERT_EQ(whole.size(), 3u);  // tex.png, tri.html, tri.qmo
  const std::string wholeModel = testsupport::ReadWholeFile(OutputFolders().at(0) + "/tri.qmo");
  const uintmax_t templateSize = fs::file_size(TemplatePath());
  // The files in the order they are written: texture, model, template, page.
  const std::vector<uintmax_t> sizes = {whole.at("tex.png"), whole.at("tri.qmo"), templateSize, whole.at("tri.html")};
  if (GetParam() == Room::kFileSizeLimit) {
    ASSERT_TRUE(sizes[0] < sizes[1] && sizes[1] < sizes[2] && sizes[2] < sizes[3]) << "each limit stops one file";
  }

  // One file more fits at each step: on the disk a page each, under the
  // limit each file up to its own size.
  std::set<std::string> failedAt;
  for (size_t step = 0; step <= sizes.size(); ++step) {
    const int64_t room = GetParam() == Room::kSmallDisk ? static_cast<int64_t>(step)
                         : step < sizes.size()          ? static_cast<int64_t>(sizes[step]) - 1
                                                        : -1;
    SCOPED_TRACE("room " + std::to_string(room));
    const int status = Convert(In("tri.obj") + "\n", room);
    const std::string errors = Errors();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::map<std::string, uintmax_t> files = OutputFiles();
    const bool modelFailed = Contains(errors, "meshpage: model not written: ");
    const bool pageFailed = Contains(errors, "meshpage: page not written: ");
    const bool templateThere = fs::exists(TemplatePath());
    if (modelFailed) failedAt.insert(Contains(errors, "texture not copied") ? "model" : "model after the texture");
    if (pageFailed) failedAt.insert(templateThere ? "page" : "template");
    if (!modelFailed && !pageFailed) failedAt.insert("nowhere");

    EXPECT_EQ(WEXITSTATUS(status), modelFailed || pageFailed ? 1 : 0) << errors;
    ExpectNothingHalfDone();
    // What remains is whole.
    if (files.count("tri.qmo")) {
      EXPECT_EQ(files.at("tri.qmo"), whole.at("tri.qmo"));
      EXPECT_EQ(LastLine(testsupport::ReadWholeFile(OutputFolders().at(0) + "/tri.qmo")), LastLine(wholeModel));
    }
    if (files.count("tri.html")) {
      EXPECT_EQ(files.at("tri.html"), whole.at("tri.html"));
    }
    if (files.count("tex.png")) {
      EXPECT_EQ(files.at("tex.png"), whole.at("tex.png"));
    }
    if (templateThere) {
      EXPECT_EQ(fs::file_size(TemplatePath()), templateSize);
    }
    if (modelFailed) {
      // No page for it, and its texture copy and folder are gone.
      EXPECT_FALSE(pageFailed) << errors;
      EXPECT_TRUE(OutputFolders().empty());
    }
    // The folder is opened for a whole conversion only.
    EXPECT_EQ(Opened().empty(), modelFailed || pageFailed) << Opened();
  }
  EXPECT_EQ(failedAt, (std::set<std::string>{"model", "model after the texture", "template", "page", "nowhere"}));
}

TEST_P(WholeOutput, AfterAFileThatDidNotFitTheNextGetsTheRoomBack) {
  // The room the small model needs, and a little more; the grid needs far more.
  ASSERT_EQ(Convert(In("tri.obj") + "\n", -1), 0) << Errors();
  uintmax_t largest = 0;
  for (const std::string& f : FilesBelow(disk_->Folder())) largest = std::max(largest, fs::file_size(f));
  const int64_t room = GetParam() == Room::kSmallDisk ? static_cast<int64_t>(FilesBelow(disk_->Folder()).size()) + 1
                                                      : static_cast<int64_t>(largest) + 1;

  const int status = Convert(In("grid.obj") + "\n" + In("tri.obj") + "\n", room);
  const std::string errors = Errors();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
  EXPECT_TRUE(Contains(errors, "meshpage: model not written: ")) << errors;
  EXPECT_FALSE(Contains(errors, "tri.qmo")) << errors;
  ExpectNothingHalfDone();
  // Nothing of the grid stays; the triangle is whole, and only its folder opened.
  const std::vector<std::string> folders = OutputFolders();
  ASSERT_EQ(folders.size(), 1u);
  const std::map<std::string, uintmax_t> files = OutputFiles();
  EXPECT_EQ(files.count("grid.qmo") + files.count("grid.html"), 0u);
  EXPECT_EQ(files.count("tri.qmo") + files.count("tri.html") + files.count("tex.png"), 3u);
  EXPECT_EQ(Opened(), folders[0] + "\n");
}

INSTANTIATE_TEST_SUITE_P(Rooms, WholeOutput, ::testing::Values(Room::kSmallDisk, Room::kFileSizeLimit),
                         [](const ::testing::TestParamInfo<Room>& info) {
                           return info.param == Room::kSmallDisk ? "SmallDisk" : "FileSizeLimit";
                         });

// A sheet of triangles whose model text takes several blocks to write.
std::string BigStl() {
  std::vector<std::array<float, 9>> facets;
  constexpr int kSide = 320;  // some 200,000 triangles, some 8 MB of model text
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const auto z = [](int a, int b) { return static_cast<float>((a * 7 + b * 13) % 11) * 0.1f; };
      const float x0 = static_cast<float>(x), y0 = static_cast<float>(y), x1 = x0 + 1, y1 = y0 + 1;
      facets.push_back({x0, y0, z(x, y), x1, y0, z(x + 1, y), x1, y1, z(x + 1, y + 1)});
      facets.push_back({x0, y0, z(x, y), x1, y1, z(x + 1, y + 1), x0, y1, z(x, y + 1)});
    }
  return testsupport::BinaryStl(facets);
}

class InterruptedModel : public ProgramTest {
 protected:
  // No model text is left anywhere under the work folder, whole or not, and
  // no page.
  void ExpectNoModel() const {
    for (const std::string& f : FilesBelow(scratch_.Join("tmp"))) {
      EXPECT_FALSE(Contains(f, ".qmo")) << f;
      EXPECT_FALSE(Contains(f, ".html") && !Contains(f, "w_Conf")) << f;
    }
  }
};

TEST_F(InterruptedModel, NoModelStaysUnderItsNameAndNoTemporaryFile) {
  scratch_.Write("in/big.stl", BigStl());
  const std::string work = scratch_.Join("tmp");
  // Ctrl-C, kill, a closed terminal, a reader gone, Ctrl-\ (no core: the run's RLIMIT_CORE is 0).
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    fs::remove_all(work + "/Tarnwell.tmp");
    // The program is held as soon as the first block of its model text is
    // written, so the signal finds the model half written however busy the
    // machine is.
    const auto run = Start(scratch_.Join("in/big.stl") + "\n", -1, true);
    ASSERT_TRUE(run->RunUntilWriteInto(".qmo")) << Errors();
    std::string model;
    for (const std::string& f : FilesBelow(work))
      if (Contains(fs::path(f).filename().string(), ".qmo")) model = f;
    ASSERT_FALSE(model.empty());
    const std::string folder = fs::path(model).parent_path().string();
    // Half written, under a name of its own.
    EXPECT_NE(fs::path(model).filename(), "big.qmo");
    EXPECT_FALSE(fs::exists(folder + "/big.qmo"));
    EXPECT_FALSE(fs::exists(folder + "/big.html"));
    run->Signal(sig);
    const int status = run->Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    ExpectNoModel();
  }
}

// As in "meshpage <answers 2>&1 | head -c 100": the reader takes the first
// bytes and goes while the model is written. The program's next line on its
// error stream meets the closed pipe (SIGPIPE), and the model goes with it.
TEST_F(InterruptedModel, AReaderThatGoesAwayTakesTheModelAlong) {
  scratch_.Write("in/big.stl", BigStl());
  scratch_.Write("answers.txt", scratch_.Join("in/big.stl") + "\n");
  const std::string pipe = scratch_.Join("errors.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reader's end, open before the program opens the other.
  int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  testsupport::ProgramRun::Setting traced;
  traced.traced = true;
  testsupport::ProgramRun run({TW_MESHPAGE_BINARY}, scratch_.Join("answers.txt"), pipe, traced);
  // Held at each write of the model until its face section has begun: its
  // progress meter, which steps with the faces written, is made by then.
  ASSERT_TRUE(run.RunUntilWriteInto(".qmo"));
  std::string model;
  for (const std::string& f : FilesBelow(scratch_.Join("tmp")))
    if (Contains(fs::path(f).filename().string(), ".qmo")) model = f;
  ASSERT_FALSE(model.empty());
  while (!Contains(testsupport::ReadWholeFile(model), "-------------------- face ---"))
    ASSERT_TRUE(run.RunUntilWriteInto(".qmo"));
  char first[100];
  EXPECT_GT(read(reader, first, sizeof first), 0) << "the prompt comes before the model";
  close(reader);
  // The meter prints at most every 100 ms: held this long, the program
  // prints at the next step of its faces, with the model half written.
  timespec hold{0, 150 * 1000 * 1000};
  while (nanosleep(&hold, &hold) != 0 && errno == EINTR) {
  }
  const int status = run.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  ExpectNoModel();
}

// A virtual-memory limit that holds a small model's conversion (the program
// with a triangle takes about 22 MB of address space, in the C locale: a
// locale archive can map hundreds of MB) but not a million faces' (some
// 230 MB on one thread, more on many). Worker threads the big one starts
// stay for the rest of the session, but only as many as fitted beside the
// file it was reading (50 MB), which is given back.
constexpr int64_t kMemoryLimit = int64_t{100} << 20;

class MemoryShort : public ProgramTest {};

TEST_F(MemoryShort, AModelThatDoesNotFitIsSaidAndTheNextIsConverted) {
  if (testsupport::kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's shadow memory needs more than any limit";
  scratch_.Write("in/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  scratch_.Write("in/big.stl", testsupport::HeightFieldStl(708));  // 999,698 faces
  scratch_.Write("in/quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  const std::string big = scratch_.Join("in/big.stl");
  const testsupport::EnvVar locale("LC_ALL", "C");
  const int status =
      Start(scratch_.Join("in/tri.obj") + "\n" + big + "\n" + scratch_.Join("in/quad.obj") + "\n", -1, false,
            kMemoryLimit)
          ->Wait();
  const std::string errors = Errors();
  ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << errors;
  EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
  EXPECT_EQ(testsupport::SaidLines(errors),
            std::vector<std::string>{"meshpage: not enough memory to convert it, nothing written: " + big});
  EXPECT_FALSE(Contains(errors, "terminate")) << errors;

  // The small ones are written whole, each in its folder, and opened; the
  // big one leaves no folder and no temporary file.
  const std::string work = scratch_.Join("tmp/Tarnwell.tmp/meshpage");
  std::set<std::string> written;
  for (const std::string& f : FilesBelow(work)) {
    EXPECT_FALSE(Contains(fs::path(f).filename().string(), ".tw-")) << f;
    if (!Contains(f, "w_Conf")) written.insert(fs::path(f).filename().string());
  }
  EXPECT_EQ(written, (std::set<std::string>{"tri.qmo", "tri.html", "quad.qmo", "quad.html"}));
  const std::vector<std::string> folders = OutputFoldersBelow(work);
  ASSERT_EQ(folders.size(), 2u);
  for (const std::string& folder : folders) EXPECT_FALSE(fs::is_empty(folder)) << folder;
  EXPECT_EQ(Opened(), folders[0] + "\n" + folders[1] + "\n");
}

}  // namespace
