// A work folder that runs out of room, for what an upload does when the disk
// fills up under it.
//
// Two ways, each for the life of the object:
// - kTmpfs: a tmpfs mounted on the given folder and filled until exactly
//   `room` bytes (rounded up to its blocks) are free; unmounted at the end,
//   whatever happened. Where mounting is not allowed, ready() is false and
//   why() says so, for a GTEST_SKIP.
// - kFileSizeLimit: a limit on the size of every file this process writes
//   (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write past it fails with EFBIG
//   instead of ending the process): no file larger than `largestFile` bytes.
// TMPDIR names the folder, so the work folder lies on it; gtest's captures of
// the output streams go to TEST_TMPDIR, the folder above it, meanwhile.
//
//   SmallWorkFolder disk(SmallWorkFolder::kTmpfs, scratch.Join("small"), 8192, 1024);
//   if (!disk.ready()) GTEST_SKIP() << disk.why();
//   auto either = SmallWorkFolder::Either(scratch.Join("small"), 8192, 1024);
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/env_var.h"

namespace uploadtest {

class SmallWorkFolder {
 public:
  enum Way { kTmpfs, kFileSizeLimit };

  SmallWorkFolder(Way way, const std::string& folder, uint64_t room, uint64_t largestFile) : folder_(folder) {
    std::filesystem::create_directories(folder);
    if (way == kTmpfs ? Mount(room) : Limit(largestFile)) {
      captures_ = std::make_unique<testsupport::EnvVar>(
          "TEST_TMPDIR", (std::filesystem::path(folder).parent_path().string() + "/").c_str());
      tmp_ = std::make_unique<testsupport::EnvVar>("TMPDIR", folder.c_str());
    }
  }
  ~SmallWorkFolder() {
    tmp_.reset();
    captures_.reset();
    if (limited_) {
      setrlimit(RLIMIT_FSIZE, &oldLimit_);
      std::signal(SIGXFSZ, oldSignal_);
    }
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  // A tmpfs where one can be mounted, else the size limit.
  static std::unique_ptr<SmallWorkFolder> Either(const std::string& folder, uint64_t room, uint64_t largestFile) {
    auto disk = std::make_unique<SmallWorkFolder>(kTmpfs, folder, room, largestFile);
    if (!disk->ready()) {
      disk.reset();
      disk = std::make_unique<SmallWorkFolder>(kFileSizeLimit, folder, room, largestFile);
    }
    return disk;
  }
  SmallWorkFolder(const SmallWorkFolder&) = delete;
  SmallWorkFolder& operator=(const SmallWorkFolder&) = delete;

  bool ready() const { return tmp_ != nullptr; }
  const std::string& why() const { return why_; }
  // The tmpfs's free bytes (0 for the size limit).
  uint64_t Free() const {
    struct statvfs s{};
    return mounted_ && statvfs(folder_.c_str(), &s) == 0 ? uint64_t{s.f_bavail} * s.f_frsize : 0;
  }

 private:
  bool Mount(uint64_t room) {
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m") != 0) {
      why_ = "a tmpfs cannot be mounted here (" + std::string(std::strerror(errno)) +
             "); the file-size limit stands for the full disk";
      return false;
    }
    mounted_ = true;
    // Filled whole, then as much given back as is wanted free.
    const std::string filler = folder_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::vector<char> block(65536, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    struct stat st{};
    struct statvfs fs{};
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && statvfs(folder_.c_str(), &fs) == 0;
    const uint64_t blocks = ok ? (room + fs.f_frsize - 1) / fs.f_frsize * fs.f_frsize : 0;
    const uint64_t held = uint64_t(st.st_blocks) * 512;
    ok = ok && held >= blocks && ftruncate(fd, off_t(held - blocks)) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok || Free() != blocks) {
      why_ = "the tmpfs could not be filled to leave " + std::to_string(blocks) + " bytes free";
      return false;
    }
    return true;
  }
  bool Limit(uint64_t largestFile) {
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &oldLimit_);
    rlimit limit = oldLimit_;
    limit.rlim_cur = largestFile;
    limited_ = true;
    if (setrlimit(RLIMIT_FSIZE, &limit) == 0) return true;
    why_ = "the file-size limit cannot be set (" + std::string(std::strerror(errno)) + ")";
    return false;
  }

  std::string folder_, why_;
  bool mounted_ = false, limited_ = false;
  rlimit oldLimit_{};
  void (*oldSignal_)(int) = SIG_DFL;
  std::unique_ptr<testsupport::EnvVar> captures_, tmp_;
};

}  // namespace uploadtest
