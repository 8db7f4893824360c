#include "platform/process.h"

#include "platform/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace plat {

std::string OpenerProgram() {
  const char* v = std::getenv("TARNWELL_OPENER");
  return v && *v ? std::string(v) : std::string("xdg-open");
}

namespace {

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for the child to end (true) or for the time to run out (false),
// waking as soon as it ends.
bool WaitForEnd(pid_t pid, uint32_t waitMs, int& status) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const int64_t end = MonotonicMs() + waitMs;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      if (fd >= 0) close(fd);
      if (r < 0) status = 0;  // reaped elsewhere (SIGCHLD ignored): nothing to report
      return true;
    }
    int64_t left = end - MonotonicMs();
    if (left <= 0) break;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    } else {
      timespec ts{0, 5 * 1000000};
      nanosleep(&ts, nullptr);
    }
  }
  if (fd >= 0) close(fd);
  return false;
}

}  // namespace

SpawnOutcome SpawnAndWait(const std::vector<std::string>& argv, uint32_t waitMs) {
  SpawnOutcome out;
  if (argv.empty()) {
    out.startError = EINVAL;
    return out;
  }
  const std::string& name = argv[0];
  std::string program = name.find('/') != std::string::npos ? (IsExecutableFile(name) ? name : std::string())
                                                            : FindOnPath(name);
  if (program.empty()) {
    out.startError = ENOENT;
    return out;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    out.startError = err;
    return out;
  }
  int status = 0;
  if (!WaitForEnd(pid, waitMs, status)) {
    out.running = true;
    // The reaper waits for it, so it never stays a zombie.
    std::thread([pid] {
      int s;
      while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return out;
  }
  if (WIFEXITED(status)) {
    out.exited = true;
    out.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out.signalled = true;
  } else {
    out.exited = true;
  }
  return out;
}

}  // namespace plat
