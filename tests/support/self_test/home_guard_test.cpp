/*
 * Self-tests for the home guard. The first test builds a fake home in a scratch folder, snapshots
 * its paths with TarnwellPathsUnder, adds files inside and outside those places, and expects
 * Appeared to report exactly the new ones. The second test checks that every variable in
 * kIsolatedVariables lies below TW_TEST_SCRATCH.
 */
#include "tests/support/home_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch.h"

namespace {

TEST(HomeGuard, ReportsWhatAppearsWhereTheToolSetKeepsFiles) {
  testsupport::Scratch s;
  const std::string home = s.Join("home");
  // This file exists before the snapshot, so rewriting it later must not count as new.
  s.Write("home/.config/Tarnwell/registry.reg", "old");
  s.Write("home/.bashrc", "");
  s.Write("outside/secret", "");
  const auto before = testsupport::TarnwellPathsUnder(home);

  const char* const appearing[] = {
      "home/.config/Tarnwell/registry.reg.tmp", "home/.local/share/Tarnwell/_Setting/Tarnwell.ini",
      "home/Tarnwell.ini", "home/.cache/tarnwell-x", "home/.local/share/TARNWELL2",
  };
  for (const char* p : appearing) s.Write(p, "");
  s.Write("home/.config/Tarnwell/registry.reg", "rewritten");  // not new
  // These paths lie outside the places the snapshot covers, so neither is expected.
  s.Write("home/.config/other/x", "");
  s.Write("home/notes.txt", "");
  // The link itself is expected, but the files it leads to under outside are not.
  std::filesystem::create_directory_symlink(s.Join("outside"), s.Join("home/.config/Tarnwell/link"));

  // Folders that Write created on the way count as new along with the files.
  std::set<std::string> expected = {s.Join("home/.local/share/Tarnwell"), s.Join("home/.local/share/Tarnwell/_Setting"),
                                    s.Join("home/.config/Tarnwell/link")};
  for (const char* p : appearing) expected.insert(s.Join(p));
  EXPECT_EQ(testsupport::Appeared(before, testsupport::TarnwellPathsUnder(home)), expected);
}

TEST(HomeGuard, EveryVariableIsBelowTheScratchFolder) {
  const char* scratch = std::getenv("TW_TEST_SCRATCH");
  ASSERT_NE(scratch, nullptr);
  // The list ends with a null entry.
  for (const char* const* name = testsupport::kIsolatedVariables; *name; ++name) {
    const char* value = std::getenv(*name);
    ASSERT_NE(value, nullptr) << *name;
    // rfind at position 0 is a prefix test. The trailing slash keeps a sibling such as
    // "<scratch>2" from passing.
    EXPECT_EQ(std::string(value).rfind(std::string(scratch) + "/", 0), 0u) << *name << "=" << value;
  }
}

}  // namespace
