// Lock flags. The tool set is single-threaded: these locks only record that
// they are held and never wait; they mark where shared state is touched and
// give scoped bracketing that is released on every path.
#pragma once
#include <cstdint>

class _CriticalS_ {
 public:
  virtual int Lock();
  virtual int Unlock();
  int32_t held() const { return held_; }

 private:
  int32_t held_ = 0;
};

class _MutexS_ {
 public:
  virtual ~_MutexS_() = default;
  virtual int Lock(int32_t timeoutMs = -1);
  virtual int Unlock();
  int32_t held() const { return held_; }

 private:
  int32_t held_ = 0;
};

class CriticalGuard {
 public:
  explicit CriticalGuard(_CriticalS_* lock) : lock_(lock) { lock_->Lock(); }
  ~CriticalGuard() { lock_->Unlock(); }
  CriticalGuard(const CriticalGuard&) = delete;
  CriticalGuard& operator=(const CriticalGuard&) = delete;

 private:
  _CriticalS_* lock_;
};

class MutexGuard {
 public:
  explicit MutexGuard(_MutexS_* lock) : lock_(lock) { lock_->Lock(-1); }
  ~MutexGuard() { lock_->Unlock(); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  _MutexS_* lock_;
};

// The process-wide locks of the UTF-16 build: the settings store and GDI+ start-up.
_CriticalS_& SettingsLock();
_MutexS_& GdiPlusLock();
