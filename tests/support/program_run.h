// A program of the build run as a user's script runs it: its standard input
// from a file, its error stream into a file, optionally under a file-size
// limit, in the test's environment; signals can be sent to it and its end
// waited for. It gets the default action for every signal, whatever this
// test process ignores. A traced run can be held at a chosen point of its
// work (its first write into a file), whatever else the machine is doing.
// And the processes that a test looks for afterwards: by a marker in their
// command line, by a file they hold open.
//
//   testsupport::ProgramRun run({TW_MESHPAGE_BINARY}, answersPath, errorsPath);
//   run.Signal(SIGTERM);
//   const int status = run.Wait();   // WIFSIGNALED(status), WTERMSIG(status) == SIGTERM
//
//   testsupport::ProgramRun held({TW_MESHPAGE_BINARY}, answersPath, errorsPath, -1, -1, true);
//   ASSERT_TRUE(held.RunUntilWriteInto(".qmo"));   // the model's first block is written
//   held.Signal(SIGINT);
//   held.Wait();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class ProgramRun {
 public:
  // fileSizeLimit < 0: none. onCpu >= 0: the program runs on that CPU only.
  // A test thread kept on the same CPU (OnOneCpu) takes the CPU back as soon
  // as it wakes, so the program goes on a few milliseconds at most between
  // two looks of the test, however busy the machine is. traced: the program
  // is traced by this process from its start (RunUntilWriteInto); its
  // threads are not, nor the programs it starts.
  ProgramRun(const std::vector<std::string>& argv, const std::string& inputPath, const std::string& errorPath,
             int64_t fileSizeLimit = -1, int onCpu = -1, bool traced = false);
  // Still running: killed and reaped.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Started() const { return pid_ > 0; }
  int Pid() const { return pid_; }
  void Signal(int sig) const;
  // Waits for its end; the wait status (-1 when it never started). A traced
  // program held by RunUntilWriteInto goes on from where it was held, with
  // the signals sent to it meanwhile.
  int Wait();
  // A traced run only: lets the program's main thread go on until one of its
  // writes into a file it opened by a path that holds the marker has
  // returned, and holds it there (it runs no further until Wait). False when
  // it ended first; its status is then what Wait gives.
  bool RunUntilWriteInto(const std::string& marker);

 private:
  int pid_ = -1;
  int status_ = -1;
  bool traced_ = false;
  bool execBehind_ = false;  // a traced program's stop at its exec has passed
  bool held_ = false;        // held by RunUntilWriteInto
};

// Keeps the calling thread on one CPU of those it may use, for a scope.
class OnOneCpu {
 public:
  OnOneCpu();
  ~OnOneCpu();
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;
  // The CPU, or -1 when the thread could not be kept on one.
  int Cpu() const { return cpu_; }

 private:
  int cpu_ = -1;
  std::vector<unsigned char> old_;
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
