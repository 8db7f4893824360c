/*
 * Wraps the platform's private-profile calls for the library's UTF-16 Text: section, key, default
 * and value go out as UTF-8, the path goes through plat::OsPath, and read strings come back from
 * UTF-8.
 */
#include "lib/settings/profile_calls.h"

#include "lib/text/encoding.h"
#include "platform/fs.h"
#include "platform/profile.h"

Text ProfileString(const Text& path, const Text& section, const Text& key, const Text& def, size_t maxUnits) {
  return FromUtf8(
      plat::GetPrivateProfileString(TextToUtf8(section), TextToUtf8(key), TextToUtf8(def), plat::OsPath(path), maxUnits));
}

int32_t ProfileInt(const Text& path, const Text& section, const Text& key, int32_t def) {
  return plat::GetPrivateProfileInt(TextToUtf8(section), TextToUtf8(key), def, plat::OsPath(path));
}

// A null key or value is passed on as null, which keeps the call's delete forms; the empty strings
// built for them are only placeholders.
bool ProfileWrite(const Text& path, const Text& section, const Text* key, const Text* value) {
  const std::string k = key ? TextToUtf8(*key) : std::string();
  const std::string v = value ? TextToUtf8(*value) : std::string();
  return plat::WritePrivateProfileString(TextToUtf8(section), key ? &k : nullptr, value ? &v : nullptr,
                                         plat::OsPath(path));
}
