// A folder in which nothing can be made, not even by root: for root a
// read-only tmpfs is mounted on it, for any other user its write bits are
// taken off. The mount goes (or the bits come back) when the object goes.
// Without the right to mount, Ready() is false and Why() says so, for a
// GTEST_SKIP.
//
//   testsupport::ReadOnlyFolder ro(scratch.Join("ro"));
//   if (!ro.Ready()) GTEST_SKIP() << ro.Why();
#pragma once
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& path) : path_(path) {
    std::filesystem::create_directories(path_);
    if (geteuid() != 0) {
      ready_ = chmod(path_.c_str(), 0555) == 0;
      if (!ready_) why_ = "cannot take the write bits off " + path_ + ": " + std::strerror(errno);
      return;
    }
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                     "size=16k,mode=0755") == 0;
    ready_ = mounted_;
    if (!ready_)
      why_ = "root can write anywhere, and a read-only tmpfs cannot be mounted here: " + std::string(std::strerror(errno));
  }
  ~ReadOnlyFolder() {
    if (mounted_)
      umount2(path_.c_str(), MNT_DETACH);
    else if (ready_)
      chmod(path_.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }

 private:
  std::string path_;
  bool mounted_ = false;
  bool ready_ = false;
  std::string why_;
};

}  // namespace testsupport
