/*
 * SmallDisk mounts a size-limited tmpfs on a folder and can fill it, either with a filler file up
 * to a chosen free size or with empty files until inodes run out. FileSizeLimit lowers this
 * process's soft RLIMIT_FSIZE and ignores SIGXFSZ for a scope, then restores both.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

SmallDisk::SmallDisk(const std::string& folder, uint64_t bytes, uint64_t inodes) : folder_(folder) {
  // The folder is made even when nothing gets mounted, so a test can use it as a plain folder.
  std::filesystem::create_directories(folder_);
  std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
  // With TW_TEST_NO_MOUNT set the mount is skipped and mounted_ stays false.
  if (std::getenv("TW_TEST_NO_MOUNT")) return;
  mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // Detached at once even while something still has a file open on it.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::Empty() const {
  std::error_code ec;
  // Only the entries go; the folder itself stays as the mount point. Errors are ignored.
  for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) std::filesystem::remove_all(e.path(), ec);
}

uint64_t SmallDisk::FreeBytes() const {
  struct statvfs s;
  // A failed statvfs reports 0 free bytes, so LeaveFree then writes nothing.
  if (statvfs(folder_.c_str(), &s) != 0) return 0;
  return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
}

void SmallDisk::LeaveFree(uint64_t bytes) const {
  Empty();
  const uint64_t free = FreeBytes();
  // Rounds down to whole pages: a request of 10000 bytes keeps 8192.
  const uint64_t keep = bytes / kPage * kPage;
  // When free space is already at or below the target, nothing is written.
  if (free <= keep) return;
  const int fd = open((folder_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Written, not just allocated: tmpfs counts the pages that hold data.
  const std::string block(kPage, 'f');
  // Example: 262144 bytes free and 8192 to keep gives 62 pages written. A short write, such as
  // when the disk is full, ends the loop.
  for (uint64_t left = free - keep; left > 0; left -= kPage)
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
  close(fd);
}

void SmallDisk::UseEveryInode() const {
  for (int n = 0; n < 100000; ++n) {
    // O_EXCL makes a name that already exists fail, and continue skips it, so a second call moves
    // past the first call's files. The loop stops at ENOSPC or after 100000 names.
    const int fd = open((folder_ + "/.inode" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == ENOSPC) return;
      continue;
    }
    close(fd);
  }
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // The previous action is saved before the change, for the destructor to restore.
  sigaction(SIGXFSZ, &ignore, &oldAction_);
  getrlimit(RLIMIT_FSIZE, &old_);
  rlimit now = old_;
  // Only the soft limit is lowered; the hard limit stays as it was.
  now.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &now);
}

FileSizeLimit::~FileSizeLimit() {
  // The limit is restored before the signal action, so SIGXFSZ stays ignored for as long as the
  // low limit is in force.
  setrlimit(RLIMIT_FSIZE, &old_);
  sigaction(SIGXFSZ, &oldAction_, nullptr);
}

}  // namespace testsupport
