#include "platform/signal_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace plat {

namespace {

// A slot is free, being filled by its holder, held, or taken by a handler;
// only a handler moves it out of "held" other than its holder, so a path it
// reads never changes under it.
enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2, kTaken = 3 };

constexpr int kPathSlots = 32;    // files written at once: one per writing thread is plenty
constexpr int kGroupSlots = 8;    // tools run at once

struct PathSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

struct GroupSlot {
  std::atomic<int> state{kFree};
  pid_t group = 0;
};

PathSlot g_paths[kPathSlots];
GroupSlot g_groups[kGroupSlots];
// Set by the first handler to run; another thread's handler then waits for the end.
std::atomic<bool> g_ending{false};

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

template <class Slot, int N>
int Claim(Slot (&slots)[N]) {
  for (int i = 0; i < N; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling)) return i;
  }
  return -1;
}

// True when the holder got the slot back (it was not taken by a handler).
template <class Slot, int N>
bool Release(Slot (&slots)[N], int slot) {
  if (slot < 0 || slot >= N) return true;
  int expected = kHeld;
  return slots[slot].state.compare_exchange_strong(expected, kFree);
}

void OnSignal(int sig) {
  const int savedErrno = errno;
  if (g_ending.exchange(true)) {
    // Another thread is cleaning up and will end the program.
    for (;;) pause();
  }
  for (GroupSlot& g : g_groups) {
    int expected = kHeld;
    if (g.state.compare_exchange_strong(expected, kTaken)) {
      kill(-g.group, SIGKILL);
      // The leader too: a tool just started may not have made its group yet.
      kill(g.group, SIGKILL);
    }
  }
  for (PathSlot& p : g_paths) {
    int expected = kHeld;
    if (p.state.compare_exchange_strong(expected, kTaken)) unlink(p.path);
  }
  // The default action, raised again: the program ends with the signal's
  // status once this handler returns and the signal is no longer blocked.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = savedErrno;
}

}  // namespace

void InstallSignalCleanup() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // One handler at a time in a thread: the others wait until it has ended the program.
  for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
  for (int sig : kSignals) {
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
  // Inherited ignored, it would have the kernel reap the tools we run before
  // we read how they ended.
  signal(SIGCHLD, SIG_DFL);
}

int HoldTemporaryPath(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  const int slot = Claim(g_paths);
  if (slot < 0) return -1;
  std::memcpy(g_paths[slot].path, path.c_str(), path.size() + 1);
  g_paths[slot].state.store(kHeld);
  return slot;
}

void ReleaseTemporaryPath(int slot) { (void)Release(g_paths, slot); }

int HoldProcessGroup(int group) {
  if (group <= 1) return -1;  // never the whole system, nor init's group
  const int slot = Claim(g_groups);
  if (slot < 0) return -1;
  g_groups[slot].group = group;
  g_groups[slot].state.store(kHeld);
  return slot;
}

bool ReleaseProcessGroup(int slot) { return Release(g_groups, slot); }

}  // namespace plat
