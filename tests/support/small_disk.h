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
//   testsupport::SmallDisk few(scratch.Join("few"), 256 * 1024, 3);  // the root and two entries
#pragma once
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  // inodes > 0: no more files and folders than that on it, its root folder included.
  SmallDisk(const std::string& folder, uint64_t bytes, uint64_t inodes = 0);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Folder() const { return folder_; }
  // Empties the disk, then fills it with a hidden filler file so that exactly
  // this many bytes (rounded down to whole pages) are left free.
  void LeaveFree(uint64_t bytes) const;
  // Takes every inode left (a disk made with inodes) with empty hidden files,
  // so that no further file or folder can be made on it (ENOSPC).
  void UseEveryInode() const;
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
