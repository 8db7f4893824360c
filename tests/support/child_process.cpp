/*
 * Starts programs for tests with posix_spawnp, standard input always /dev/null. ChildProcess pipes
 * the program's standard output back to the test, and RunProgram silences the program and waits
 * for its exit code. ChildProcess keeps the pid and the read end of a close-on-exec pipe. ReadLine
 * gathers chunks into buffered_ and hands out one line per call, so bytes after a line end wait
 * for the next call. Stop, also run by the destructor, terminates, reaps and closes, then resets
 * pid_ and out_ to -1, so a second call does nothing.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Passing environ gives the child the test's current environment, including anything changed with
// setenv.
extern char** environ;

namespace testsupport {

namespace {

// Starts argv with standard output to outFd (-1: the test's own) and, with
// quiet set, both output streams to /dev/null; the pid or -1.
int Spawn(const std::vector<std::string>& argv, int outFd, bool quiet) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 in the child clears close-on-exec on descriptor 1, so the pipe's O_CLOEXEC write end
  // still reaches the program.
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  if (quiet) {
    // Actions run in order, so with quiet these opens replace any earlier dup2 onto descriptor 1.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno; any nonzero result counts as
  // failure.
  const int e = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return e == 0 ? pid : -1;
}

// Polls every 10 ms; true once the child is reaped or waitpid fails, false when ms ran out with it
// still running.
bool WaitFor(int pid, int ms, int& status) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const int r = waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int fds[2];
  // On failure pid_ and out_ stay -1: Started() is false and ReadLine returns "" at once.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = Spawn(argv, fds[1], false);
  // The parent drops its write end so that, once the child exits, read sees end of file instead of
  // waiting.
  close(fds[1]);
  out_ = fds[0];
}

ChildProcess::~ChildProcess() { Stop(); }

std::string ChildProcess::ReadLine(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // E.g. buffered_ "ab\ncd" returns "ab" and keeps "cd" for later.
    const size_t lf = buffered_.find('\n');
    if (lf != std::string::npos) {
      std::string line = buffered_.substr(0, lf);
      buffered_.erase(0, lf + 1);
      return line;
    }
    // The time left is recomputed each round, so several partial reads share one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (out_ < 0 || left.count() <= 0) return "";
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    // 0 means the child closed its output; a trailing piece without '\n' stays in buffered_ and is
    // never returned.
    if (n <= 0) return "";
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

void ChildProcess::Stop() {
  if (pid_ > 0) {
    int status = 0;
    kill(pid_, SIGTERM);
    // WaitFor is also true when waitpid fails, and then no SIGKILL is sent.
    if (!WaitFor(pid_, 1000, status)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (out_ >= 0) {
    close(out_);
    out_ = -1;
  }
}

int RunProgram(const std::vector<std::string>& argv) {
  const int pid = Spawn(argv, -1, true);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A run ended by a signal gives -1, the same as one that could not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
