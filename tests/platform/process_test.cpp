#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "tests/support/env_var.h"
#include "tests/support/in_folder.h"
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

TEST(Process, StillRunningIsLeftToTheReaper) {
  plat::SpawnOutcome o = plat::SpawnAndWait({"sleep", "2"}, 20);
  EXPECT_EQ(o.startError, 0);
  EXPECT_TRUE(o.running);
  EXPECT_FALSE(o.exited);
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
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    std::ifstream stat("/proc/" + child + "/stat");
    std::string pid, comm, state;
    stat >> pid >> comm >> state;
    gone = !stat || state == "Z";
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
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

}  // namespace
