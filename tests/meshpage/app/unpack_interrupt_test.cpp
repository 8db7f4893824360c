// An unpack tool never outlives the conversion that started it: the program
// is interrupted (SIGINT, SIGTERM, a closed terminal's SIGHUP) or killed
// (SIGKILL) while its tool unpacks, and afterwards no tool process is left
// and nothing goes on writing.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/meshpage/app/program_fixture.h"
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

}  // namespace
