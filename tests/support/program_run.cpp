#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

ProgramRun::ProgramRun(const std::vector<std::string>& argv, const std::string& inputPath,
                       const std::string& errorPath, int64_t fileSizeLimit, int onCpu, bool traced)
    : traced_(traced) {
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int in = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
  const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || err < 0) {
    if (in >= 0) close(in);
    if (err >= 0) close(err);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Async-signal-safe calls only: the test may run threads.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (fileSizeLimit >= 0) {
      rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (onCpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(onCpu, &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    dup2(in, 0);
    dup2(err, 2);
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
    execve(args[0], args.data(), environ);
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

// Restarts a traced program from a stop. A stop for a signal delivers it; the
// stop at its exec and those this process asked for deliver nothing.
void Resume(pid_t pid, int request, int status, bool execBehind) {
  const int sig = WSTOPSIG(status);
  const bool ours = !execBehind || sig == (SIGTRAP | 0x80) || sig == SIGTRAP;
  ptrace(static_cast<__ptrace_request>(request), pid, nullptr,
         reinterpret_cast<void*>(static_cast<intptr_t>(ours ? 0 : sig)));
}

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

}  // namespace

int ProgramRun::Wait() {
  if (pid_ <= 0) return status_;
  if (held_) ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
  held_ = false;
  int status = 0;
  for (;;) {
    if (waitpid(pid_, &status, __WALL) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    // Only a traced program stops here: it goes on untraced to its end.
    Resume(pid_, PTRACE_CONT, status, execBehind_);
    execBehind_ = true;
  }
  pid_ = -1;
  status_ = status;
  return status_;
}

bool ProgramRun::RunUntilWriteInto(const std::string& marker) {
  if (!traced_ || pid_ <= 0 || held_) return false;
  int64_t file = -1;     // the descriptor of the file opened by such a path
  bool opening = false;  // an open of a path that holds the marker is under way
  bool writing = false;  // a write into that file is under way
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, __WALL) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WIFSTOPPED(status)) {
      pid_ = -1;
      status_ = status;
      return false;
    }
    if (!execBehind_) {
      ptrace(PTRACE_SETOPTIONS, pid_, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof call), &call) > 0) {
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
          const uint64_t nr = call.entry.nr;
          const uint64_t pathArgument = nr == SYS_openat || nr == SYS_openat2 ? call.entry.args[1] : call.entry.args[0];
          opening = IsOpen(nr) && ReadText(pid_, pathArgument).find(marker) != std::string::npos;
          writing = file >= 0 && IsWrite(nr) && static_cast<int64_t>(call.entry.args[0]) == file;
          if (nr == SYS_close && static_cast<int64_t>(call.entry.args[0]) == file) file = -1;
        } else if (call.op == PTRACE_SYSCALL_INFO_EXIT) {
          if (opening && !call.exit.is_error) file = call.exit.rval;
          if (writing && !call.exit.is_error && call.exit.rval > 0) {
            held_ = true;
            return true;
          }
          opening = writing = false;
        }
      }
    }
    Resume(pid_, PTRACE_SYSCALL, status, execBehind_);
    execBehind_ = true;
  }
}

OnOneCpu::OnOneCpu() {
  cpu_set_t mine;
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
  old_.assign(reinterpret_cast<unsigned char*>(&mine), reinterpret_cast<unsigned char*>(&mine) + sizeof mine);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &mine)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) cpu_ = cpu;
    return;
  }
}

OnOneCpu::~OnOneCpu() {
  if (cpu_ >= 0) sched_setaffinity(0, old_.size(), reinterpret_cast<const cpu_set_t*>(old_.data()));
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
