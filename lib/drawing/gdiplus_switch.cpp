#include "lib/drawing/gdiplus_switch.h"

#include <memory>
#include <optional>

#include "lib/settings/profile.h"
#include "lib/text/locks.h"

namespace {

std::optional<int> g_env;
std::optional<int> g_profile;
uint32_t g_token = 0;  // 0: not started
bool g_object_made = false;

void Shutdown() {
  MutexGuard guard(&GdiPlusLock());
  g_token = 0;
}

}  // namespace

UseGdiPlus::~UseGdiPlus() { Shutdown(); }

// Both default to 1; the narrow program has no typed settings store.
int ReadUseGdiPlusEnv() {
#if TW_NARROW
  return 1;
#else
  return Env(u"Tarnwell").GetProfileInt(u"GDIPlus", u"UseGDIPlus", 1);
#endif
}

int ReadUseGdiPlusProfile() {
#if TW_NARROW
  return 1;
#else
  return Profile().GetProfileInt(u"GDIPlus", u"UseGDIPlus", 1);
#endif
}

bool GdiPlusSwitchOn(int envValue, int profileValue) { return !(envValue == 0 && profileValue == 0); }

bool StartGdiPlus() {
  MutexGuard guard(&GdiPlusLock());
  // Our drawing engine is the canvas itself: starting it cannot fail.
  if (g_token == 0) g_token = 1;
  return true;
}

bool GdiPlusStarted() { return g_token != 0; }

bool GdiPlusEnabled() {
  if (!g_env) g_env = ReadUseGdiPlusEnv();
  if (!g_profile) g_profile = ReadUseGdiPlusProfile();
  if (!GdiPlusSwitchOn(*g_env, *g_profile)) return false;
  if (!g_object_made) {
    g_object_made = true;
    // Destroyed at exit, which shuts the engine down under the lock: the
    // lock object must exist first so that it outlives the owner.
    GdiPlusLock();
    static UseGdiPlus owner;
  }
  if (g_token != 0) return true;
  return StartGdiPlus();
}

void ResetGdiPlusSwitch() {
  g_env.reset();
  g_profile.reset();
  Shutdown();
}

void SetGdiPlusSwitchValues(int envValue, int profileValue) {
  g_env = envValue;
  g_profile = profileValue;
}
