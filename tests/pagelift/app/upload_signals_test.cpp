// What signals do to an upload: pagelift started as the program starts
// (StartPagelift, in a child process of its own) runs its upload driver.
// Ended by a signal while it writes a copy or the index page under a
// temporary name, it takes that file along and ends with the signal's
// status; under a file-size limit the page is said not written, and the
// program is not ended by SIGXFSZ.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "pagelift/app/pagelift_app.h"
#include "pagelift/app/upload_driver.h"
#include "tests/pagelift/app/upload_fixture.h"
#include "tests/support/program_run.h"

namespace {

using testing::HasSubstr;
using uploadtest::T;

constexpr char kScript[] = "/up/send.php";

class UploadSignals : public uploadtest::UploadTest {
 protected:
  // Runs pagelift's start-up and one upload of the files to the server in a
  // child process, its output streams into errors.txt; its exit code 0 when
  // the upload was ok.
  std::unique_ptr<testsupport::ProgramRun> StartUpload(const TextList& files, const std::string& server,
                                                       const testsupport::ProgramRun::Setting& setting) {
    return std::make_unique<testsupport::ProgramRun>(
        [files, server] {
          dup2(2, 1);
          CPageliftApp app;
          std::string program = TextToUtf8(GetModulePath());
          char* argv[] = {program.data()};
          StartPagelift(1, argv, app);
          return UploadDriver(files, u"kim.htm", u"http", T(server), T(kScript)).ok ? 0 : 1;
        },
        "/dev/null", scratch.Join("errors.txt"), setting);
  }
  std::string Errors() const { return scratch.Read("errors.txt"); }
  // The temporary files left in the work folder.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = uploadtest::fs::recursive_directory_iterator(Path("tmp"), ec);
         !ec && it != uploadtest::fs::recursive_directory_iterator(); it.increment(ec))
      if (it->path().filename().string().find(".tw-") != std::string::npos) found.push_back(it->path().string());
    return found;
  }
};

TEST_F(UploadSignals, ASignalTakesTheFileBeingWrittenAlong) {
  const Text file = Make("in/a.txt", uploadtest::RandomBytes(300000, 1));
  // Held at its first write of the file's temporary name (".<name>.tw-...").
  const struct {
    const char* what;
    const char* marker;
  } places[] = {{"a copy", "/.a.txt.tw-"}, {"the index page", "/.kim.htm.tw-"}};
  testsupport::ProgramRun::Setting traced;
  traced.traced = true;
  // Ctrl-C, kill, logout, a reader of its output gone, Ctrl-\ (no core: the run's RLIMIT_CORE is 0).
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(strsignal(sig)) + " while writing " + place.what);
      uploadtest::fs::remove_all(Path("tmp/Tarnwell.tmp"));
      // Nothing gets as far as the server.
      const auto run = StartUpload({file}, "127.0.0.1:9", traced);
      ASSERT_TRUE(run->RunUntilWriteInto(place.marker)) << Errors();
      EXPECT_EQ(TemporaryFiles().size(), 1u);
      run->Signal(sig);
      const int status = run->Wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
    }
  }
}

TEST_F(UploadSignals, UnderAFileSizeLimitThePageIsSaidNotWritten) {
  uploadtest::ReceivingServer server(Path("served"), kScript);
  ASSERT_GT(server.port(), 0);
  // Room for each copy, not for the page; SIGXFSZ has its default action
  // until the start-up.
  testsupport::ProgramRun::Setting limited;
  limited.fileSizeLimit = 1024;
  const auto run = StartUpload({Make("in/a.txt", uploadtest::RandomBytes(1000, 5)),
                                Make("in/b.png", uploadtest::RandomBytes(1024, 6))},
                               server.server(), limited);
  const int status = run->Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << Errors();
  EXPECT_THAT(Errors(), HasSubstr("The index page kim.htm was not written: Can't write "));
  EXPECT_THAT(Errors(), HasSubstr("/kim.htm\n"));
  std::vector<std::string> served;
  for (const auto& e : uploadtest::fs::directory_iterator(Path("served"))) served.push_back(e.path().filename().string());
  std::sort(served.begin(), served.end());
  EXPECT_EQ(served, (std::vector<std::string>{"a.txt", "b.png"}));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

}  // namespace
