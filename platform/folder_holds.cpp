#include "platform/folder_holds.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/file_tree.h"

namespace plat {

namespace {

struct Hold {
  int fd = -1;
  std::string path;
};

// Never destroyed: the exit-time lists run from static destructors, and the
// holds must outlast them.
struct HoldTable {
  std::mutex lock;
  std::vector<Hold> holds;
};

HoldTable& Table() {
  static HoldTable* table = new HoldTable;
  return *table;
}

// The folder at path (never a link) opened and locked without waiting, and
// still the folder the path names once locked: a folder removed and made
// again between the open and the lock is another one. -1, with error, when
// it cannot be: EWOULDBLOCK while someone else holds it, ESTALE when the
// path names another folder or none by now.
int OpenLocked(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat opened, named;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    error = errno;
  else if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
           opened.st_ino != named.st_ino)
    error = ESTALE;
  else
    return fd;
  ::close(fd);
  return -1;
}

}  // namespace

int HoldFolder(const std::string& path) {
  int error = 0;
  const int fd = OpenLocked(path, error);
  if (fd < 0) return error;
  HoldTable& table = Table();
  const std::lock_guard<std::mutex> guard(table.lock);
  table.holds.push_back({fd, path});
  return 0;
}

bool HoldsFolder(const std::string& path) {
  HoldTable& table = Table();
  const std::lock_guard<std::mutex> guard(table.lock);
  for (const Hold& h : table.holds)
    if (h.path == path) return true;
  return false;
}

void ReleaseFolderHolds() {
  HoldTable& table = Table();
  const std::lock_guard<std::mutex> guard(table.lock);
  for (const Hold& h : table.holds) ::close(h.fd);
  table.holds.clear();
}

int RemoveFolderUnlessHeld(const std::string& path) {
  int error = 0;
  const int fd = OpenLocked(path, error);
  if (fd < 0) return error == EWOULDBLOCK ? EBUSY : error;
  const int removed = ::rmdir(path.c_str()) == 0 ? 0 : errno;
  ::close(fd);
  return removed;
}

int RemoveTreeUnlessHeld(const std::string& root, const std::string& marker) {
  int error = 0;
  int fd = OpenLocked(root, error);
  if (fd < 0 && error == ENOENT && !marker.empty()) {
    // Gone: the name is taken for the moment, so that no run takes it and
    // makes its own marker before this one goes.
    if (::mkdir(root.c_str(), 0700) != 0) return errno;
    fd = OpenLocked(root, error);
  }
  if (fd < 0) {
    if (error == EWOULDBLOCK) return EBUSY;
    if (error != ELOOP && error != ENOTDIR) return error;
    // A link or a file stands there: not a folder to empty.
    if (!marker.empty() && ::unlink(marker.c_str()) != 0 && errno != ENOENT) return errno;
    return ENOTDIR;
  }
  int first = RemoveBelow(root);
  // The marker stays for a later run while anything below root does.
  if (first == 0 && !marker.empty() && ::unlink(marker.c_str()) != 0 && errno != ENOENT) first = errno;
  if (first == 0 && ::rmdir(root.c_str()) != 0) first = errno;
  ::close(fd);
  return first;
}

}  // namespace plat
