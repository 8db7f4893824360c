#include "platform/signal_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>

#include "platform/process.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace {

// Runs body in a child process of its own, which then says it is ready on a
// pipe and waits for signals; returns its id once it is ready.
pid_t StartReadyChild(const std::function<void()>& body) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    body();
    const char c = 'r';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  while (read(ready[0], &c, 1) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  return pid;
}

int WaitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The process is gone, or a zombie waiting for its new parent.
bool Gone(pid_t pid) { return testsupport::ProcessGone(pid, 10000); }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// No core file from SIGQUIT's default action.
void NoCoreDumps() {
  rlimit limit;
  getrlimit(RLIMIT_CORE, &limit);
  limit.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &limit);
}

TEST(SignalCleanup, EachSignalKillsHeldGroupsRemovesHeldFilesAndEndsWithItsStatus) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    testsupport::Scratch scratch;
    const std::string held = scratch.Join("held.tmp"), released = scratch.Join("released.tmp"),
                      notYet = scratch.Join("not-yet-made.tmp");
    int toolPipe[2];
    ASSERT_EQ(pipe(toolPipe), 0);
    const pid_t child = StartReadyChild([&] {
      NoCoreDumps();
      plat::InstallSignalCleanup();
      Touch(held);
      plat::HoldTemporaryPath(held);
      Touch(released);
      plat::ReleaseTemporaryPath(plat::HoldTemporaryPath(released));
      plat::HoldTemporaryPath(notYet);  // held before it is made: nothing to remove
      // A tool in a session of its own, as RunTool starts them; its id goes to the test.
      const pid_t tool = fork();
      if (tool == 0) {
        setsid();
        for (;;) pause();
      }
      plat::HoldProcessGroup(tool);
      if (write(toolPipe[1], &tool, sizeof tool) != sizeof tool) _exit(4);
    });
    ASSERT_GT(child, 0);
    pid_t tool = 0;
    ASSERT_EQ(read(toolPipe[0], &tool, sizeof tool), static_cast<ssize_t>(sizeof tool));
    close(toolPipe[0]);
    close(toolPipe[1]);

    kill(child, sig);
    const int status = WaitStatus(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_FALSE(Exists(held));
    EXPECT_TRUE(Exists(released));
    EXPECT_TRUE(Gone(tool));
    kill(tool, SIGKILL);  // whatever the outcome, nothing stays behind
  }
}

TEST(SignalCleanup, AnIgnoredSignalStaysIgnored) {
  // As nohup starts a program: the hang-up is not the program's end.
  testsupport::Scratch scratch;
  const std::string held = scratch.Join("held.tmp");
  const pid_t child = StartReadyChild([&] {
    signal(SIGHUP, SIG_IGN);
    plat::InstallSignalCleanup();
    Touch(held);
    plat::HoldTemporaryPath(held);
    raise(SIGHUP);
  });
  ASSERT_GT(child, 0);
  EXPECT_TRUE(Exists(held));
  kill(child, SIGTERM);
  const int status = WaitStatus(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(Exists(held));
}

TEST(SignalCleanup, AWritePastTheFileSizeLimitFailsAndTheProgramGoesOn) {
  testsupport::Scratch scratch;
  const std::string path = scratch.Join("limited");
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    plat::InstallSignalCleanup();
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    FILE* f = std::fopen(path.c_str(), "w");
    const std::string bytes(4000, 'x');
    const bool failed = std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0;
    const bool tooBig = errno == EFBIG;
    std::fclose(f);
    _exit(failed && tooBig ? 0 : 5);
  }
  const int status = WaitStatus(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SignalCleanup, AToolsStatusIsReadAlsoWhenSigchldWasIgnoredAtStart) {
  // As some launchers start a program: ignored, the kernel would reap the
  // tools, and their statuses would be lost.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGCHLD, SIG_IGN);
    plat::InstallSignalCleanup();
    const plat::ToolOutcome o = plat::RunTool({"sh", "-c", "exit 9"}, 60000, nullptr, 50);
    _exit(o.exited && o.exitCode == 9 ? 0 : 7);
  }
  ASSERT_GT(child, 0);
  const int status = WaitStatus(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SignalCleanup, SlotsAreGivenBack) {
  // Many more holds than slots, one after another: each is given back.
  for (int i = 0; i < 1000; ++i) {
    const int path = plat::HoldTemporaryPath("/nowhere/" + std::to_string(i));
    const int group = plat::HoldProcessGroup(1000000 + i);
    ASSERT_GE(path, 0) << i;
    ASSERT_GE(group, 0) << i;
    plat::ReleaseTemporaryPath(path);
    EXPECT_TRUE(plat::ReleaseProcessGroup(group));
  }
  // What cannot be held: nothing, a path longer than any path, the whole system.
  EXPECT_EQ(plat::HoldTemporaryPath(""), -1);
  EXPECT_EQ(plat::HoldTemporaryPath(std::string(5000, 'p')), -1);
  EXPECT_EQ(plat::HoldProcessGroup(0), -1);
  EXPECT_EQ(plat::HoldProcessGroup(1), -1);
  EXPECT_TRUE(plat::ReleaseProcessGroup(-1));
}

}  // namespace
