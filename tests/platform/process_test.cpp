#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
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
