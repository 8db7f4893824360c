#include "platform/process.h"

#include "platform/fs.h"
#include "platform/signal_cleanup.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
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

// How a wait for a child came out: it ended (its status read, or with reap
// unset left for the caller to read), it is still running at the end of the
// wait, or it ended and its status is lost: someone else reaped it (SIGCHLD
// ignored has the kernel do that), and how it ended is not known.
enum class WaitEnd { kEnded, kRunning, kLost };

// Waits for the child to end or for the time to run out, waking as soon as
// it ends. With reap unset, the child that ended is left a zombie (its id,
// and its group's, stay ours) for the caller to reap.
WaitEnd WaitForEnd(pid_t pid, uint32_t waitMs, int& status, bool reap = true) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const int64_t end = MonotonicMs() + waitMs;
  WaitEnd result = WaitEnd::kRunning;
  for (;;) {
    int r;
    if (reap) {
      r = waitpid(pid, &status, WNOHANG);
      if (r == pid) result = WaitEnd::kEnded;
    } else {
      siginfo_t info{};
      r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (r == 0 && info.si_pid == pid) result = WaitEnd::kEnded;
    }
    // No such child any more (ECHILD): it was ours, so it ended unseen.
    if (r < 0 && errno != EINTR) result = WaitEnd::kLost;
    if (result != WaitEnd::kRunning) break;
    int64_t left = end - MonotonicMs();
    if (left <= 0) break;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left < INT_MAX ? left : INT_MAX));
    } else {
      timespec ts{0, 5 * 1000000};
      nanosleep(&ts, nullptr);
    }
  }
  if (fd >= 0) close(fd);
  return result;
}

// The program file of argv[0]: with a '/' as it is, else from PATH; 0 or an errno value.
int FindProgram(const std::vector<std::string>& argv, std::string& program) {
  if (argv.empty()) return EINVAL;
  const std::string& name = argv[0];
  program = name.find('/') != std::string::npos ? (IsExecutableFile(name) ? name : std::string()) : FindOnPath(name);
  return program.empty() ? ENOENT : 0;
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

// Starts argv with standard input from /dev/null; 0 and the child's id, or
// an errno value.
int Start(const std::vector<std::string>& argv, pid_t& pid) {
  std::string program;
  if (int err = FindProgram(argv, program)) return err;
  std::vector<char*> args = ArgumentVector(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A signal we ignore (a write past the file-size limit) is the child's to
  // take as it would.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  int err = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

// The child's side of StartTool, between fork and exec: async-signal-safe
// calls only, since other threads of ours may hold locks the child would
// wait on for ever. An errno value goes to report when the tool cannot start.
[[noreturn]] void ExecTool(const char* program, char* const* args, const sigset_t& mask, pid_t parent, int report) {
  // Our handlers would clean up the parent's files: every signal gets its
  // default action before any is let through.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  setsid();
  // Killed when its parent ends, however it ends (SIGKILL included). The
  // signal follows the thread that forked, not the process: that is right
  // only because this thread waits in RunTool for as long as the tool runs
  // (a tool started by a thread that ends before it would be killed early).
  // The parent may have died before this line: then the tool is someone
  // else's child already and must not run.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  int err = 0;
  const int in = open("/dev/null", O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0 || dup2(2, 1) < 0) err = errno;
  if (in > 0) close(in);
  if (!err) {
    execve(program, args, environ);
    err = errno;
  }
  while (write(report, &err, sizeof err) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Starts a tool in a session of its own, its standard output on our standard
// error, its group held for the signal handlers (slot); 0 and the child's id,
// or an errno value.
int StartTool(const std::vector<std::string>& argv, pid_t& pid, int& slot) {
  slot = -1;
  std::string program;
  if (int err = FindProgram(argv, program)) return err;
  std::vector<char*> args = ArgumentVector(argv);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  // No signal between the fork and the hold: a handler would miss the group.
  sigset_t all, mask;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &mask);
  const pid_t parent = getpid();
  pid = fork();
  if (pid == 0) ExecTool(program.c_str(), args.data(), mask, parent, report[1]);
  const int forkError = pid < 0 ? errno : 0;
  if (pid > 0) slot = HoldProcessGroup(pid);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  close(report[1]);
  if (forkError) {
    close(report[0]);
    return forkError;
  }
  // The pipe closes at the exec; an errno value comes through it when the tool did not start.
  int childError = 0;
  ssize_t n;
  while ((n = read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n != static_cast<ssize_t>(sizeof childError)) return 0;
  int status;
  if (ReleaseProcessGroup(slot))
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  return childError ? childError : ENOEXEC;
}

// How a child that was waited for ended; a status that says neither, or
// none at all (lost), is unknown.
template <class Outcome>
void ReadStatus(WaitEnd end, int status, Outcome& out) {
  if (end == WaitEnd::kEnded && WIFEXITED(status)) {
    out.exited = true;
    out.exitCode = WEXITSTATUS(status);
  } else if (end == WaitEnd::kEnded && WIFSIGNALED(status)) {
    out.signalled = true;
  } else {
    out.unknown = true;
  }
}

}  // namespace

SpawnOutcome SpawnAndWait(const std::vector<std::string>& argv, uint32_t waitMs) {
  SpawnOutcome out;
  pid_t pid = 0;
  if (int err = Start(argv, pid)) {
    out.startError = err;
    return out;
  }
  int status = 0;
  const WaitEnd end = WaitForEnd(pid, waitMs, status);
  if (end == WaitEnd::kRunning) {
    out.running = true;
    // The reaper waits for it, so it never stays a zombie. A reaper that
    // cannot be started (no memory for its thread) leaves it one until we
    // end: the child's outcome is known all the same.
    try {
      std::thread([pid] {
        int s;
        while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return out;
  }
  ReadStatus(end, status, out);
  return out;
}

ToolOutcome RunTool(const std::vector<std::string>& argv, uint32_t limitMs, const std::function<bool()>& watch,
                    uint32_t watchMs) {
  ToolOutcome out;
  pid_t pid = 0;
  int slot = -1;
  if (int err = StartTool(argv, pid, slot)) {
    out.startError = err;
    return out;
  }
  if (watchMs == 0) watchMs = 1;
  const int64_t deadline = MonotonicMs() + limitMs;
  int status = 0;
  WaitEnd end = WaitEnd::kRunning;
  for (;;) {
    const int64_t left = deadline - MonotonicMs();
    end = WaitForEnd(pid, static_cast<uint32_t>(left <= 0 ? 0 : (left < watchMs ? left : watchMs)), status, false);
    if (watch && !watch()) {
      out.stopped = true;
      break;
    }
    if (end != WaitEnd::kRunning) break;
    if (MonotonicMs() >= deadline) {
      out.timedOut = true;
      break;
    }
  }
  // The session's group has the tool's id: this ends whatever it started as
  // well, so nothing of it writes on unwatched after the tool has ended.
  ::kill(-pid, SIGKILL);
  if (end == WaitEnd::kRunning) end = WaitForEnd(pid, UINT32_MAX, status, false);
  // The leader is reaped only once no handler can kill its group: until then
  // its id stays the group's. A lost one is nobody's to reap.
  if (!ReleaseProcessGroup(slot)) return out;
  if (end == WaitEnd::kEnded) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno == EINTR) continue;
      end = WaitEnd::kLost;  // taken between the look and the reaping
      break;
    }
  }
  if (out.stopped || out.timedOut) return out;
  ReadStatus(end, status, out);
  return out;
}

}  // namespace plat
