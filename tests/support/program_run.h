// A program of the build run as a user's script runs it: its standard input
// from a file, its error stream into a file, optionally under a file-size
// limit or a virtual-memory limit (ulimit -v), in the test's environment; signals can be sent to it and its end
// waited for. It gets the default action for every signal, whatever this
// test process ignores, unless the run asks for some to be ignored (as a
// launcher may leave them); it never dumps core (RLIMIT_CORE 0). A traced
// run can be held at a chosen point of its work (its first write, or a
// tool's it started, into a file), whatever else the machine is doing.
// In place of a program, a function of the test can run so, in a child
// process of its own: its result is the child's exit status.
// And the processes that a test looks for afterwards: by a marker in their
// command line, by a file they hold open.
//
//   testsupport::ProgramRun run({TW_MESHPAGE_BINARY}, answersPath, errorsPath);
//   run.Signal(SIGTERM);
//   const int status = run.Wait();   // WIFSIGNALED(status), WTERMSIG(status) == SIGTERM
//
//   testsupport::ProgramRun held({TW_MESHPAGE_BINARY}, answersPath, errorsPath, -1, true);
//   ASSERT_TRUE(held.RunUntilWriteInto(".qmo"));   // the model's first block is written
//   held.Signal(SIGINT);
//   held.Wait();
//
//   testsupport::ProgramRun::Setting setting;
//   setting.ignored = {SIGCHLD};
//   testsupport::ProgramRun launched({TW_MESHPAGE_BINARY}, answersPath, errorsPath, setting);
//   testsupport::ProgramRun child([] { return Work() ? 0 : 1; }, "/dev/null", errorsPath, setting);
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class ProgramRun {
 public:
  struct Setting {
    int64_t fileSizeLimit = -1;  // < 0: none
    // The program's main thread is traced by this process from its start
    // (RunUntilWriteInto), and so are the processes it starts from there;
    // its other threads are not.
    bool traced = false;
    std::vector<int> ignored;  // signals it starts with ignored
    int64_t memoryLimit = -1;  // the bytes of address space it may hold (RLIMIT_AS); < 0: none
  };
  ProgramRun(const std::vector<std::string>& argv, const std::string& inputPath, const std::string& errorPath,
             int64_t fileSizeLimit = -1, bool traced = false, int64_t memoryLimit = -1);
  ProgramRun(const std::vector<std::string>& argv, const std::string& inputPath, const std::string& errorPath,
             const Setting& setting);
  // The function in a child process (forked: it finds this process's state
  // as it is, and must not wait on locks of other threads).
  ProgramRun(const std::function<int()>& body, const std::string& inputPath, const std::string& errorPath,
             const Setting& setting);
  // Still running: killed and reaped.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Started() const { return pid_ > 0; }
  int Pid() const { return pid_; }
  void Signal(int sig) const;
  // Waits for its end; the wait status (-1 when it never started). A traced
  // program held by RunUntilWriteInto goes on from where it was held, with
  // the signals sent to it meanwhile; a process it started that is held
  // stays held until the program has ended, and then goes on untraced unless
  // it was killed.
  int Wait();
  // A traced run only: lets the program and the processes it starts go on
  // until a write of one of them into a file it opened by a path that holds
  // the marker has returned, and holds that one there (it runs no further).
  // Asked again (the same marker), the one held goes on to the next such
  // write. False when the program ended first; its status is then what Wait
  // gives.
  bool RunUntilWriteInto(const std::string& marker);

 private:
  // A traced process: the file opened by a path that holds the marker, and
  // whether an open of such a path, or a write into that file, is under way.
  struct Tracee {
    int64_t file = -1;
    bool opening = false;
    bool writing = false;
  };
  // The signal a traced process's stop is to deliver when it goes on: none
  // for the stops the tracing makes. Its first stop makes it known.
  int SignalOfStop(int pid, int status);
  // Starts the child: run is its last step, after its streams, limits and
  // signals are set and its tracing has begun.
  void Launch(const std::function<void()>& run, const std::string& inputPath, const std::string& errorPath,
              const Setting& setting);

  int pid_ = -1;
  int status_ = -1;
  bool traced_ = false;
  std::map<int, Tracee> tracees_;  // the traced processes seen, by id
  int held_ = 0;                   // the one RunUntilWriteInto holds
};

// The ids of the live processes (zombies aside) whose command line holds the marker.
std::vector<int> ProcessesWith(const std::string& marker);
// Waits up to limitMs until no live process's command line holds the marker;
// true when none does.
bool NoProcessWith(const std::string& marker, int limitMs);
// True when any process has the file open.
bool AnyProcessHolds(const std::string& path);
// Waits up to limitMs until the process is gone, or a zombie waiting for its
// new parent; true when it is.
bool ProcessGone(int pid, int limitMs);

}  // namespace testsupport
