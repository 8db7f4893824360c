#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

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
  fs::path dir = fs::temp_directory_path() / ("tw-proc-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "tw-local-tool") << "#!/bin/sh\nexit 0\n";
  fs::permissions(dir / "tw-local-tool", fs::perms::owner_all);
  fs::path cwd = fs::current_path();
  fs::current_path(dir);
  std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
  // Empty and relative entries would mean the current folder.
  setenv("PATH", (":.:" + savedPath).c_str(), 1);
  EXPECT_EQ(plat::SpawnAndWait({"tw-local-tool"}, 10).startError, ENOENT);
  // An explicit path is taken as it is.
  plat::SpawnOutcome o = plat::SpawnAndWait({"./tw-local-tool"}, 10000);
  EXPECT_EQ(o.startError, 0);
  EXPECT_TRUE(o.exited);
  setenv("PATH", savedPath.c_str(), 1);
  fs::current_path(cwd);
  fs::remove_all(dir);
}

TEST(Process, OpenerFromTheEnvironment) {
  const char* saved = getenv("TARNWELL_OPENER");
  std::string keep = saved ? saved : "";
  unsetenv("TARNWELL_OPENER");
  EXPECT_EQ(plat::OpenerProgram(), "xdg-open");
  setenv("TARNWELL_OPENER", "/opt/rec", 1);
  EXPECT_EQ(plat::OpenerProgram(), "/opt/rec");
  if (saved)
    setenv("TARNWELL_OPENER", keep.c_str(), 1);
  else
    unsetenv("TARNWELL_OPENER");
}

}  // namespace
