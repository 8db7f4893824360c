/*
 * Lock and Unlock only set or clear held_ and return 1; each accessor returns one function-local
 * static lock.
 */
#include "lib/text/locks.h"

int _CriticalS_::Lock() {
  held_ = 1;
  return 1;
}

int _CriticalS_::Unlock() {
  held_ = 0;
  return 1;
}

// The timeout is ignored: locking never waits.
int _MutexS_::Lock(int32_t) {
  held_ = 1;
  return 1;
}

int _MutexS_::Unlock() {
  held_ = 0;
  return 1;
}

_CriticalS_& SettingsLock() {
  static _CriticalS_ lock;
  return lock;
}

_MutexS_& GdiPlusLock() {
  static _MutexS_ lock;
  return lock;
}
