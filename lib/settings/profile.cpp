/*
 * Implements the Profile settings store, which reads and writes integers and strings in either an
 * INI file or, when the ProfileApp names a registry key, the current user's registry, with typed
 * values built on top as companion keys. Reads go through a process-wide cache of ProfileC_1
 * entries matched by file, section and key. Entries are added on every read and write, and the
 * whole cache is cleared once more than ten seconds have passed since the last clear. The
 * GetProfile and WriteProfile calls wrap the unlocked GetInt, GetStr, WriteInt and WriteStr in the
 * settings lock. MakeIniPath settles the file path and converts an existing file to UTF-16 with a
 * dated header.
 */
#include "lib/settings/profile.h"

#if !TW_NARROW
#include <algorithm>
#include <vector>

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log_sink/log_sink.h"
#include "lib/registry/reg_access.h"
#include "lib/registry/value_text.h"
#include "lib/settings/profile_calls.h"
#include "lib/text/encoding.h"
#include "lib/text/locks.h"
#include "lib/text/strings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/ui_host.h"

namespace {

constexpr uint64_t kCacheSeconds = 10;
constexpr size_t kMaxSettingsFileBytes = 16u << 20;
const Char kMainFrame[] = u"Position\\MainFrame";
const Char kDialogs[] = u"Position\\Dialog_2002_08";

struct CacheState {
  std::vector<ProfileC_1> ints;
  std::vector<ProfileC_1> strs;
  bool enabled = true;
  bool readSwitch = true;   // the next construction reads "UseProfileCache"
  uint64_t lastFlush = 0;   // whole seconds of the tick count
};

CacheState& Cache() {
  static CacheState& state = *new CacheState;  // outlives the lists run at exit
  return state;
}

Text Str(const Char* s) { return s ? Text(s) : Text(); }

Text LogField(const Text& t) { return u"\t " + t; }

// Exact settings-file match (file names are case-sensitive here), section
// and key without regard to case.
int FindEntry(std::vector<ProfileC_1>& cache, const Text& file, const Char* section, const Char* key) {
  for (size_t i = 0; i < cache.size(); ++i) {
    ProfileC_1& e = cache[i];
    if (e.GetFile() == file && EqualsNoCase(e.GetSection(), section) && EqualsNoCase(e.GetKey(), key)) {
      // Every match counts a hit, including the lookups that CacheInt and CacheStr make before
      // updating an entry.
      e.CountHit();
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Flush(std::vector<ProfileC_1>& cache, bool log) {
  if (log) {
    for (const ProfileC_1& e : cache)
      DbgLog(u"Cache " + LogField(e.GetFile()) + LogField(e.GetSection()) + LogField(e.GetKey()) +
             LogField(IntToText(e.GetInt())) + LogField(e.GetStr()) + LogField(IntToText(e.GetHits())));
  }
  cache.clear();
}

// True when the text holds every byte of the file: none that does not decode
// (U+FFFD in its place), no zero byte (where the text would end).
bool DecodesWhole(const std::string& bytes, const Text& text) {
  // A zero byte rules the file out at once. For UTF-8, whether marked or guessed, the text must
  // encode back to exactly the bytes after the mark. For other encodings, any U+FFFD counts as a
  // lost byte.
  if (bytes.find('\0') != std::string::npos) return false;
  const bool mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (mark || GuessEncoding(Bytes(bytes.begin(), bytes.end())) == kEncUtf8)
    return TextToUtf8(text) == bytes.substr(mark ? 3 : 0);
  return text.find(u'\uFFFD') == Text::npos;
}

// Lays the dated header in front of the text and keeps it as UTF-16LE. A file
// whose bytes do not all decode stays as it is: its values keep their bytes.
bool ConvertToUtf16WithHeader(const Text& path) {
  auto update = [](const std::string& current, bool exists, std::string& out) {
    if (!exists) return false;  // unreadable: keep the file as it is
    // A file that already starts with a UTF-16 mark, in either byte order, is handed back
    // unchanged, so a converted file gets its header only once.
    if (current.size() >= 2 && ((current[0] == '\xFF' && current[1] == '\xFE') ||
                                (current[0] == '\xFE' && current[1] == '\xFF'))) {
      out = current;
      return true;
    }
    const Text old = DecodeText(Bytes(current.begin(), current.end()));
    if (!DecodesWhole(current, old)) {
      out = current;
      return true;
    }
    // The header is a dash line of a semicolon and 69 dashes, then a semicolon, a tab and the
    // current time as year/month/day hour:minute:second, then the dash line again, all ahead of
    // the old text.
    const Text dashes = u";" + Text(69, u'-') + u"\r\n";
    const Text text =
        dashes + u";\t" + FormatTime(plat::GetClock().Now(), u"%Y/%m/%d %H:%M:%S") + u"\r\n" + dashes + old;
    const Bytes units = ToBytes(text);
    out = "\xFF\xFE";
    out.append(units.begin(), units.end());
    return true;
  };
  return plat::UpdateFileLocked(plat::OsPath(path), update, 0644, false, kMaxSettingsFileBytes);
}

}  // namespace

// ---- ProfileC_1 ----

ProfileC_1::ProfileC_1(const Text& file, const Text& section, const Text& key, const Text& text)
    : file_(file), section_(section), key_(key), number_(0), text_(text) {}

ProfileC_1::ProfileC_1(const Text& file, const Text& section, const Text& key, int32_t number)
    : file_(file), section_(section), key_(key), number_(number) {}

// ---- Paths ----

Text GetIniFullBase() {
  // Uses the folder from GetSettingsFolder unless the product's registry key holds a non-empty
  // IniFullBase, which is then used as given.
  Text folder = GetSettingsFolder();
  const Text key = RemoveSeparator(GetProductRegKey());
  RegAccess reg;
  const Text set = reg.GetString(kHkeyCurrentUser, key, u"IniFullBase", Text());
  if (!set.empty()) folder = set;
  // Written back only for the user to see which base is in use.
  (void)reg.WriteString(kHkeyCurrentUser, key, u"IniFullBase は", folder.c_str());
  return folder;
}

Text MakeIniPath(const Text& name) {
  Text path = name.empty() ? GetFileTitle(get_arv()) : name;
  // Any separator, '\' or '/', makes the name a path of its own.
  if (std::none_of(path.begin(), path.end(), IsSeparator)) path = AddSeparator(GetIniFullBase()) + path;
  // Without a separator, "app" becomes the IniFullBase folder plus app.ini. "sub/app.INI" is kept
  // as it is, because its extension is compared in lower case. "app.txt" gains .ini.
  if (GetExtLower(path) != u"ini") path += u".ini";
  // The lock is held across the folder creation and the file conversion, so settings calls under
  // the same lock never meet a half-converted file.
  CriticalGuard guard(&SettingsLock());
  const Text folder = GetFolder(path);
  // Not checked: the settings writes into it fail and say so.
  if (!FolderExists(folder)) (void)CreateFolderCs(folder);
  if (FileExists(path, false)) ConvertToUtf16WithHeader(path);
  return path;
}

// ---- Profile ----

Profile::Profile(const Text& name) {
  const ProfileApp* app = GetProfileApp();
  // With a registry key, the path is the profile name itself and later feeds GetRegKeyPath;
  // otherwise it is an INI path. Without a ProfileApp, the executable's title names the file.
  if (name.empty()) {
    if (app && !app->registryKey.empty())
      path_ = app->profileName;
    else if (app)
      path_ = MakeIniPath(app->profileName);
    else
      path_ = MakeIniPath(GetFileTitle(get_arv()) + u".ini");
  } else {
    // The registry form takes the name unchanged, while the INI form always appends .ini, so
    // "tool" gives tool.ini under the base folder.
    path_ = app && !app->registryKey.empty() ? name : MakeIniPath(name + u".ini");
  }
  CacheState& cache = Cache();
  // Every construction re-reads the cache switch until one with a non-empty name has read it;
  // ResetProfileCacheForTest starts that over. The read goes through GetProfileInt, so the cache
  // may answer it, and the current setting is its default.
  if (cache.readSwitch) {
    cache.enabled = GetProfileInt(u"Debug\\2009_09", u"UseProfileCache", cache.enabled ? 1 : 0) != 0;
    if (!name.empty()) cache.readSwitch = false;
  }
  // Debug\Write and Debug\Log are read per object and default to 0, so write-back and logging stay
  // off unless the store sets them.
  write_ = GetProfileInt(u"Debug", u"Write", 0);
  log_ = GetProfileInt(u"Debug", u"Log", 0);
}

bool Profile::RegistryMode() const {
  const ProfileApp* app = GetProfileApp();
  return app && !app->registryKey.empty();
}

int32_t Profile::GetInt(const Char* section, const Char* key, int32_t def) {
  if (!section || !key) return def;
  const int found = FindCachedInt(section, key);
  if (found >= 0) return Cache().ints[static_cast<size_t>(found)].GetInt();
  // Without a ProfileApp the file is read directly and the result is neither cached nor logged,
  // though a cached entry still answers first.
  if (!GetProfileApp()) return ProfileInt(path_, section, key, def);
  int32_t result;
  if (RegistryMode()) {
    RegAccess reg;
    // The DWORD round trip keeps negative numbers: def -1 is passed as 0xFFFFFFFF and comes back
    // as -1.
    result = static_cast<int32_t>(
        reg.GetDword(kHkeyCurrentUser, GetRegKeyPath(path_, section), key, static_cast<uint32_t>(def)));
  } else {
    result = ProfileInt(path_, section, key, def);
  }
  CacheInt(section, key, result);
  if (log_)
    DbgLog(u"GetInt" + LogField(path_) + LogField(section) + LogField(key) + LogField(IntToText(def)) +
           LogField(IntToText(result)));
  return result;
}

Text Profile::GetStr(const Char* section, const Char* key, const Char* def) {
  const Text dflt = Str(def);
  if (!section || !key) return dflt;
  const int found = FindCachedStr(section, key);
  if (found >= 0) return Cache().strs[static_cast<size_t>(found)].GetStr();
  if (!GetProfileApp()) return ProfileString(path_, section, key, dflt, 10000);
  Text result;
  if (RegistryMode()) {
    RegAccess reg;
    result = reg.GetString(kHkeyCurrentUser, GetRegKeyPath(path_, section), key, dflt);
  } else {
    result = ProfileString(path_, section, key, dflt, 10000);
  }
  CacheStr(section, key, result);
  if (log_) DbgLog(u"GetStr" + LogField(path_) + LogField(section) + LogField(key) + LogField(dflt) + LogField(result));
  return result;
}

int Profile::WriteInt(const Char* section, const Char* key, int32_t value) {
  if (!section || !key) return 0;
  // The cache takes the value before the store is written, so later reads in the run return it
  // whatever the write's result.
  CacheInt(section, key, value);
  if (RegistryMode()) {
    RegAccess reg;
    return reg.WriteDword(kHkeyCurrentUser, GetRegKeyPath(path_, section), key, static_cast<uint32_t>(value));
  }
  const Text k = key, v = IntToText(value);
  return ProfileWrite(path_, section, &k, &v) ? 1 : 0;
}

int Profile::WriteStr(const Char* section, const Char* key, const Char* text) {
  if (!section || !key) return 0;
  const Text value = Str(text);
  CacheStr(section, key, value);
  if (RegistryMode()) {
    RegAccess reg;
    return reg.WriteString(kHkeyCurrentUser, GetRegKeyPath(path_, section), key, value.c_str());
  }
  const Text k = key;
  return ProfileWrite(path_, section, &k, &value) ? 1 : 0;
}

// The lock covers only the read; the write-back takes it again inside WriteProfileInt. With
// Debug\Write set, the value read is written, and that is the default when the key is missing, so
// every key a run reads ends up in the store.
int32_t Profile::GetProfileInt(const Char* section, const Char* key, int32_t def) {
  int32_t value;
  {
    CriticalGuard guard(&SettingsLock());
    value = GetInt(section, key, def);
  }
  if (write_) WriteProfileInt(section, key, value);
  return value;
}

int Profile::WriteProfileInt(const Char* section, const Char* key, int32_t value) {
  CriticalGuard guard(&SettingsLock());
  return WriteInt(section, key, value);
}

Text Profile::GetProfileString(const Char* section, const Char* key, const Char* def) {
  Text value;
  {
    CriticalGuard guard(&SettingsLock());
    value = GetStr(section, key, def);
  }
  if (write_) WriteProfileString(section, key, value.c_str());
  return value;
}

int Profile::WriteProfileString(const Char* section, const Char* key, const Char* text) {
  CriticalGuard guard(&SettingsLock());
  return WriteStr(section, key, text);
}

// The first read feeds the cache and the write-back switch. The two test
// reads then tell a missing key ("0" and "1" come back) from a present one;
// with the cache on they are answered by the entry just cached, so nothing is
// written unless the cache is off.
int Profile::WriteStringIfAbsent(const Char* section, const Char* key, const Char* text) {
  GetProfileString(section, key, text);
  if (GetProfileString(section, key, u"0") == u"0" && GetProfileString(section, key, u"1") == u"1")
    return WriteProfileString(section, key, text);
  return 0;
}

// Same test as WriteStringIfAbsent, with 0 and 1 as the probe defaults.
int Profile::WriteIntIfAbsent(const Char* section, const Char* key, int32_t value) {
  GetProfileInt(section, key, value);
  if (GetProfileInt(section, key, 0) == 0 && GetProfileInt(section, key, 1) == 1)
    return WriteProfileInt(section, key, value);
  return 0;
}

namespace {
// key + suffix, or nullptr for a missing key.
struct Companion {
  Text text;
  const Char* ptr;
  // ptr points into this object's own text, so a Companion is only used as a temporary inside the
  // call that takes ptr, and it lives until the end of that full expression. A null key stays
  // null, which makes reads return their default and writes return 0.
  Companion(const Char* key, const Char* suffix)
      : text(key ? Text(key) + suffix : Text()), ptr(key ? text.c_str() : nullptr) {}
};
}  // namespace

int64_t Profile::GetProfileHL(const Char* section, const Char* key, int64_t def) {
  const uint64_t u = static_cast<uint64_t>(def);
  const int32_t high = GetProfileInt(section, Companion(key, u"_H").ptr, static_cast<int32_t>(u >> 32));
  const int32_t low = GetProfileInt(section, Companion(key, u"_L").ptr, static_cast<int32_t>(u));
  // Each half is read as int32 and cast to uint32 before the halves are combined, so a negative
  // low half does not spread its sign. def -2 gives high -1 and low -2, which recombine to
  // 0xFFFFFFFFFFFFFFFE, that is -2.
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low));
}

int Profile::WriteProfileHL(const Char* section, const Char* key, int64_t value) {
  const uint64_t u = static_cast<uint64_t>(value);
  WriteProfileInt(section, Companion(key, u"_H").ptr, static_cast<int32_t>(u >> 32));
  return WriteProfileInt(section, Companion(key, u"_L").ptr, static_cast<int32_t>(u));
}

int64_t Profile::GetProfileI64(const Char* section, const Char* key, int64_t def) {
  // The _I64_ text is read only for its effects on the cache and the write-back; the number comes
  // from the _H/_L pair.
  GetProfileString(section, Companion(key, u"_I64_").ptr, IntToText(def).c_str());
  return GetProfileHL(section, key, def);
}

int Profile::WriteProfileI64(const Char* section, const Char* key, int64_t value) {
  WriteProfileString(section, Companion(key, u"_I64_").ptr, IntToText(value).c_str());
  return WriteProfileHL(section, key, value);
}

double Profile::GetProfileDbl(const Char* section, const Char* key, double def) {
  return TextToDoubleValue(GetProfileString(section, key, DoubleToTextShort(def).c_str()));
}

int Profile::WriteProfileDbl(const Char* section, const Char* key, double value) {
  return WriteProfileString(section, key, DoubleToTextShort(value).c_str());
}

double Profile::GetProfileFlt(const Char* section, const Char* key, double def) {
  // The _Flt_ text is read the same way; the returned number comes from the plain key in its short
  // DoubleToTextShort form.
  GetProfileString(section, Companion(key, u"_Flt_").ptr, DoubleToTextG(def).c_str());
  return GetProfileDbl(section, key, def);
}

int Profile::WriteProfileFlt(const Char* section, const Char* key, double value) {
  WriteProfileString(section, Companion(key, u"_Flt_").ptr, DoubleToTextG(value).c_str());
  return WriteProfileDbl(section, key, value);
}

plat::WinRect Profile::GetRectText(const Char* section, const Char* key, const plat::WinRect& def) {
  return TextToRect(GetProfileString(section, key, RectToText(def, true, false).c_str()));
}

int Profile::WriteRectText(const Char* section, const Char* key, const plat::WinRect& rect) {
  return WriteProfileString(section, key, RectToText(rect, true, false).c_str());
}

plat::WinRect Profile::GetProfileRect(const Char* section, const Char* key, const plat::WinRect& def) {
  // The plain key holds the numbers nine wide and unquoted, and the _LTRB companion holds the
  // quoted plain form. {10,20,300,400} is stored as 000000010 000000020 000000300 000000400 and as
  // "10 20 300 400". Only the plain key is parsed back.
  GetProfileString(section, Companion(key, u"_LTRB").ptr, RectToText(def, false, true).c_str());
  return GetRectText(section, key, def);
}

int Profile::WriteProfileRect(const Char* section, const Char* key, const plat::WinRect& rect) {
  WriteProfileString(section, Companion(key, u"_LTRB").ptr, RectToText(rect, false, true).c_str());
  return WriteRectText(section, key, rect);
}

plat::WinPoint Profile::GetPointText(const Char* section, const Char* key, const plat::WinPoint& def) {
  return TextToPoint(GetProfileString(section, key, PointToText(def, true, false).c_str()));
}

int Profile::WritePointText(const Char* section, const Char* key, const plat::WinPoint& point) {
  return WriteProfileString(section, key, PointToText(point, true, false).c_str());
}

plat::WinPoint Profile::GetProfilePoint(const Char* section, const Char* key, const plat::WinPoint& def) {
  GetProfileString(section, Companion(key, u"_L_XY").ptr, PointToText(def, false, true).c_str());
  return GetPointText(section, key, def);
}

int Profile::WriteProfilePoint(const Char* section, const Char* key, const plat::WinPoint& point) {
  WriteProfileString(section, Companion(key, u"_L_XY").ptr, PointToText(point, false, true).c_str());
  return WritePointText(section, key, point);
}

// ---- Cache ----

int Profile::FindCachedInt(const Char* section, const Char* key) {
  CacheState& cache = Cache();
  return cache.enabled ? FindEntry(cache.ints, path_, section, key) : -1;
}

int Profile::FindCachedStr(const Char* section, const Char* key) {
  CacheState& cache = Cache();
  return cache.enabled ? FindEntry(cache.strs, path_, section, key) : -1;
}

int Profile::CacheInt(const Char* section, const Char* key, int32_t value) {
  // ExpireCache runs before the lookup, so after a clear the value goes in as a fresh entry.
  if (!Cache().enabled) return 0;
  ExpireCache();
  CacheState& cache = Cache();
  const int found = FindEntry(cache.ints, path_, section, key);
  if (found >= 0)
    cache.ints[static_cast<size_t>(found)].SetInt(value);
  else
    cache.ints.emplace_back(path_, section, key, value);
  return 1;
}

int Profile::CacheStr(const Char* section, const Char* key, const Text& text) {
  if (!Cache().enabled) return 0;
  ExpireCache();
  CacheState& cache = Cache();
  const int found = FindEntry(cache.strs, path_, section, key);
  if (found >= 0)
    cache.strs[static_cast<size_t>(found)].SetStr(text);
  else
    cache.strs.emplace_back(path_, section, key, text);
  return 1;
}

int Profile::ExpireCache() {
  CacheState& cache = Cache();
  // 64-bit ticks: the flush keeps working after 49.7 days.
  const uint64_t now = plat::GetClock().TickMs() / 1000;
  // With the last clear at 100 s, a call at 110 s keeps the cache and one at 111 s clears it.
  // lastFlush starts at 0, so the first call after the tick count passes 10 s clears the still
  // empty lists. Only CacheInt and CacheStr call this, so a cache hit alone never expires
  // anything.
  if (now <= cache.lastFlush + kCacheSeconds) return 0;
  cache.lastFlush = now;
  if (log_) {
    const ProfileApp* app = GetProfileApp();
    if (app && app->hasMainWindow) plat::GetUiHost().Beep(plat::kMbIconInformation);
  }
  Flush(cache.ints, log_ != 0);
  Flush(cache.strs, log_ != 0);
  return 1;
}

ProfileCacheState GetProfileCacheState() {
  const CacheState& cache = Cache();
  return ProfileCacheState{cache.enabled, cache.ints.size(), cache.strs.size()};
}

void ResetProfileCacheForTest() { Cache() = CacheState(); }

// ---- Window positions ----

int Profile::WriteDialogRect(const Text& name, const plat::WinRect& rect) {
  return WriteProfileRect(kDialogs, name.c_str(), rect);
}

int Profile::SaveFramePos(plat::WindowPos* window, const plat::WinRect* rect) {
  plat::WinRect r;
  // A given rectangle is written as it is, and the Iconic and Maximized keys are left untouched.
  if (rect) {
    r = *rect;
  } else {
    if (!window) return 0;
    const plat::WindowPlacement pl = window->GetPlacement();
    // Any show state other than normal or minimized counts as maximized. A minimized window
    // records its flags but returns 0 before the rectangle, so the last stored position stays.
    const bool iconic = pl.showCmd == plat::kSwShowMinimized;
    const bool maximized = pl.showCmd != plat::kSwShowNormal && !iconic;
    WriteInt(kMainFrame, u"Iconic", iconic ? 1 : 0);
    WriteInt(kMainFrame, u"Maximized", maximized ? 1 : 0);
    if (iconic) return 0;
    r = pl.normalPosition;
  }
  WriteProfileRect(kMainFrame, u"Position200208", r);
  return 1;
}

namespace {
Text DialogKey(const plat::WindowPos& window, const Text& name) {
  // The window's class name is part of the key, so one dialog name used by different window
  // classes keeps separate positions.
  return u"Position_" + name + u"_" + FromUtf8(window.ClassName());
}
}  // namespace

int Profile::SaveDialogPos(plat::WindowPos* window, const Text& name, const plat::WinRect* rect) {
  if (!window || !window->HasHandle()) return 0;
  plat::WinRect r;
  if (rect) {
    r = *rect;
  } else {
    if (window->IsIconic()) return 0;
    r = window->GetWindowRect();
  }
  return WriteProfileRect(kDialogs, DialogKey(*window, name).c_str(), r);
}

int Profile::RestoreDialogPos(plat::WindowPos* window, const Text& name) {
  if (!window || !window->HasHandle()) return 0;
  plat::WinRect r = GetProfileRect(kDialogs, DialogKey(*window, name).c_str(), plat::WinRect{});
  // A missing entry reads as the all-zero default and leaves the window where it is.
  if (r.IsZero()) return 0;
  const plat::WinRect area = window->WorkArea();
  // In 64 bits: a hand-edited rectangle may span the whole 32-bit range. A
  // size below 0 (right left of left) is no size; the rectangle then lies
  // within the work area, so it fits 32 bits again.
  auto fit = [](int64_t& low, int64_t& high, int64_t areaLow, int64_t areaHigh) {
    // For an area of 0..1920, 1800..2300 keeps its size of 500 and moves to 1420..1920. -100..3000
    // is cut to the area's 1920 and lands at 0..1920.
    const int64_t size = std::clamp(high - low, int64_t{0}, std::max(areaHigh - areaLow, int64_t{0}));
    high = low + size;
    if (high > areaHigh) high = areaHigh, low = high - size;
    if (low < areaLow) low = areaLow, high = low + size;
  };
  int64_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  fit(left, right, area.left, area.right);
  fit(top, bottom, area.top, area.bottom);
  r = plat::WinRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                    static_cast<int32_t>(bottom)};
  window->MoveWindow(r, true);
  return 1;
}

int Profile::RestoreFramePos(plat::WindowPos* window) {
  if (!window) return 0;
  const int32_t iconic = GetInt(kMainFrame, u"Iconic", 0);
  const int32_t maximized = GetInt(kMainFrame, u"Maximized", 0);
  plat::WinRect r = GetProfileRect(kMainFrame, u"Position200208", plat::WinRect{});
  const plat::WinRect area = window->WorkArea();
  const plat::WinRect full{0, 0, area.Width(), area.Height()};
  // The rectangle is taken relative to the work area's own origin, and full is the area's size at
  // 0,0. A non-zero left clamps left and top to 0. With left 0, a non-zero right or top clamps
  // only top. An all-zero, missing rectangle becomes full. Right and bottom are then capped at the
  // area size, so {-50,-20,800,600} gives {0,0,800,600}.
  if (r.left != 0) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
  } else if (r.right != 0 || r.top != 0) {
    r.top = std::max(r.top, 0);
  } else if (r.bottom == 0) {
    r = full;
  }
  r.right = std::min(r.right, full.right);
  r.bottom = std::min(r.bottom, full.bottom);
  plat::WindowPlacement pl;
  // A minimized frame is shown restored, and the restore-to-maximized flag brings back a frame
  // that was saved maximized.
  pl.flags = maximized ? uint32_t{plat::kWpfRestoreToMaximized} : 0u;
  pl.showCmd = iconic ? plat::kSwRestore : maximized ? plat::kSwShowMaximized : plat::kSwShowNormal;
  pl.minPosition = plat::WinPoint{0, 0};
  pl.maxPosition = plat::WinPoint{-window->BorderWidth(), -window->BorderHeight()};
  pl.normalPosition = r;
  window->SetPlacement(pl);
  return 1;
}

// ---- Env ----

Text Env::GetFilePath(const Char* key, const Char* def) {
  const Text path = GetProfileString(u"FilePath", key, def);
  // An empty stored path gives the current folder "." plus the separator; any other path gets a
  // trailing separator.
  return path.empty() ? Text(u".") + kPathSep : AddSeparator(path);
}

int Env::SetFilePath(const Char* key, const Text& path) {
  // An empty path is stored empty, and GetFilePath then reads it as the current folder.
  return WriteProfileString(u"FilePath", key, (path.empty() ? path : AddSeparator(path)).c_str());
}
#endif
