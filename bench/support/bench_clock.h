// Wall-clock seconds and peak memory for the benchmark programs.
// (<chrono> does not build under the code page 932 options, so the time
// comes from timespec_get.)
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

inline double Now() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Peak resident memory of this process in MiB, from the kernel's status file.
inline double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  return -1;
}

// Starts the peak over from the present resident size (Linux 4.0 and later).
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Times steps that follow one another, each on one line with the peak memory
// since the first began.
//   Laps lap("reader stages");  ...  lap("header pass");  ...  lap("object pass");
class Laps {
 public:
  explicit Laps(const char* title) {
    std::printf("%s:\n", title);
    ResetPeak();
    last_ = Now();
  }
  void operator()(const char* what) {
    const double now = Now();
    std::printf("  %-34s %8.3f s   peak %6.0f MiB\n", what, now - last_, PeakMiB());
    last_ = Now();
  }

 private:
  double last_;
};

}  // namespace bench
