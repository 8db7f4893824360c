/*
 * Test helpers that freeze one meshpage run inside unzip while others run. HeldUnzip makes two
 * FIFOs in the scratch folder and puts an unzip shell script on PATH through ToolPath. For an
 * archive whose arguments hold the marker, the script may copy partial bytes into the target
 * folder, writes to one FIFO and blocks reading the other; then it execs the real unzip. Tests
 * call WaitUntilHeld, then LetGo. ModelRun starts the binary with a recording opener and an
 * answers file, and Model reads back the .qmo in the recorded folder.
 */
#include "tests/support/held_unpack.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/env_var.h"
#include "tests/support/whole_file.h"
#include "tests/support/zip_writer.h"

namespace testsupport {

HeldUnzip::HeldUnzip(const Scratch& s, const std::string& marker, const std::string& partialName,
                     const std::string& partial) {
  const std::string started = s.Join("unzip-started.fifo"), go = s.Join("unzip-go.fifo");
  mkfifo(started.c_str(), 0600);
  mkfifo(go.c_str(), 0600);
  // started_ is nonblocking so the read after poll cannot hang; go_ stays blocking, and the
  // script's read on it waits until LetGo writes.
  started_ = open(started.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  go_ = open(go.c_str(), O_RDWR | O_CLOEXEC);
  std::string part;
  if (!partialName.empty()) {
    s.Write("unzip-partial", partial);
    // The folder is the last argument ("-d <folder>").
    // PATH holds only this tool: cat is called by its path.
    part = "for a; do last=$a; done\n'" + ToolPath::RealTool("cat") + "' '" + s.Join("unzip-partial") +
           "' > \"$last/" + partialName + "\"\n";
  }
  // "$*" joins all arguments, so the marker may appear anywhere in them; paths and marker are
  // wrapped in single quotes and must not contain one.
  const std::string script = "case \"$*\" in *'" + marker + "'*)\n" + part + "  echo started > '" + started +
                             "'\n  read line < '" + go + "'\n;; esac\nexec '" + ToolPath::RealTool("unzip") +
                             "' \"$@\"\n";
  // The ToolPath is owned here, so the script stays on PATH for this object's life.
  path_ = std::make_unique<ToolPath>(s, std::vector<ToolPath::Tool>{{"unzip", script}});
}

HeldUnzip::~HeldUnzip() {
  if (started_ >= 0) close(started_);
  if (go_ >= 0) close(go_);
}

bool HeldUnzip::WaitUntilHeld() {
  pollfd p{started_, POLLIN, 0};
  int n;
  // poll is retried when a signal interrupts it; it gives up after 60 s, and n stays 0.
  while ((n = poll(&p, 1, 60000)) < 0 && errno == EINTR) {
  }
  char line[16];
  return n == 1 && read(started_, line, sizeof line) > 0;
}

void HeldUnzip::LetGo() {
  // sizeof line - 1 leaves out the NUL; the "\n" ends the script's read line.
  const char line[] = "go\n";
  (void)!write(go_, line, sizeof line - 1);
}

ModelRun::ModelRun(const Scratch& s, const std::string& binary, const std::string& tag, const std::string& model)
    : scratch_(s), tag_(tag), title_(std::filesystem::path(model).stem().string()) {
  const std::string opener = "opener-" + tag + ".sh";
  s.Write(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + s.Join("opened-" + tag + ".txt") + "'\n");
  chmod(s.Join(opener).c_str(), 0755);
  s.Write("answers-" + tag + ".txt", model + "\n");
  // The variable holds only while ProgramRun is built and is restored as the constructor returns.
  const EnvVar useOpener("TARNWELL_OPENER", s.Join(opener).c_str());
  run_ = std::make_unique<ProgramRun>(std::vector<std::string>{binary}, s.Join("answers-" + tag + ".txt"),
                                      s.Join("errors-" + tag + ".txt"));
}

int ModelRun::Wait() {
  if (!ended_) {
    // The status is cached, so Succeeded and later Wait calls never wait twice.
    status_ = run_->Wait();
    ended_ = true;
  }
  return status_;
}

bool ModelRun::Succeeded() {
  const int status = Wait();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ModelRun::Errors() const {
  const std::string name = "errors-" + tag_ + ".txt";
  return scratch_.Exists(name) ? scratch_.Read(name) : std::string();
}

std::string OpenedFolder(const std::string& record) {
  // The opener may end after the program: it is given a while.
  std::string folder;
  // 1500 rounds of 20 ms is about 30 s; only a record ending in '\n' counts, so a half-written one
  // is waited on.
  for (int wait = 0; wait < 1500; ++wait) {
    folder = std::filesystem::exists(record) ? ReadWholeFile(record) : std::string();
    if (!folder.empty() && folder.back() == '\n') break;
    usleep(20000);
  }
  if (folder.empty() || folder.back() != '\n') return std::string();
  folder.pop_back();
  return folder;
}

std::string ModelRun::Model() const {
  const std::string folder = OpenedFolder(scratch_.Join("opened-" + tag_ + ".txt"));
  if (folder.empty()) return std::string();
  const std::string qmo = folder + "/" + title_ + ".qmo";
  return std::filesystem::exists(qmo) ? ReadWholeFile(qmo) : std::string();
}

void ExpectALiveRunKeepsItsFolders(const Scratch& s, const std::string& meshpage,
                                   const std::function<bool()>& otherRun) {
  namespace fs = std::filesystem;
  s.Write("in_a/m.zip", MakeZip({ZipFile("z.obj", TrianglesObj(180), true)}));
  s.Write("in_c/m.zip", MakeZip({ZipFile("a.obj", TrianglesObj(1740), true)}));
  const fs::path work = fs::path(s.Join("tmp")) / "Tarnwell.tmp" / "meshpage";
  // This empty folder stands for an ended run's leftover, which otherRun's tidying must remove.
  fs::create_directories(work / "zip_func" / "ended.zip");  // an ended run's, empty
  // "/in_a/" matches only A's archive path, so C's unzip is never held.
  HeldUnzip unzip(s, "/in_a/");
  ModelRun a(s, meshpage, "a", s.Join("in_a/m.zip"));
  ASSERT_TRUE(unzip.WaitUntilHeld()) << a.Errors();
  ASSERT_TRUE(otherRun());
  EXPECT_FALSE(fs::exists(work / "zip_func" / "ended.zip"));
  EXPECT_TRUE(fs::is_directory(work / "zip_func" / "m.zip"));
  EXPECT_TRUE(fs::is_directory(work / "m.zip"));
  // C starts only after otherRun has returned, while A is still held.
  ModelRun c(s, meshpage, "c", s.Join("in_c/m.zip"));
  ASSERT_TRUE(c.Succeeded()) << c.Errors();
  unzip.LetGo();
  ASSERT_TRUE(a.Succeeded()) << a.Errors();
  EXPECT_EQ(FaceLines(a.Model()), 180) << a.Errors();
  EXPECT_EQ(FaceLines(c.Model()), 1740) << c.Errors();
}

int FaceLines(const std::string& qmo) {
  int faces = 0;
  for (size_t at = 0; at < qmo.size();) {
    const size_t end = qmo.find('\n', at);
    // Only lines starting with "f " count; a last line without '\n' is still checked.
    if (qmo.compare(at, 2, "f ") == 0) ++faces;
    at = end == std::string::npos ? qmo.size() : end + 1;
  }
  return faces;
}

std::string TrianglesObj(int faces) {
  std::string text;
  for (int k = 0; k < faces; ++k)
    text += "v " + std::to_string(k) + " 0 0\nv " + std::to_string(k + 1) + " 0 0\nv " + std::to_string(k) + " 1 0\n";
  for (int k = 0; k < faces; ++k)
    text += "f " + std::to_string(3 * k + 1) + " " + std::to_string(3 * k + 2) + " " + std::to_string(3 * k + 3) + "\n";
  return text;
}

}  // namespace testsupport
