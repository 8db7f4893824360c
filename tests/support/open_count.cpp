#include "tests/support/open_count.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

OpenCount::OpenCount(const std::string& utf8Path) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Equal events in a row are merged into one: reads and closes between the
  // opens keep them apart.
  if (fd_ >= 0) watch_ = inotify_add_watch(fd_, utf8Path.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE);
}

OpenCount::~OpenCount() {
  if (fd_ >= 0) close(fd_);
}

int OpenCount::Take() {
  if (!Watching()) return -1;
  int opens = 0;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) break;  // EAGAIN: every event so far is read
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buf + at, sizeof event);
      if (event.mask & IN_OPEN) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  return opens;
}

}  // namespace testsupport
