// The Windows profile calls (platform/profile.h) in the library's text.
#pragma once
#include <cstddef>

#include "lib/text/text.h"

// GetPrivateProfileString with a result of at most maxUnits - 1 UTF-16 units.
Text ProfileString(const Text& path, const Text& section, const Text& key, const Text& def, size_t maxUnits);
// GetPrivateProfileInt.
int32_t ProfileInt(const Text& path, const Text& section, const Text& key, int32_t def);
// WritePrivateProfileString: key == nullptr deletes the section, value == nullptr the key.
[[nodiscard]] bool ProfileWrite(const Text& path, const Text& section, const Text* key, const Text* value);
