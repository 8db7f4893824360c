// A disk that fills up, for tests of writes that fail for want of space: a
// tmpfs of a given size mounted on a folder of the test (tests run as root),
// unmounted when the object goes. Where mounting is not allowed the folder
// stays a plain one and Mounted() is false: the test then falls back to a
// file-size limit (FileSizeLimit here, or ProgramRun's for a program it
// starts), or skips saying why. TW_TEST_NO_MOUNT=1 in the environment takes
// that road where mounting would work.
//
//   testsupport::SmallDisk disk(scratch.Join("disk"), 256 * 1024);
//   if (disk.Mounted()) disk.LeaveFree(2 * 4096);   // the next write of 3 pages fails
#pragma once
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  SmallDisk(const std::string& folder, uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Folder() const { return folder_; }
  // Empties the disk, then fills it with a hidden filler file so that exactly
  // this many bytes (rounded down to whole pages) are left free.
  void LeaveFree(uint64_t bytes) const;
  // Bytes free now.
  uint64_t FreeBytes() const;
  // Removes everything on the disk.
  void Empty() const;

  static constexpr uint64_t kPage = 4096;
  static constexpr const char* kFiller = ".filler";

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A file-size limit on this process for a scope (SIGXFSZ ignored meanwhile,
// so a write past it fails instead of ending the test), then the old ones back.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  struct sigaction oldAction_{};
};

}  // namespace testsupport
