// The clock every wait, throttle and time stamp goes through.
//
// Production code asks GetClock(); tests install a FakeClock so that nothing
// sleeps for real and time-dependent output is reproducible.
#pragma once
#include <cstdint>
#include <ctime>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970 (64-bit).
  virtual int64_t Now() = 0;
  // Monotonic milliseconds since an arbitrary start.
  virtual uint64_t TickMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

class SystemClock : public Clock {
 public:
  int64_t Now() override;
  uint64_t TickMs() override;
  void SleepMs(uint32_t ms) override;
};

// A clock that only moves when told to; SleepMs advances it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(int64_t now = 0, uint64_t tick = 0) : now_ms_(now * 1000), tick_(tick) {}
  int64_t Now() override { return now_ms_ / 1000; }
  uint64_t TickMs() override { return tick_; }
  void SleepMs(uint32_t ms) override { Advance(ms); }
  void Advance(uint64_t ms) {
    tick_ += ms;
    now_ms_ += static_cast<int64_t>(ms);
  }
  void SetNow(int64_t seconds) { now_ms_ = seconds * 1000; }
  uint64_t slept_total() const { return tick_; }

 private:
  int64_t now_ms_;
  uint64_t tick_;
};

Clock& GetClock();
// Installs a clock (nullptr restores the system clock); returns the previous one.
Clock* SetClock(Clock* clock);

// Local broken-down time of a 64-bit time value (honours TZ); false on failure.
bool LocalTime(int64_t t, std::tm& out);

// Installs a clock for the life of a scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock* c) : prev_(SetClock(c)) {}
  ~ScopedClock() { SetClock(prev_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* prev_;
};

}  // namespace plat
