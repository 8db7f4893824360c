// A tool's status is its own whatever the program was started with: with
// SIGCHLD ignored (as some launchers and service managers leave it, and exec
// keeps it) the kernel would reap the tools and a failed one would look like
// one that unpacked. The program is started so, with unpack tools that fail
// without unpacking: the archive is unpacked the program's own way and
// converts.
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/meshpage/app/program_fixture.h"
#include "tests/support/tool_path.h"
#include "tests/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;

class ToolStatus : public ProgramTest {};

TEST_F(ToolStatus, AFailedToolFailsAlsoWithSigchldIgnoredAtStart) {
  scratch_.Write("in/model.zip",
                 testsupport::MakeZip({testsupport::ZipFile("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")}));
  // The tool that says it ran and failed, as unzip and 7z do with an archive they cannot read.
  const std::string failing = "echo ran >> '" + scratch_.Join("tool.log") + "'\nexit 9\n";
  const struct {
    const char* what;
    std::vector<testsupport::ToolPath::Tool> tools;
  } cases[] = {
      {"unzip (before 7z)", {{"unzip", failing}, {"7z", "exit 0\n"}}},
      {"7z alone", {{"7z", failing}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch_.Join("tmp/Tarnwell.tmp"));
    fs::remove(scratch_.Join("tool.log"));
    const testsupport::ToolPath tools(scratch_, c.tools);
    scratch_.Write("answers.txt", scratch_.Join("in/model.zip") + "\n");
    testsupport::ProgramRun::Setting launcher;
    launcher.ignored = {SIGCHLD};
    testsupport::ProgramRun run({TW_MESHPAGE_BINARY}, scratch_.Join("answers.txt"), scratch_.Join("errors.txt"),
                                launcher);
    const int status = run.Wait();
    EXPECT_EQ(scratch_.Read("tool.log"), "ran\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Errors();
    std::string model;
    for (const std::string& f : FilesBelow(scratch_.Join("tmp")))
      if (fs::path(f).filename() == "model.qmo") model = f;
    EXPECT_FALSE(model.empty()) << Errors();
    EXPECT_FALSE(Opened().empty());
  }
}

}  // namespace
