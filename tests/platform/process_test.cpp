#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "platform/signal_cleanup.h"
#include "tests/support/env_var.h"
#include "tests/support/in_folder.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizers.h"
#include "tests/support/scratch.h"

namespace {

TEST(Process, ExitCodesAndStartErrors) {
  plat::SpawnOutcome o = plat::SpawnAndWait({"sh", "-c", "exit 3"}, 10000);
  EXPECT_EQ(o.startError, 0);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exitCode, 3);
  o = plat::SpawnAndWait({"sh", "-c", "kill -9 $$"}, 10000);
  EXPECT_TRUE(o.signalled);
  o = plat::SpawnAndWait({"/no/such/program"}, 10);
  EXPECT_EQ(o.startError, ENOENT);
  o = plat::SpawnAndWait({}, 10);
  EXPECT_EQ(o.startError, EINVAL);
}

TEST(Process, StandardInputIsEmpty) {
  // "read" fails at once on /dev/null instead of waiting for a terminal.
  plat::SpawnOutcome o = plat::SpawnAndWait({"sh", "-c", "read x; exit $?"}, 10000);
  EXPECT_TRUE(o.exited);
  EXPECT_NE(o.exitCode, 0);
}

TEST(Process, AStatusLostToTheKernelIsNoSuccess) {
  // With SIGCHLD ignored the kernel reaps the child itself: no status is left
  // to read, and none may be made up (an exit code of 0 above all).
  for (const int code : {0, 9}) {
    SCOPED_TRACE(code);
    const pid_t program = fork();
    if (program == 0) {
      signal(SIGCHLD, SIG_IGN);
      const std::vector<std::string> argv = {"sh", "-c", "exit " + std::to_string(code)};
      const plat::SpawnOutcome spawned = plat::SpawnAndWait(argv, 60000);
      const plat::ToolOutcome tool = plat::RunTool(argv, 60000, nullptr, 50);
      const bool spawnedUnknown = spawned.unknown && !spawned.exited && !spawned.signalled && !spawned.running;
      const bool toolUnknown = tool.unknown && !tool.exited && !tool.signalled && !tool.timedOut && !tool.stopped;
      _exit((spawnedUnknown ? 0 : 1) | (toolUnknown ? 0 : 2));
    }
    ASSERT_GT(program, 0);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    // 1: the opener's outcome was made up, 2: the tool's.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST(Process, StillRunningIsLeftToTheReaper) {
  plat::SpawnOutcome o = plat::SpawnAndWait({"sleep", "2"}, 20);
  EXPECT_EQ(o.startError, 0);
  EXPECT_TRUE(o.running);
  EXPECT_FALSE(o.exited);
}

// The address space this process holds now (VmSize), in bytes; 0 when unknown.
uint64_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmSize:") {
      uint64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  return 0;
}

TEST(Process, AReaperThatCannotStartIsNoCrash) {
  if (testsupport::kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's shadow memory needs more than any limit";
  // Room for the child but not for a thread's stack: the opener still runs
  // and is said to, and the program goes on.
  const pid_t program = fork();
  if (program == 0) {
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = AddressSpaceInUse() + (uint64_t{1} << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    const plat::SpawnOutcome o = plat::SpawnAndWait({"sleep", "1"}, 20);
    _exit(o.startError == 0 && o.running ? 0 : 1);
  }
  ASSERT_GT(program, 0);
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Process, PathLookupSkipsTheCurrentFolder) {
  namespace fs = std::filesystem;
  testsupport::Scratch scratch;
  scratch.Write("tw-local-tool", "#!/bin/sh\nexit 0\n");
  fs::permissions(scratch.Join("tw-local-tool"), fs::perms::owner_all);
  testsupport::InFolder cwd(scratch.path());
  const char* path = std::getenv("PATH");
  // Empty and relative entries would mean the current folder.
  testsupport::EnvVar localPath("PATH", (":.:" + std::string(path ? path : "")).c_str());
  EXPECT_EQ(plat::SpawnAndWait({"tw-local-tool"}, 10).startError, ENOENT);
  // An explicit path is taken as it is.
  plat::SpawnOutcome o = plat::SpawnAndWait({"./tw-local-tool"}, 10000);
  EXPECT_EQ(o.startError, 0);
  EXPECT_TRUE(o.exited);
}

TEST(Process, OpenerFromTheEnvironment) {
  {
    testsupport::EnvVar none("TARNWELL_OPENER", nullptr);
    EXPECT_EQ(plat::OpenerProgram(), "xdg-open");
  }
  {
    testsupport::EnvVar empty("TARNWELL_OPENER", "");
    EXPECT_EQ(plat::OpenerProgram(), "xdg-open");
  }
  testsupport::EnvVar set("TARNWELL_OPENER", "/opt/rec");
  EXPECT_EQ(plat::OpenerProgram(), "/opt/rec");
}

}  // namespace

namespace {

TEST(RunTool, ExitCodesAndStartErrors) {
  struct Case {
    std::vector<std::string> argv;
    int startError;
    bool exited;
    int exitCode;
    bool signalled;
  };
  const Case cases[] = {
      {{"sh", "-c", "exit 0"}, 0, true, 0, false},
      {{"sh", "-c", "exit 9"}, 0, true, 9, false},
      {{"sh", "-c", "kill -9 $$"}, 0, false, 0, true},
      {{"/no/such/tool"}, ENOENT, false, 0, false},
      {{}, EINVAL, false, 0, false},
  };
  for (const Case& c : cases) {
    const plat::ToolOutcome o = plat::RunTool(c.argv, 10000, nullptr, 50);
    const std::string what = c.argv.empty() ? "(none)" : c.argv.back();
    EXPECT_EQ(o.startError, c.startError) << what;
    EXPECT_EQ(o.exited, c.exited) << what;
    EXPECT_EQ(o.exitCode, c.exitCode) << what;
    EXPECT_EQ(o.signalled, c.signalled) << what;
    EXPECT_FALSE(o.timedOut || o.stopped) << what;
  }
}

TEST(RunTool, NoTerminalNoInputOutputOnTheErrorStream) {
  testsupport::Scratch scratch;
  // Our error stream into a file for the length of the run.
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* file = std::fopen(scratch.Join("seen").c_str(), "w");
  dup2(fileno(file), 2);
  // No controlling terminal to ask a password on, input at its end, and what the
  // tool writes on its standard output arrives on our error stream.
  const plat::ToolOutcome o = plat::RunTool(
      {"sh", "-c", "if ( : </dev/tty ) 2>/dev/null; then echo tty; fi; read x && echo input; echo out"}, 10000,
      nullptr, 50);
  dup2(saved, 2);
  close(saved);
  std::fclose(file);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(scratch.Read("seen"), "out\n");
}

TEST(RunTool, TimeLimitEndsTheToolAndWhatItStarted) {
  testsupport::Scratch scratch;
  const std::string pidFile = scratch.Join("child.pid");
  // The tool starts a helper of its own; both must be gone afterwards.
  const std::string script = "sleep 30 & echo $! > '" + pidFile + "'; wait";
  const plat::ToolOutcome o = plat::RunTool({"sh", "-c", script}, 300, nullptr, 50);
  EXPECT_TRUE(o.timedOut);
  EXPECT_FALSE(o.exited);
  std::string child = scratch.Read("child.pid");
  child = child.substr(0, child.find('\n'));
  ASSERT_FALSE(child.empty());
  // Killed with its group: the helper is gone, or a zombie waiting for its new parent.
  EXPECT_TRUE(testsupport::ProcessGone(std::stoi(child), 5000));
}

TEST(RunTool, WatchStopsTheTool) {
  int asked = 0;
  const plat::ToolOutcome o = plat::RunTool({"sleep", "30"}, 60000, [&] { return ++asked < 3; }, 20);
  EXPECT_TRUE(o.stopped);
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(asked, 3);
  // A tool that ends at once is still watched once, after its end.
  asked = 0;
  const plat::ToolOutcome quick = plat::RunTool({"true"}, 60000, [&] { return ++asked > 0; }, 20000);
  EXPECT_TRUE(quick.exited);
  EXPECT_EQ(asked, 1);
}

// The process is gone, or a zombie waiting for its new parent.
bool Gone(const std::string& pid) { return testsupport::ProcessGone(std::stoi(pid), 10000); }

// The first line of a file a tool writes, waited for.
std::string WaitForLine(const testsupport::Scratch& scratch, const std::string& name) {
  for (int i = 0; i < 3000; ++i) {
    const std::string text = scratch.Read(name);
    if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
    usleep(10000);
  }
  return std::string();
}

TEST(RunTool, NothingTheToolStartedOutlivesIt) {
  testsupport::Scratch scratch;
  // The tool ends at once and leaves a helper of its own running.
  const std::string script = "sleep 600 & echo $! > '" + scratch.Join("helper.pid") + "'; exit 0";
  const plat::ToolOutcome o = plat::RunTool({"sh", "-c", script}, 60000, nullptr, 50);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exitCode, 0);
  const std::string helper = WaitForLine(scratch, "helper.pid");
  ASSERT_FALSE(helper.empty());
  EXPECT_TRUE(Gone(helper));
  kill(std::stoi(helper), SIGKILL);
}

TEST(RunTool, TheToolEndsWithTheProgramThatRunsIt) {
  // SIGKILL leaves the program no time for anything: the tool ends with it all
  // the same. SIGTERM goes through the interrupt cleanup.
  for (const int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    testsupport::Scratch scratch;
    const std::string script = "echo $$ > '" + scratch.Join("tool.pid") + "'; exec sleep 600";
    const pid_t program = fork();
    if (program == 0) {
      plat::InstallSignalCleanup();
      plat::RunTool({"sh", "-c", script}, 600000, nullptr, 50);
      _exit(0);
    }
    ASSERT_GT(program, 0);
    const std::string tool = WaitForLine(scratch, "tool.pid");
    ASSERT_FALSE(tool.empty());
    kill(program, sig);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(Gone(tool));
    kill(std::stoi(tool), SIGKILL);
  }
}

TEST(RunTool, TheToolGetsTheDefaultActions) {
  // What the program ignores or handles is not the tool's: a write past the
  // file-size limit ends it, as it would end it from a shell.
  testsupport::Scratch scratch;
  const pid_t program = fork();
  if (program == 0) {
    plat::InstallSignalCleanup();
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    const plat::ToolOutcome o =
        plat::RunTool({"sh", "-c", "head -c 1000 /dev/zero > '" + scratch.Join("big") + "'; exit $?"}, 60000,
                      nullptr, 50);
    // The shell reports its command's death by SIGXFSZ (25) as 128 + 25.
    _exit(o.exited && o.exitCode == 128 + SIGXFSZ ? 0 : 6);
  }
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
