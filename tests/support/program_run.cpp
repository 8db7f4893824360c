#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

ProgramRun::ProgramRun(const std::vector<std::string>& argv, const std::string& inputPath,
                       const std::string& errorPath, int64_t fileSizeLimit, bool traced, int64_t memoryLimit)
    : ProgramRun(argv, inputPath, errorPath, Setting{fileSizeLimit, traced, {}, memoryLimit}) {}

ProgramRun::ProgramRun(const std::vector<std::string>& argv, const std::string& inputPath,
                       const std::string& errorPath, const Setting& setting)
    : traced_(setting.traced) {
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The exec stops a traced program before its first instruction.
  Launch([&] { execve(args[0], args.data(), environ); }, inputPath, errorPath, setting);
}

ProgramRun::ProgramRun(const std::function<int()>& body, const std::string& inputPath,
                       const std::string& errorPath, const Setting& setting)
    : traced_(setting.traced) {
  Launch(
      [&] {
        // A stop of its own, where a program's exec would stop it.
        if (setting.traced) raise(SIGSTOP);
        const int code = body();
        std::fflush(nullptr);
        _exit(code);
      },
      inputPath, errorPath, setting);
}

void ProgramRun::Launch(const std::function<void()>& run, const std::string& inputPath,
                        const std::string& errorPath, const Setting& setting) {
  const int in = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
  const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || err < 0) {
    if (in >= 0) close(in);
    if (err >= 0) close(err);
    return;
  }
  // Nothing this process has yet to write is written again by a child that returns.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Async-signal-safe calls only up to run: the test may run threads.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
    struct sigaction ign = dfl;
    ign.sa_handler = SIG_IGN;
    for (const int sig : setting.ignored) sigaction(sig, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // No core file, whatever ends it; the limits the test asks for.
    for (const auto& [resource, bytes] : {std::pair{RLIMIT_CORE, int64_t{0}}, std::pair{RLIMIT_FSIZE, setting.fileSizeLimit},
                                          std::pair{RLIMIT_AS, setting.memoryLimit}}) {
      if (bytes < 0) continue;
      rlimit limit;
      getrlimit(resource, &limit);
      limit.rlim_cur = static_cast<rlim_t>(bytes);
      setrlimit(resource, &limit);
    }
    dup2(in, 0);
    dup2(err, 2);
    if (setting.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
    run();
    _exit(127);
  }
  close(in);
  close(err);
  pid_ = pid > 0 ? pid : -1;
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

void ProgramRun::Signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

namespace {

// The NUL-ended text at an address of the process (at most 4 KiB of it).
std::string ReadText(pid_t pid, uint64_t address) {
  std::string out;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  while (out.size() < 4096) {
    // A read never reaches past the page: the next one may not be mapped.
    char block[256];
    const size_t n = std::min(sizeof block, page - static_cast<size_t>(address % page));
    iovec local{block, n};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), n};
    const ssize_t got = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    const size_t size = static_cast<size_t>(got);
    if (const void* end = std::memchr(block, 0, size)) {
      out.append(block, static_cast<size_t>(static_cast<const char*>(end) - block));
      return out;
    }
    out.append(block, size);
    address += size;
  }
  return out;
}

bool IsOpen(uint64_t nr) {
#ifdef SYS_open
  if (nr == SYS_open || nr == SYS_creat) return true;
#endif
  return nr == SYS_openat || nr == SYS_openat2;
}

bool IsWrite(uint64_t nr) {
  return nr == SYS_write || nr == SYS_writev || nr == SYS_pwrite64 || nr == SYS_pwritev || nr == SYS_pwritev2;
}

void Restart(int request, pid_t pid, int sig) {
  ptrace(static_cast<__ptrace_request>(request), pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(sig)));
}

}  // namespace

int ProgramRun::SignalOfStop(int pid, int status) {
  const int sig = WSTOPSIG(status);
  if (!tracees_.count(pid)) {
    // Its first stop: the program's at its exec (a function's at the stop it makes), a
    // process it started at its start.
    tracees_[pid];
    if (pid == pid_)
      ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEFORK |
                                     PTRACE_O_TRACEVFORK | PTRACE_O_TRACEEXEC));
    return 0;
  }
  // Stops this process asked for (system calls, starts, execs) deliver nothing.
  if ((status >> 16) != 0 || sig == (SIGTRAP | 0x80) || sig == SIGTRAP) return 0;
  return sig;
}

int ProgramRun::Wait() {
  if (pid_ <= 0) return status_;
  // A held program goes on; a process it started that is held stays so until
  // the program has ended: then what the program left of it goes on.
  if (held_ == pid_) {
    Restart(PTRACE_CONT, pid_, 0);
    held_ = 0;
  }
  int status = 0;
  for (;;) {
    const pid_t who = waitpid(traced_ ? -1 : pid_, &status, __WALL);
    if (who < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFSTOPPED(status)) {
      // Only what is traced stops here: it goes on untraced.
      Restart(PTRACE_CONT, who, SignalOfStop(who, status));
      continue;
    }
    if (who == pid_) break;
  }
  if (held_ != 0) ptrace(PTRACE_DETACH, held_, nullptr, nullptr);
  held_ = 0;
  pid_ = -1;
  status_ = status;
  return status_;
}

bool ProgramRun::RunUntilWriteInto(const std::string& marker) {
  if (!traced_ || pid_ <= 0) return false;
  if (held_ != 0) {
    Restart(PTRACE_SYSCALL, held_, 0);
    held_ = 0;
  }
  for (;;) {
    int status = 0;
    const pid_t who = waitpid(-1, &status, __WALL);
    if (who < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WIFSTOPPED(status)) {
      tracees_.erase(who);
      if (who != pid_) continue;
      pid_ = -1;
      status_ = status;
      return false;
    }
    const bool known = tracees_.count(who) > 0;
    const int deliver = SignalOfStop(who, status);
    __ptrace_syscall_info call{};
    if (known && WSTOPSIG(status) == (SIGTRAP | 0x80) &&
        ptrace(PTRACE_GET_SYSCALL_INFO, who, reinterpret_cast<void*>(sizeof call), &call) > 0) {
      Tracee& t = tracees_[who];
      if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
        const uint64_t nr = call.entry.nr;
        const uint64_t pathArgument = nr == SYS_openat || nr == SYS_openat2 ? call.entry.args[1] : call.entry.args[0];
        t.opening = IsOpen(nr) && ReadText(who, pathArgument).find(marker) != std::string::npos;
        t.writing = t.file >= 0 && IsWrite(nr) && static_cast<int64_t>(call.entry.args[0]) == t.file;
        if (nr == SYS_close && static_cast<int64_t>(call.entry.args[0]) == t.file) t.file = -1;
      } else if (call.op == PTRACE_SYSCALL_INFO_EXIT) {
        if (t.opening && !call.exit.is_error) t.file = call.exit.rval;
        if (t.writing && !call.exit.is_error && call.exit.rval > 0) {
          held_ = who;
          return true;
        }
        t.opening = t.writing = false;
      }
    }
    Restart(PTRACE_SYSCALL, who, deliver);
  }
}

namespace {

// Calls visit(its /proc folder, its id) for every process until visit returns false.
template <class Visit>
void ForEachProcess(Visit visit) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!visit(e.path(), std::stoi(name))) return;
  }
}

}  // namespace

std::vector<int> ProcessesWith(const std::string& marker) {
  std::vector<int> out;
  ForEachProcess([&](const fs::path& folder, int pid) {
    // A zombie's command line is empty, and one that ends while it is read
    // fails the read (ESRCH): read with plain calls, which say so and go on.
    std::string text;
    const int fd = open((folder / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char block[4096];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
    close(fd);
    if (text.find(marker) != std::string::npos) out.push_back(pid);
    return true;
  });
  return out;
}

bool NoProcessWith(const std::string& marker, int limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (ProcessesWith(marker).empty()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool AnyProcessHolds(const std::string& path) {
  std::error_code ec;
  const fs::path wanted = fs::weakly_canonical(path, ec);
  bool held = false;
  ForEachProcess([&](const fs::path& folder, int) {
    std::error_code fdError;
    for (const auto& fd : fs::directory_iterator(folder / "fd", fdError)) {
      std::error_code linkError;
      const fs::path target = fs::read_symlink(fd.path(), linkError);
      if (!linkError && target == wanted) held = true;
    }
    return !held;
  });
  return held;
}

bool ProcessGone(int pid, int limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (;;) {
    // "<pid> (<name>) <state> ...": the state follows the last ')'.
    char text[512];
    ssize_t n = -1;
    const int fd = open(stat.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      n = read(fd, text, sizeof text - 1);
      close(fd);
    }
    if (n <= 0) return true;
    const std::string line(text, static_cast<size_t>(n));
    const size_t paren = line.rfind(')');
    if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testsupport
