/*
 * Finds and reads INI keys with the platform profile grammar and routes the library preferences
 * and the product-wide settings. Lines are converted to UTF-8 before the plat section and key
 * searches, and values are converted back. GetPreference picks its reader once per run from the
 * file's is_GPPS key and keeps that choice in a function-local static, which
 * ResetPreferenceChoiceForTest clears. In the wide build the common settings are read through two
 * lazily made Env objects, one for integers and one for strings.
 */
#include "lib/settings/ini.h"

#include <string>
#include <vector>

#include "lib/files/file_io.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/registry/value_text.h"
#include "lib/settings/profile_calls.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/profile.h"

#if !TW_NARROW
#include <memory>

#include "lib/settings/profile.h"
#endif

namespace {

const Char kPreference[] = TX("Preference");

// The lines as the INI grammar reads them (UTF-8).
std::vector<std::string> Utf8Lines(const TextList& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const Text& line : lines) out.push_back(TextToUtf8(line));
  return out;
}

struct PreferenceChoice {
  bool decided = false;
  bool profileCall = true;
};

PreferenceChoice& Choice() {
  static PreferenceChoice choice;
  return choice;
}

}  // namespace

Text GetIniPath() { return AddSeparator(GetIniFolder()) + TX("Tarnwell.ini"); }

IniRange FindIniSection(const TextList& lines, const Text& section) {
  size_t head, end;
  if (section.empty() || !plat::FindProfileSection(Utf8Lines(lines), TextToUtf8(section), head, end)) return {};
  return {static_cast<long>(head), static_cast<long>(end)};
}

long FindIniKey(const TextList& lines, const Text& section, const Text& key) {
  if (section.empty() || key.empty() || lines.empty()) return -1;
  const std::vector<std::string> utf8 = Utf8Lines(lines);
  size_t head, end, at;
  if (!plat::FindProfileSection(utf8, TextToUtf8(section), head, end) ||
      !plat::FindProfileKey(utf8, head, end, TextToUtf8(key), at, nullptr))
    return -1;
  return static_cast<long>(at);
}

Text ReadIniValue(const Text& path, const Text& section, const Text& key, const Text& def) {
  if (path.empty() || section.empty() || key.empty()) return def;
  // The file decoded as every text file is, then cut and searched by the
  // grammar the profile calls use, so both give the same answer.
  std::string value;
  if (!plat::FindProfileValue(plat::CutProfileLines(TextToUtf8(ReadTextFile(path))), TextToUtf8(section),
                              TextToUtf8(key), value))
    return def;
  return FromUtf8(value);
}

Text GetPreference(const Text& key, const Text& def) {
  const Text path = GetIniPath();
  PreferenceChoice& choice = Choice();
  if (!choice.decided) {
    // The switch is read with the own reader and defaults to "1", so a file without it, or a
    // missing file, uses the profile call.
    choice.profileCall = ReadIniValue(path, kPreference, TX("is_GPPS"), TX("1")) == TX("1");
    choice.decided = true;
  }
  if (choice.profileCall) return ProfileString(path, kPreference, key, def, 1024);
  return ReadIniValue(path, kPreference, key, def);
}

void ResetPreferenceChoiceForTest() { Choice() = PreferenceChoice(); }

Text GetPreferenceText(const Text& key, const Text& def) {
#if TW_NARROW
  return GetPreference(key, def);
#else
  // The library value becomes the default of the common lookup, so the common settings take over
  // only where they hold the key.
  return GetCommonStr(kPreference, key, GetPreference(key, def));
#endif
}

int32_t GetPreferenceInt(const Text& key, int32_t def) {
  // def travels as text, so a missing key gives def back: 7 becomes "7" and reads back as 7. A
  // present value without digits reads as 0.
  const int32_t value = TextToInt(GetPreference(key, IntToText(def)));
#if TW_NARROW
  return value;
#else
  return GetCommonInt(kPreference, key, value);
#endif
}

#if !TW_NARROW
bool WriteIniValue(const Text& path, const Text& section, const Text& key, const Text& value) {
  if (path.empty() || section.empty() || key.empty()) return false;
  return ProfileWrite(path, section, &key, &value);
}

bool WriteIniIfAbsent(const Text& path, const Text& section, const Text& key, const Text& value) {
  // The value is read twice with different defaults. A missing key echoes each default, so the two
  // answers differ; equal answers mean the key is present, and nothing is written.
  if (ReadIniValue(path, section, key, TX("0")) == ReadIniValue(path, section, key, TX("1"))) return true;
  return WriteIniValue(path, section, key, value);
}

namespace {
// Each accessor has its own Env, made at first use and destroyed at exit.
std::unique_ptr<Env>* CommonEnvs() {
  static std::unique_ptr<Env> envs[2];
  return envs;
}

Env& CommonEnv(int which) {
  // Index 0 serves GetCommonInt and index 1 serves GetCommonStr; each Env is made with the product
  // family on first use.
  std::unique_ptr<Env>& env = CommonEnvs()[which];
  if (!env) env = std::make_unique<Env>(GetProductFamily());
  return *env;
}
}  // namespace

int32_t GetCommonInt(const Text& section, const Text& key, int32_t def) {
  return CommonEnv(0).GetProfileInt(section.c_str(), key.c_str(), def);
}

Text GetCommonStr(const Text& section, const Text& key, const Text& def) {
  return CommonEnv(1).GetProfileString(section.c_str(), key.c_str(), def.c_str());
}

void ResetCommonSettingsForTest() {
  CommonEnvs()[0].reset();
  CommonEnvs()[1].reset();
}
#endif
