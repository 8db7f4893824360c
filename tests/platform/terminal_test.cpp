/*
 * Checks that IsTerminal accepts both streams of a pseudo terminal but not a file or null, and
 * that SameTerminal pairs streams of one terminal only.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/pseudo_terminal.h"

namespace {

TEST(Terminal, FilesAreNoTerminalsAndTwoTerminalsAreNotTheSame) {
  std::FILE* file = std::tmpfile();
  testsupport::PseudoTerminal a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE(plat::IsTerminal(file));
  EXPECT_FALSE(plat::IsTerminal(nullptr));
  EXPECT_TRUE(plat::IsTerminal(a.in()));
  EXPECT_TRUE(plat::IsTerminal(a.out()));
  EXPECT_TRUE(plat::SameTerminal(a.in(), a.out()));
  EXPECT_FALSE(plat::SameTerminal(a.in(), b.out()));
  EXPECT_FALSE(plat::SameTerminal(file, a.out()));
  std::fclose(file);
}

}  // namespace
