/*
 * Tests the lock wrappers. A second Lock on a held critical section or mutex returns at once and
 * is not counted, so held() stays 1 and a single Unlock frees it. The scoped guards lock when
 * built and unlock when destroyed, including during stack unwinding from an exception. MutexGuard
 * passes -1 as the mutex timeout.
 */
#include "lib/text/locks.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Two Locks and then two Unlocks show that held() is a flag, not a count: it stays 1 after
// relocking and stays 0 after the extra Unlock.
TEST(Locks, RelockingNeverBlocksAndOneUnlockFrees) {
  _CriticalS_ lock;
  EXPECT_EQ(lock.Lock(), 1);
  EXPECT_EQ(lock.Lock(), 1);
  EXPECT_EQ(lock.held(), 1);
  EXPECT_EQ(lock.Unlock(), 1);
  EXPECT_EQ(lock.held(), 0);
  EXPECT_EQ(lock.Unlock(), 1);
  EXPECT_EQ(lock.held(), 0);
}

TEST(Locks, GuardsReleaseOnException) {
  _CriticalS_ critical;
  _MutexS_ mutex;
  try {
    CriticalGuard g1(&critical);
    MutexGuard g2(&mutex);
    EXPECT_EQ(critical.held(), 1);
    EXPECT_EQ(mutex.held(), 1);
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(critical.held(), 0);
  EXPECT_EQ(mutex.held(), 0);
}

// The mutex guard asks for an unlimited wait.
class RecordingMutex : public _MutexS_ {
 public:
  // Saves the timeout it is given before forwarding to the base Lock, so the test can read back
  // what MutexGuard passed.
  int Lock(int32_t timeoutMs) override {
    timeout = timeoutMs;
    return _MutexS_::Lock(timeoutMs);
  }
  int32_t timeout = 0;
};

TEST(Locks, MutexGuardLocksWithoutTimeout) {
  RecordingMutex mutex;
  {
    MutexGuard guard(&mutex);
    EXPECT_EQ(mutex.timeout, -1);
    EXPECT_EQ(mutex.held(), 1);
  }
  EXPECT_EQ(mutex.held(), 0);
  EXPECT_EQ(mutex.Lock(500), 1);  // the timeout is not used: it never waits
  EXPECT_EQ(mutex.held(), 1);
}
