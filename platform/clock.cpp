/*
 * Implements the system clock over std::chrono and keeps one process-wide clock pointer that
 * GetClock reads and SetClock swaps.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {

int64_t SystemClock::Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

uint64_t SystemClock::TickMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {
SystemClock g_system;
Clock* g_clock = &g_system;
}  // namespace

Clock& GetClock() { return *g_clock; }

Clock* SetClock(Clock* clock) {
  Clock* prev = g_clock;
  g_clock = clock ? clock : &g_system;
  // The system clock comes back as nullptr, so ScopedClock restoring it passes nullptr, which maps
  // back to g_system.
  return prev == &g_system ? nullptr : prev;
}

bool LocalTime(int64_t t, std::tm& out) {
  std::time_t tt = static_cast<std::time_t>(t);
  // localtime_r fills the caller's tm rather than a shared buffer.
  return localtime_r(&tt, &out) != nullptr;
}

}  // namespace plat
