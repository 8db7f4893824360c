// Another program for a test: started with an argument vector (never through
// a shell), its standard output readable line by line, ended (SIGTERM, then
// SIGKILL) and reaped when the object goes.
//
//   testsupport::ChildProcess server({"node", "web/receive_upload.js", "--root", dir, "--port", "0"});
//   std::string first = server.ReadLine(10000);   // "" when nothing came in time
#pragma once
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // argv[0] is looked up on PATH when it has no '/'. Standard input is
  // /dev/null, standard error is the test's.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The next line of its standard output without the line end; "" when the
  // program ended or nothing came within timeoutMs.
  std::string ReadLine(int timeoutMs);
  // Ends it now (SIGTERM, then SIGKILL after a second) and reaps it.
  void Stop();

 private:
  int pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

// Runs the program to its end, its output streams to /dev/null; its exit
// code, or -1 when it could not run or was killed.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace testsupport
