#include "platform/process.h"

#include "platform/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// Starts argv (argv[0] with a '/' as it is, else from PATH) with standard
// input from /dev/null; 0 and the child's id, or an errno value. A tool gets
// a session of its own and its standard output on our standard error.
int Start(const std::vector<std::string>& argv, bool asTool, pid_t& pid) {
  if (argv.empty()) return EINVAL;
  const std::string& name = argv[0];
  std::string program = name.find('/') != std::string::npos ? (IsExecutableFile(name) ? name : std::string())
                                                            : FindOnPath(name);
  if (program.empty()) return ENOENT;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (asTool) {
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  }
  int err = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

// How a child that was waited for ended.
template <class Outcome>
void ReadStatus(int status, Outcome& out) {
  if (WIFEXITED(status)) {
    out.exited = true;
    out.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out.signalled = true;
  } else {
    out.exited = true;
  }
}

}  // namespace

SpawnOutcome SpawnAndWait(const std::vector<std::string>& argv, uint32_t waitMs) {
  SpawnOutcome out;
  pid_t pid = 0;
  if (int err = Start(argv, false, pid)) {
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
  ReadStatus(status, out);
  return out;
}

ToolOutcome RunTool(const std::vector<std::string>& argv, uint32_t limitMs, const std::function<bool()>& watch,
                    uint32_t watchMs) {
  ToolOutcome out;
  pid_t pid = 0;
  if (int err = Start(argv, true, pid)) {
    out.startError = err;
    return out;
  }
  if (watchMs == 0) watchMs = 1;
  const int64_t deadline = MonotonicMs() + limitMs;
  int status = 0;
  bool ended = false;
  for (;;) {
    const int64_t left = deadline - MonotonicMs();
    ended = WaitForEnd(pid, static_cast<uint32_t>(left <= 0 ? 0 : (left < watchMs ? left : watchMs)), status);
    if (watch && !watch()) {
      out.stopped = true;
      break;
    }
    if (ended) break;
    if (MonotonicMs() >= deadline) {
      out.timedOut = true;
      break;
    }
  }
  if (out.stopped || out.timedOut) {
    if (!ended) {
      // The session's group has the tool's id: this ends whatever it started as well.
      ::kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return out;
  }
  ReadStatus(status, out);
  return out;
}

}  // namespace plat
