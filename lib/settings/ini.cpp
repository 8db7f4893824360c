#include "lib/settings/ini.h"

#include "lib/files/file_io.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/registry/value_text.h"
#include "lib/settings/profile_calls.h"
#include "lib/text/strings.h"

#if !TW_NARROW
#include <memory>

#include "lib/settings/profile.h"
#endif

namespace {

const Char kPreference[] = TX("Preference");

bool StartsWithNoCase(const Text& lowerText, const Text& lowerPrefix) {
  return lowerText.compare(0, lowerPrefix.size(), lowerPrefix) == 0;
}

// A line that ends a section: not empty, no comment, "[" ... "]".
bool IsHeaderLine(const Text& trimmed) {
  return !trimmed.empty() && trimmed[0] == TX('[') && trimmed.back() == TX(']');
}

Text IniValue(const Text& line, size_t keyLength) {
  const Text t = Trim(line);
  const Text rest = t.substr(keyLength);
  Text value = Trim(rest.substr(rest.find(TX('=')) + 1));
  if (value.size() >= 2 && (value[0] == TX('"') || value[0] == TX('\'')) && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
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
  IniRange found;
  const Text header = ToLower(TX("[") + section + TX("]"));
  for (size_t i = 0; i < lines.size(); ++i) {
    const Text t = Trim(lines[i]);
    if (t.empty() || t[0] == TX(';') || !StartsWithNoCase(ToLower(t), header)) continue;
    size_t end = i + 1;
    while (end < lines.size()) {
      const Text n = Trim(lines[end]);
      if (IsHeaderLine(n)) break;
      ++end;
    }
    found.first = static_cast<long>(i);
    found.end = static_cast<long>(end);
  }
  return found;
}

long FindIniKey(const TextList& lines, const Text& section, const Text& key) {
  if (section.empty() || key.empty() || lines.empty()) return -1;
  const IniRange range = FindIniSection(lines, section);
  if (range.first < 0) return -1;
  const Text lowerKey = ToLower(key);
  for (long i = range.first; i < range.end; ++i) {
    const Text t = ToLower(Trim(lines[static_cast<size_t>(i)]));
    if (!StartsWithNoCase(t, lowerKey)) continue;
    // The whole key: blanks may follow it, then "=" (so "ab=1" is not key "a").
    size_t j = lowerKey.size();
    while (j < t.size() && (t[j] == TX(' ') || t[j] == TX('\t'))) ++j;
    if (j < t.size() && t[j] == TX('=')) return i;
  }
  return -1;
}

Text ReadIniValue(const Text& path, const Text& section, const Text& key, const Text& def) {
  if (path.empty() || section.empty() || key.empty()) return def;
  const TextList lines = ReadLines(path);
  const long at = FindIniKey(lines, section, key);
  if (at < 0) return def;
  return IniValue(lines[static_cast<size_t>(at)], key.size());
}

Text GetPreference(const Text& key, const Text& def) {
  const Text path = GetIniPath();
  PreferenceChoice& choice = Choice();
  if (!choice.decided) {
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
  return GetCommonStr(kPreference, key, GetPreference(key, def));
#endif
}

int32_t GetPreferenceInt(const Text& key, int32_t def) {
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
