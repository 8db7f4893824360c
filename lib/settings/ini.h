// The library INI "Tarnwell.ini" (section "Preference") in the common
// settings folder, and the library's own INI reader, which also serves other
// INI files of the tool set.
//
// Preferences are read with the Windows profile call when the file's own
// "is_GPPS" is "1" (the default), else with the own reader; the choice is
// made at the first read of a run. The own reader reads the whole file on
// every call (any encoding the text-file reader decodes) and goes by the INI
// grammar of the profile calls (platform/profile.h), so the two readers and
// the writer agree on every file:
//   - lines end at CR LF, CR or LF;
//   - a section starts at a line "[name]" (case and blanks inside ignored,
//     text after "]" allowed) and runs to the next header; the last of
//     several headers with the same name counts;
//   - a key line is the first line of the section whose text before its
//     first "=" is the key (case and blanks ignored);
//   - the value is the trimmed rest after "=", less one pair of quotes;
//     there are no comments after values, escapes or continuation lines.
//
//   Text server = GetPreferenceText(TX("server_2019_10"), TX("//localhost"));
#pragma once
#include "lib/text/text.h"

// <common settings folder>/Tarnwell.ini
Text GetIniPath();
// The value, or def when the path, section, key or the file is missing.
Text ReadIniValue(const Text& path, const Text& section, const Text& key, const Text& def);
struct IniRange {
  long first = -1;  // the header line
  long end = -1;    // one past the last line
};
// The section of that name that counts (the last); both negative when there
// is none.
IniRange FindIniSection(const TextList& lines, const Text& section);
// The key line that counts (the first in that section), or -1.
long FindIniKey(const TextList& lines, const Text& section, const Text& key);

// The preference of the library INI.
Text GetPreference(const Text& key, const Text& def);
// In the wide build a value of the key in section "Preference" of the
// product-wide settings wins.
Text GetPreferenceText(const Text& key, const Text& def);
int32_t GetPreferenceInt(const Text& key, int32_t def);
// Forgets the reader choice (tests).
void ResetPreferenceChoiceForTest();

#if !TW_NARROW
// The Windows profile write, into the section and key line the readers
// take; false when path, section or key is empty or the write fails.
[[nodiscard]] bool WriteIniValue(const Text& path, const Text& section, const Text& key, const Text& value);
// True when the key is already there (also with the value "0" or "1");
// otherwise the result of WriteIniValue.
[[nodiscard]] bool WriteIniIfAbsent(const Text& path, const Text& section, const Text& key, const Text& value);
// The product-wide settings (<settings base>/Tarnwell.ini), each through an
// Env "Tarnwell" of its own made at first use.
int32_t GetCommonInt(const Text& section, const Text& key, int32_t def);
Text GetCommonStr(const Text& section, const Text& key, const Text& def);
// Drops the two Env objects so that the next use makes them afresh (tests).
void ResetCommonSettingsForTest();
#endif
