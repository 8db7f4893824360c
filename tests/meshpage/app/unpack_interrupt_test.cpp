// An unpack tool never outlives the conversion that started it: the program
// is interrupted (SIGINT, SIGTERM, a closed terminal's SIGHUP) or killed
// (SIGKILL) while its tool unpacks, and afterwards no tool process is left
// and nothing goes on writing.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/meshpage/app/program_fixture.h"
#include "tests/support/held_unpack.h"
#include "tests/support/tool_path.h"
#include "tests/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;

const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Waits until a file of this name below the folder holds at least one byte;
// its path, or "" when none came.
std::string WaitForFile(const std::string& folder, const std::string& name) {
  for (int i = 0; i < 30000; ++i) {  // a minute at most
    for (const std::string& f : FilesBelow(folder)) {
      std::error_code ec;
      if (fs::path(f).filename() == name && fs::file_size(f, ec) > 0 && !ec) return f;
    }
    usleep(2000);
  }
  return std::string();
}

// Ends what a failing run left running, so that nothing outlives the test either.
void KillLeftovers(const std::string& marker) {
  for (int pid : testsupport::ProcessesWith(marker)) kill(pid, SIGKILL);
}

class UnpackInterrupt : public ProgramTest {};

TEST_F(UnpackInterrupt, NoToolOutlivesTheProgramWhateverEndsIt) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    // A tool that would unpack for ever: it appends to a file in the folder
    // it is given (its last argument) until it is ended.
    const testsupport::ToolPath tools(
        scratch_, {{"unzip", "for a; do last=$a; done\nwhile :; do echo more >> \"$last/grow.bin\"; '" +
                                 testsupport::ToolPath::RealTool("sleep") + "' 0.01; done\n"}});
    // The archive's path is in the tool's command line: it finds the tool.
    const std::string archive = scratch_.Join("in/unpack-" + std::to_string(sig) + "-" +
                                              std::to_string(getpid()) + ".zip");
    scratch_.Write("in/" + fs::path(archive).filename().string(),
                   testsupport::MakeZip({testsupport::ZipFile("a.obj", kTriangle)}));
    const auto run = Start(archive + "\n");
    const std::string grow = WaitForFile(scratch_.Join("tmp"), "grow.bin");
    ASSERT_FALSE(grow.empty()) << Errors();

    run->Signal(sig);
    const int status = run->Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(testsupport::NoProcessWith(archive, 10000)) << "the tool is still running";
    EXPECT_FALSE(testsupport::AnyProcessHolds(grow)) << "something still writes what the tool unpacked";
    KillLeftovers(archive);
  }
}

// A raw deflate stream of one zero byte followed by copies of 258 zero bytes
// each, made directly: one block with the fixed codes, 13 bits a copy.
std::string DeflatedZeros(uint64_t copies) {
  std::string out;
  out.reserve(copies * 13 / 8 + 16);
  uint64_t bits = 0;
  int count = 0;
  const auto put = [&](uint64_t value, int n) {  // least significant bit first
    bits |= value << count;
    count += n;
    while (count >= 8) {
      out += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  // The fixed codes are sent most significant bit first.
  const auto reversed = [](uint32_t code, int n) {
    uint32_t r = 0;
    for (int i = 0; i < n; ++i) r |= ((code >> i) & 1u) << (n - 1 - i);
    return r;
  };
  put(1, 1);                    // the last block
  put(1, 2);                    // fixed codes
  put(reversed(0x30, 8), 8);    // the literal 0
  // Length 258 (code 285: 0xC5 in 8 bits, no extra bits), distance 1 (code 0 in 5 bits).
  const uint64_t copy = reversed(0xC5, 8);
  for (uint64_t i = 0; i < copies; ++i) put(copy, 13);
  put(0, 7);                    // end of block (256)
  if (count > 0) put(0, 8 - count);
  return out;
}

TEST_F(UnpackInterrupt, ARealUnzipOfAnOverflowingMemberEndsWithTheProgram) {
  const std::string unzip = testsupport::ToolPath::RealTool("unzip");
  if (access(unzip.c_str(), X_OK) != 0) GTEST_SKIP() << "no unzip on this machine";
  // A member that says it holds 1,000 bytes and inflates to a GiB.
  constexpr uint64_t kCopies = (uint64_t{1} << 30) / 258;
  constexpr uint64_t kInflated = 1 + kCopies * 258;
  testsupport::ZipItem member = testsupport::ZipFile("big.obj", kTriangle);
  member.deflated = DeflatedZeros(kCopies);
  member.declaredSize = 1000;
  const std::string archive = scratch_.Join("in/overflow-" + std::to_string(getpid()) + ".zip");
  scratch_.Write("in/" + fs::path(archive).filename().string(), testsupport::MakeZip({member}));

  // The tool is held as soon as its first block of the member is written, so
  // the signal finds it at the start of the member however busy the machine
  // is; it is let go when the program has ended, and a tool the program left
  // alive would then write the rest.
  const auto run = Start(archive + "\n", -1, true);
  ASSERT_TRUE(run->RunUntilWriteInto("big.obj")) << Errors();
  const std::string big = WaitForFile(scratch_.Join("tmp"), "big.obj");
  ASSERT_FALSE(big.empty()) << Errors();
  run->Signal(SIGTERM);
  const int status = run->Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(testsupport::NoProcessWith(archive, 10000)) << "unzip is still running";
  // It stopped with the program, far from writing all of it.
  std::error_code ec;
  const uint64_t written = fs::file_size(big, ec);
  EXPECT_LT(written, kInflated / 2) << written;
  KillLeftovers(archive);
}

// What an interrupted unpacking leaves goes no later than the next run in
// the same work area, and only what no live run holds. Run L is held inside
// its tool; run I is interrupted while its tool has written part of a member
// into I's staging folder; run N then converts a plain model. N removes I's
// staging folder, the part in it and its marker, and leaves L's, which L
// then unpacks and converts as if nothing had happened.
TEST_F(UnpackInterrupt, TheNextRunRemovesWhatAnInterruptedUnpackingLeftButNoLiveRunsFolder) {
  testsupport::HeldUnzip unzip(scratch_, "/held_", "big.bin", std::string(100000, 'x'));
  scratch_.Write("in/held_l/m.zip", testsupport::MakeZip({testsupport::ZipFile("m.obj", kTriangle, true)}));
  scratch_.Write("in/held_i/big.zip", testsupport::MakeZip({testsupport::ZipFile("m.obj", kTriangle, true),
                                                            testsupport::ZipFile("big.bin", "the whole member")}));
  scratch_.Write("in/n.obj", kTriangle);
  const fs::path work = fs::path(scratch_.Join("tmp")) / "Tarnwell.tmp" / "meshpage";
  testsupport::ModelRun live(scratch_, TW_MESHPAGE_BINARY, "l", scratch_.Join("in/held_l/m.zip"));
  ASSERT_TRUE(unzip.WaitUntilHeld()) << live.Errors();
  testsupport::ModelRun cut(scratch_, TW_MESHPAGE_BINARY, "i", scratch_.Join("in/held_i/big.zip"));
  ASSERT_TRUE(unzip.WaitUntilHeld()) << cut.Errors();
  EXPECT_EQ(fs::file_size(work / "big.zip" / "big.bin"), 100000u);
  EXPECT_TRUE(fs::exists(work / ".big.zip.unpacking"));
  cut.Signal(SIGINT);
  const int status = cut.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  ASSERT_TRUE(testsupport::NoProcessWith(scratch_.Join("in/held_i"), 10000)) << "the tool is still running";
  // It stays until a run comes.
  EXPECT_TRUE(fs::exists(work / "big.zip" / "big.bin"));

  testsupport::ModelRun next(scratch_, TW_MESHPAGE_BINARY, "n", scratch_.Join("in/n.obj"));
  ASSERT_TRUE(next.Succeeded()) << next.Errors();
  EXPECT_FALSE(fs::exists(work / "big.zip"));
  EXPECT_FALSE(fs::exists(work / ".big.zip.unpacking"));
  EXPECT_EQ(fs::file_size(work / "m.zip" / "big.bin"), 100000u) << "the live run's staging folder";
  EXPECT_TRUE(fs::exists(work / ".m.zip.unpacking"));

  unzip.LetGo();
  ASSERT_TRUE(live.Succeeded()) << live.Errors();
  EXPECT_EQ(testsupport::FaceLines(live.Model()), 1);
  EXPECT_FALSE(fs::exists(work / "m.zip"));
  EXPECT_FALSE(fs::exists(work / ".m.zip.unpacking"));
  KillLeftovers(scratch_.Join("in/held_"));
}

// Unpacked in process (no tool), a member cut short by an interrupt is
// removed with the program: the run is held at its first write into the
// member and then interrupted.
TEST_F(UnpackInterrupt, InProcessAnInterruptedMemberIsRemoved) {
  const testsupport::ToolPath none(scratch_, {});
  std::string big = kTriangle;
  for (int i = 0; i < 20000; ++i) big += "# a comment line that makes the member long enough\n";
  scratch_.Write("in/long.zip", testsupport::MakeZip({testsupport::ZipFile("big.obj", big, true)}));
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    const auto run = Start(scratch_.Join("in/long.zip") + "\n", -1, true);
    ASSERT_TRUE(run->RunUntilWriteInto("big.obj")) << Errors();
    std::vector<std::string> members;
    for (const std::string& f : FilesBelow(scratch_.Join("tmp")))
      if (fs::path(f).filename() == "big.obj") members.push_back(f);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_LT(fs::file_size(members[0]), big.size()) << "held half written";
    run->Signal(sig);
    const int status = run->Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_FALSE(fs::exists(members[0])) << "the half member stays";
  }
}

}  // namespace
