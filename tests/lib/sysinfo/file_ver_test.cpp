/*
 * Tests the parsers for system facts and, in the wide build, the version-information reader and
 * the identification texts built on it. The parser cases work on plain strings. FileVer reads
 * scratch files and the test program itself, whose string table under the first translation
 * supplies the expected values. The identification tests compare the library's version texts with
 * the kernel release read directly from /proc.
 */
#include "lib/sysinfo/file_ver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "platform/sysinfo.h"
#include "tests/support/scratch.h"

namespace {

TEST(SystemFacts, KernelRelease) {
  struct Case {
    std::string release;
    bool ok;
    int major, minor, patch;
  };
  // Up to three dotted numbers are read from the start and any suffix is ignored, with missing
  // parts reading as 0. An empty release, or one that does not start with a digit, fails and
  // leaves all three fields at 0.
  const Case cases[] = {
      {"6.1.0-18-amd64", true, 6, 1, 0}, {"5.15.133.1-microsoft", true, 5, 15, 133},
      {"4.19", true, 4, 19, 0},          {"6", true, 6, 0, 0},
      {"", false, 0, 0, 0},              {"rc1", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    plat::KernelVersion k;
    EXPECT_EQ(plat::ParseKernelRelease(c.release, k), c.ok) << c.release;
    EXPECT_EQ(k.major, c.major) << c.release;
    EXPECT_EQ(k.minor, c.minor) << c.release;
    EXPECT_EQ(k.patch, c.patch) << c.release;
  }
}

TEST(SystemFacts, DistributionName) {
  struct Case {
    std::string text, name;
  };
  // PRETTY_NAME wins over NAME, a trailing bracketed part is dropped, and double or single quotes
  // are stripped; empty text gives an empty name.
  const Case cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12"},
      {"NAME=Arch\n", "Arch"},
      {"PRETTY_NAME='Some OS'\n", "Some OS"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::DistributionNameOf(c.text), c.name);
}

#if !TW_NARROW

// The message a FileVer holds when no error text is set; each getter returns it for a value that
// is missing.
const std::u16string kNone = u"_____________________";

TEST(FileVerTest, FailuresAndFilesWithoutBlock) {
  testsupport::Scratch scratch;
  scratch.Write("plain.txt", "x");
  scratch.Write("empty.txt", "");
  struct Case {
    std::string file;
    int error;
    std::u16string message;
  };
  // An empty name or a missing file sets the error flag with a message naming the cause. Existing
  // files without a version block are no error, even when they are empty.
  const Case cases[] = {
      {"", 1, u"FileNameIsEmpty"},
      {scratch.Join("missing.exe"), 1, u"FileIsNothing"},
      {scratch.Join("plain.txt"), 0, kNone},
      {scratch.Join("empty.txt"), 0, kNone},  // empty files exist
  };
  for (const Case& c : cases) {
    FileVer v(FromUtf8(c.file));
    EXPECT_EQ(v.IsError(), c.error) << c.file;
    EXPECT_EQ(v.GetMessage(), c.message) << c.file;
    // Load returns 0 for each of these files, every getter returns the message instead of a value,
    // and Prefix stays empty because no translation was read.
    EXPECT_EQ(v.Load(), 0);
    for (const Text& value : {v.GetFileVersion(), v.GetCompanyName(), v.GetProductName(), v.GetComments()})
      EXPECT_EQ(value, c.message) << c.file;
    EXPECT_TRUE(v.Prefix().empty());
  }
}

TEST(FileVerTest, TheProgramsOwnBlock) {
  // GetModulePath names the running test binary; its version block supplies every expected value
  // below.
  FileVer v(GetModulePath());
  EXPECT_EQ(v.Load(), 1);
  EXPECT_EQ(v.IsError(), 0);
  EXPECT_EQ(v.Prefix(), u"\\StringFileInfo\\041104B0\\");
  EXPECT_EQ(v.GetFileDescription(), u"html などのアップロード");
  EXPECT_EQ(v.GetFileVersion(), u"1, 33, 2021, 12");
  EXPECT_EQ(v.GetInternalName(), u"pagelift");
  EXPECT_EQ(v.GetOriginalFilename(), u"pagelift.EXE");
  EXPECT_EQ(v.GetProductName(), u"Tarnwell");
  EXPECT_EQ(v.QueryValue(u"CompanyName"), u"Tarnwell");
  EXPECT_EQ(v.GetProductVersion(), u"1, 33, 2021, 12");
  EXPECT_FALSE(v.GetLegalCopyright().empty());
  // Values the block does not hold read as the (empty) message.
  EXPECT_EQ(v.GetSpecialBuild(), kNone);
  EXPECT_EQ(v.GetPrivateBuild(), kNone);
  // SetMessage returns 1 for nonempty text and sets the error flag, and that text then replaces
  // each missing value. Setting an empty message brings back the default and clears the flag.
  EXPECT_EQ(v.SetMessage(u"oops"), 1);
  EXPECT_EQ(v.IsError(), 1);
  EXPECT_EQ(v.GetComments(), u"oops");
  v.SetMessage(u"");
  EXPECT_EQ(v.IsError(), 0);
  EXPECT_EQ(v.GetMessage(), kNone);
}

TEST(FileVerTest, FirstTranslationOnly) {
  // The prefix puts language and code page as four hex digits each; fewer than two numbers give an
  // empty prefix.
  EXPECT_EQ(TranslationPrefix({0x0411, 0x04B0}), u"\\StringFileInfo\\041104B0\\");
  // Two translations: the first one names the string table.
  EXPECT_EQ(TranslationPrefix({0x0409, 0x04E4, 0x0411, 0x04B0}), u"\\StringFileInfo\\040904E4\\");
  EXPECT_EQ(TranslationPrefix({}), u"");
  EXPECT_EQ(TranslationPrefix({0x0411}), u"");
}

TEST(Identification, ProgramInfo) {
  std::string info = TextToUtf8(GetProgramInfo());
  // The test program's name differs from "pagelift.EXE".
  std::string name = TextToUtf8(GetFileName(GetModulePath()));
  // rfind at position 0 tests for a prefix: the program's own file name in brackets, then the
  // version and build texts.
  EXPECT_EQ(info.rfind(" (" + name + ")  Ver.1.33202112  UNICODE  Linux  GCC ", 0), 0u) << info;
  EXPECT_EQ(TextToUtf8(GetBuildFlags()), " UNICODE  Linux ");
  std::string mfc = TextToUtf8(GetMfcVersion());
  // The text is padded with one space at each end.
  EXPECT_EQ(mfc.front(), ' ');
  EXPECT_EQ(mfc.back(), ' ');
}

// The release as the kernel gives it in /proc, a source of its own beside the
// uname call the library asks.
std::string KernelRelease() {
  // Only the first line is read; if the file cannot be read the release stays empty, and the test
  // then stops.
  std::ifstream f("/proc/sys/kernel/osrelease");
  std::string release;
  std::getline(f, release);
  return release;
}

TEST(Identification, SystemTextsNameTheRunningKernel) {
  const std::string release = KernelRelease();
  ASSERT_FALSE(release.empty());
  int major = 0, minor = 0, patch = 0;
  // Major and minor must parse, while patch stays 0 if it is absent. Patch is then capped at 255,
  // the top value the version checks below use.
  ASSERT_GE(std::sscanf(release.c_str(), "%d.%d.%d", &major, &minor, &patch), 2);
  patch = std::min(patch, 255);

  const std::string version = TextToUtf8(GetWindowsVersion());
  // The version text starts with the release; any distribution name follows it in brackets.
  EXPECT_EQ(version.rfind(release, 0), 0u) << version;
  if (version.size() > release.size()) {  // the distribution, in brackets
    EXPECT_EQ(version.substr(release.size(), 2), " (") << version;
    EXPECT_EQ(version.back(), ')') << version;
  }
  // Shows major.minor, a space, the capped patch, two spaces and Linux; for example, release
  // 6.1.0-18 gives 6.1 0  Linux.
  EXPECT_EQ(TextToUtf8(WindowsVersionName()),
            std::to_string(major) + "." + std::to_string(minor) + " " + std::to_string(patch) + "  Linux");
  // Major and minor are joined as the decimal text major.minor and then parsed, so release 5.15
  // compares as 5.15.
  EXPECT_DOUBLE_EQ(GetWindowsVersionNumber(), std::stod(std::to_string(major) + "." + std::to_string(minor)));

  // The version test at its edges.
  const uint32_t ma = static_cast<uint32_t>(major), mi = static_cast<uint32_t>(minor), pa = static_cast<uint32_t>(patch);
  // The running version matches itself, and one step up in patch, minor or major does not. A lower
  // major passes even with minor and patch at 255; the guards skip steps that would leave the 0 to
  // 255 range.
  EXPECT_TRUE(IsWindowsVersionOrGreater(ma, mi, pa));
  if (pa < 255) {
    EXPECT_FALSE(IsWindowsVersionOrGreater(ma, mi, pa + 1));
  }
  if (mi < 255) {
    EXPECT_FALSE(IsWindowsVersionOrGreater(ma, mi + 1, 0));
  }
  EXPECT_FALSE(IsWindowsVersionOrGreater(ma + 1, 0, 0));
  if (ma > 0) {
    EXPECT_TRUE(IsWindowsVersionOrGreater(ma - 1, 255, 255));
  }
}

#endif

}  // namespace
