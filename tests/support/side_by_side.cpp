/*
 * Forks one child per process requested. Each child runs work to completion, then writes its lines
 * to a pipe and exits. The parent reads each pipe to its end, reaps that child and splits the text
 * into lines in process order, adding "(failed)" for a bad exit or for processes never started.
 */
#include "tests/support/side_by_side.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

namespace {

// Every byte of the descriptor up to its end.
std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  // A read of 0 means end of file, that is, every write end is closed. Negative results are
  // retried on EINTR; any other error stops with what was read so far.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  return out;
}

}  // namespace

std::vector<std::string> LinesFromProcesses(int processes, const std::function<std::vector<std::string>()>& work) {
  std::vector<pid_t> pids;
  std::vector<int> outputs;
  for (int p = 0; p < processes; ++p) {
    int ends[2];
    // If pipe or fork fails, no more processes are started. The shortfall is reported at the end.
    if (pipe(ends) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      // The work is done before anything is written, so all of it runs side by side.
      std::string text;
      for (const std::string& line : work()) text += line + "\n";
      for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(ends[1], text.data() + at, text.size() - at);
        // _exit keeps the child from running exit handlers or flushing stdio buffers copied from
        // the parent.
        if (n < 0 && errno != EINTR) _exit(1);
        if (n > 0) at += static_cast<size_t>(n);
      }
      _exit(0);
    }
    // The parent's copy of the write end must be closed, otherwise ReadAll would never see end of
    // file. It is closed even when fork failed.
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      break;
    }
    pids.push_back(pid);
    outputs.push_back(ends[0]);
  }
  std::vector<std::string> lines;
  for (size_t p = 0; p < pids.size(); ++p) {
    // Pipes are read one after another. A child whose output exceeds the pipe's buffer waits for
    // its turn, but its work is already finished by then.
    const std::string text = ReadAll(outputs[p]);
    close(outputs[p]);
    int status = 0;
    while (waitpid(pids[p], &status, 0) < 0 && errno == EINTR) {
    }
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    // A child that exited 1 after a failed write adds "(failed)" after whatever lines it managed
    // to send.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back("(failed)");
  }
  // Only one "(failed)" is added, however many processes could not be started.
  if (static_cast<int>(pids.size()) < processes) lines.push_back("(failed)");
  return lines;
}

std::string ResultInAnotherProcess(const std::function<int()>& call) {
  const std::vector<std::string> lines =
      LinesFromProcesses(1, [&] { return std::vector<std::string>{std::to_string(call())}; });
  // A started child gives its result line. A failed fork or child gives the single "(failed)"
  // line, and front returns that.
  return lines.empty() ? "(failed)" : lines.front();
}

}  // namespace testsupport
