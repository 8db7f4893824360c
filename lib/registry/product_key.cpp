/*
 * Builds the tool set's registry paths under the current user: the base comes from
 * Software\Tarnwell's default value and is cached once per run, the product key and file wait
 * derive from it, and GetRegKeyPath uses the application object installed through SetProfileApp.
 */
#include "lib/registry/product_key.h"

#if !TW_NARROW
#include "lib/registry/reg_access.h"

namespace {

const Char kSoftware[] = TX("Software\\");

Text& RegKeyBaseCache() {
  static Text& base = *new Text;  // outlives the lists run at exit
  return base;
}

const ProfileApp* g_app = nullptr;

}  // namespace

Text GetProductFamily() { return TX("Tarnwell"); }

Text GetDefaultRegKeyBase() { return GetProductFamily(); }

Text GetRegKeyBaseValue() {
  Text base = GetDefaultRegKeyBase();
  const Text key = kSoftware + GetProductFamily();
  RegAccess reg;
  const Text set = reg.GetString(kHkeyCurrentUser, key, Text(), Text());
  // An empty setting keeps the default.
  if (!set.empty()) base = set;
  // Written back only for the user to see which base is in use.
  (void)reg.WriteString(kHkeyCurrentUser, key, TX("RegKey_Base は"), base.c_str());
  return base;
}

Text GetRegKeyBase() {
  Text& base = RegKeyBaseCache();
  // Empty marks not yet read; a read base is never empty, since the default is kept.
  if (base.empty()) base = GetRegKeyBaseValue();
  return base;
}

void ResetRegKeyBaseForTest() { RegKeyBaseCache().clear(); }

Text GetProductRegKey() { return kSoftware + GetRegKeyBase() + TX("\\") + GetProductFamily() + TX("\\"); }

uint32_t GetFileWaitSeconds() {
  RegAccess reg;
  return reg.GetDword(kHkeyCurrentUser, GetProductRegKey() + TX("FileWait"), TX("Wait_MaxCount_sec"), 10);
}

void SetProfileApp(const ProfileApp* app) { g_app = app; }

const ProfileApp* GetProfileApp() { return g_app; }

Text GetRegKeyPath(const Text& profileName, const Text& section) {
  if (!g_app) return section;
  // Registry key R, profile P, section S give Software\R\P\S.
  return kSoftware + g_app->registryKey + TX("\\") + profileName + TX("\\") + section;
}
#endif
