// A work folder that runs out of room, for what an upload does when the disk
// fills up under it.
//
// Two ways, each for the life of the object:
// - kTmpfs: a tmpfs (testsupport::SmallDisk) mounted on the given folder and
//   filled until exactly `room` bytes (whole pages) are free. Where mounting
//   is not allowed, ready() is false and why() says so, for a GTEST_SKIP.
// - kFileSizeLimit: a limit on the size of every file this process writes
//   (testsupport::FileSizeLimit: a write past it fails with EFBIG instead of
//   ending the process): no file larger than `largestFile` bytes.
// TMPDIR names the folder, so the work folder lies on it; gtest's captures of
// the output streams go to TEST_TMPDIR, the folder above it, meanwhile.
//
//   SmallWorkFolder disk(SmallWorkFolder::kTmpfs, scratch.Join("small"), 8192, 1024);
//   if (!disk.ready()) GTEST_SKIP() << disk.why();
//   auto either = SmallWorkFolder::Either(scratch.Join("small"), 8192, 1024);
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/env_var.h"
#include "tests/support/small_disk.h"

namespace uploadtest {

class SmallWorkFolder {
 public:
  enum Way { kTmpfs, kFileSizeLimit };

  SmallWorkFolder(Way way, const std::string& folder, uint64_t room, uint64_t largestFile) {
    if (way == kTmpfs) {
      disk_ = std::make_unique<testsupport::SmallDisk>(folder, kDiskBytes);
      if (!disk_->Mounted()) {
        why_ = "a tmpfs cannot be mounted here; the file-size limit stands for the full disk";
        return;
      }
      disk_->LeaveFree(room);
      if (disk_->FreeBytes() != room / testsupport::SmallDisk::kPage * testsupport::SmallDisk::kPage) {
        why_ = "the tmpfs could not be filled to leave " + std::to_string(room) + " bytes free";
        return;
      }
    } else {
      std::filesystem::create_directories(folder);
      limit_ = std::make_unique<testsupport::FileSizeLimit>(largestFile);
    }
    captures_ = std::make_unique<testsupport::EnvVar>(
        "TEST_TMPDIR", (std::filesystem::path(folder).parent_path().string() + "/").c_str());
    tmp_ = std::make_unique<testsupport::EnvVar>("TMPDIR", folder.c_str());
  }
  ~SmallWorkFolder() {
    tmp_.reset();
    captures_.reset();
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
  uint64_t Free() const { return disk_ && disk_->Mounted() ? disk_->FreeBytes() : 0; }

 private:
  static constexpr uint64_t kDiskBytes = 1024 * 1024;

  std::string why_;
  std::unique_ptr<testsupport::SmallDisk> disk_;
  std::unique_ptr<testsupport::FileSizeLimit> limit_;
  std::unique_ptr<testsupport::EnvVar> captures_, tmp_;
};

}  // namespace uploadtest
