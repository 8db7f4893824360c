// Wall-clock seconds and peak memory for the benchmark programs.
// (<chrono> does not build under the code page 932 options, so the time
// comes from timespec_get.)
#pragma once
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

}  // namespace bench
