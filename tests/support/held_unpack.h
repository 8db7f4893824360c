// meshpage runs side by side in one work area, one of them held inside its
// unpack tool for as long as the test wants: for what other runs may and may
// not do to the folders of a live run meanwhile.
//
// HeldUnzip puts an "unzip" on PATH that, for the archive whose path holds
// the marker, tells the test it has started and then waits until the test
// lets it go (two FIFOs, no sleeps); then, and for every other archive at
// once, it runs the real unzip. Before it waits it may write part of a
// member into the folder it was given, as an unpacking cut short leaves it.
// ModelRun is one meshpage run of one model file, with the folder it asks to
// have opened recorded.
//
//   testsupport::HeldUnzip unzip(scratch, "/in_a/");
//   testsupport::ModelRun a(scratch, TW_MESHPAGE_BIN, "a", scratch.Join("in_a/m.zip"));
//   ASSERT_TRUE(unzip.WaitUntilHeld());       // a's tool has started and waits
//   ... other runs ...
//   unzip.LetGo();
//   EXPECT_TRUE(a.Succeeded()) << a.Errors();
//   EXPECT_EQ(testsupport::FaceLines(a.Model()), 180);
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"
#include "tests/support/tool_path.h"

namespace testsupport {

class HeldUnzip {
 public:
  // partial: bytes the held tool writes into "<folder>/<partialName>" before it waits.
  HeldUnzip(const Scratch& s, const std::string& marker, const std::string& partialName = "",
            const std::string& partial = "");
  ~HeldUnzip();
  HeldUnzip(const HeldUnzip&) = delete;
  HeldUnzip& operator=(const HeldUnzip&) = delete;

  // Waits until the held tool has started (a minute at most); false when it did not.
  bool WaitUntilHeld();
  // The held tool goes on.
  void LetGo();

 private:
  int started_ = -1;  // both FIFOs are kept open for reading and writing,
  int go_ = -1;       // so neither end ever waits for the other to open
  std::unique_ptr<ToolPath> path_;
};

// One meshpage run, its answer the model's path; its own opener records the
// folder it is asked to open.
class ModelRun {
 public:
  ModelRun(const Scratch& s, const std::string& binary, const std::string& tag, const std::string& model);
  void Signal(int sig) const { run_->Signal(sig); }
  // Waits for its end; the wait status.
  int Wait();
  // True when it ended with status 0.
  bool Succeeded();
  std::string Errors() const;
  // The model text it wrote (the ".qmo" in the folder it had opened); "" when none.
  std::string Model() const;

 private:
  const Scratch& scratch_;
  std::string tag_;
  std::string title_;
  std::unique_ptr<ProgramRun> run_;
  int status_ = -1;
  bool ended_ = false;
};

// The live run's case of both programs: run A unpacks m.zip (180 faces) and
// is held inside its tool; otherRun runs another run to its end, which
// tidies the work area as it ends (true when that run succeeded); run C then
// unpacks another m.zip (1,740 faces) and ends; then A's tool goes on. The
// other run's tidying must leave A's empty unpack and staging folders, and
// remove the empty folder an ended run left; each run must write its own
// model. (A's member sorts after C's: had A been given C's folder, it would
// read C's model first.)
void ExpectALiveRunKeepsItsFolders(const Scratch& s, const std::string& meshpage, const std::function<bool()>& otherRun);

// The folder a recording opener wrote into the record, a line, waited for a
// while (the opener may end after the program); "" when none came whole.
std::string OpenedFolder(const std::string& record);

// The "f " lines of a model text.
int FaceLines(const std::string& qmo);
// An OBJ text of that many separate triangles.
std::string TrianglesObj(int faces);

}  // namespace testsupport
