// The typed settings store of the wide program (UTF-16 build only).
//
// A Profile keeps numbers, texts, 64-bit numbers, doubles, rectangles and
// points under a section and a key, in an INI file of its own (UTF-16LE with
// a byte-order mark, <settings base>/<name>.ini) or, when the application has
// a registry key, in the registry under Software\<key>\<profile>\<section>.
// Reads are cached for about ten seconds (process-wide, shared by every
// Profile); "Debug"/"Write" writes every value read back, "Debug"/"Log"
// traces reads to the debug log. Env is a Profile with folder-path helpers.
//
//   Profile p(TX("Sendrel"));
//   int t = p.GetProfileInt(TX("Message"), TX("DrawTiming"), 100);
//   p.WriteProfileRect(TX("Position"), TX("Main"), rect);
//
// Sections and keys are C strings; a null pointer counts as missing (reads
// give the default, writes 0).
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
#include <cstdint>

#include "lib/registry/product_key.h"
#include "platform/window_pos.h"

// One cache entry.
class ProfileC_1 {
 public:
  ProfileC_1() = default;
  ProfileC_1(const Text& file, const Text& section, const Text& key, const Text& text);
  ProfileC_1(const Text& file, const Text& section, const Text& key, int32_t number);
  ProfileC_1(const ProfileC_1&) = default;
  ProfileC_1& operator=(const ProfileC_1&) = default;
  virtual ~ProfileC_1() = default;

  virtual void SetInt(int32_t number) { number_ = number; }
  virtual void SetStr(const Text& text) { text_ = text; }
  virtual int32_t CountHit() { return ++hits_; }
  virtual Text GetFile() const { return file_; }
  virtual Text GetSection() const { return section_; }
  virtual Text GetKey() const { return key_; }
  virtual int32_t GetInt() const { return number_; }
  virtual Text GetStr() const { return text_; }
  virtual int32_t GetHits() const { return hits_; }

 private:
  Text file_;
  Text section_;
  Text key_;
  int32_t number_ = -1;
  Text text_;
  int32_t hits_ = 0;
};

class Profile {
 public:
  // An empty name: the application's profile (or the program's title).
  explicit Profile(const Text& name = Text());
  virtual ~Profile() = default;

  virtual int32_t GetProfileInt(const Char* section, const Char* key, int32_t def);
  [[nodiscard]] virtual int WriteProfileInt(const Char* section, const Char* key, int32_t value);
  virtual Text GetProfileString(const Char* section, const Char* key, const Char* def);
  [[nodiscard]] virtual int WriteProfileString(const Char* section, const Char* key, const Char* text);
  // Write only when the key is missing (see the .cpp for how the cache and
  // the write-back switch take part); the write's result, or 0.
  virtual int WriteStringIfAbsent(const Char* section, const Char* key, const Char* text);
  virtual int WriteIntIfAbsent(const Char* section, const Char* key, int32_t value);
  virtual int64_t GetProfileI64(const Char* section, const Char* key, int64_t def);
  [[nodiscard]] virtual int WriteProfileI64(const Char* section, const Char* key, int64_t value);
  virtual double GetProfileFlt(const Char* section, const Char* key, double def);
  [[nodiscard]] virtual int WriteProfileFlt(const Char* section, const Char* key, double value);
  virtual plat::WinRect GetProfileRect(const Char* section, const Char* key, const plat::WinRect& def);
  [[nodiscard]] virtual int WriteProfileRect(const Char* section, const Char* key, const plat::WinRect& rect);
  virtual plat::WinPoint GetProfilePoint(const Char* section, const Char* key, const plat::WinPoint& def);
  [[nodiscard]] virtual int WriteProfilePoint(const Char* section, const Char* key, const plat::WinPoint& point);
  virtual int64_t GetProfileHL(const Char* section, const Char* key, int64_t def);
  [[nodiscard]] virtual int WriteProfileHL(const Char* section, const Char* key, int64_t value);
  virtual double GetProfileDbl(const Char* section, const Char* key, double def);
  [[nodiscard]] virtual int WriteProfileDbl(const Char* section, const Char* key, double value);
  virtual plat::WinRect GetRectText(const Char* section, const Char* key, const plat::WinRect& def);
  [[nodiscard]] virtual int WriteRectText(const Char* section, const Char* key, const plat::WinRect& rect);
  virtual plat::WinPoint GetPointText(const Char* section, const Char* key, const plat::WinPoint& def);
  [[nodiscard]] virtual int WritePointText(const Char* section, const Char* key, const plat::WinPoint& point);
  // The uncached, unlocked accessors behind the four above.
  virtual int32_t GetInt(const Char* section, const Char* key, int32_t def);
  [[nodiscard]] virtual int WriteInt(const Char* section, const Char* key, int32_t value);
  virtual Text GetStr(const Char* section, const Char* key, const Char* def);
  [[nodiscard]] virtual int WriteStr(const Char* section, const Char* key, const Char* text);
  virtual Text GetIniPath() const { return path_; }
  // Window positions; rect == nullptr takes the window's own.
  [[nodiscard]] virtual int SaveDialogPos(plat::WindowPos* window, const Text& name, const plat::WinRect* rect);
  [[nodiscard]] virtual int SaveFramePos(plat::WindowPos* window, const plat::WinRect* rect);
  virtual int RestoreDialogPos(plat::WindowPos* window, const Text& name);
  virtual int RestoreFramePos(plat::WindowPos* window);
  [[nodiscard]] virtual int WriteDialogRect(const Text& name, const plat::WinRect& rect);
  // The process-wide caches.
  virtual int FindCachedInt(const Char* section, const Char* key);
  virtual int FindCachedStr(const Char* section, const Char* key);
  virtual int CacheInt(const Char* section, const Char* key, int32_t value);
  virtual int CacheStr(const Char* section, const Char* key, const Text& text);
  virtual int ExpireCache();

  int32_t WriteBackSwitch() const { return write_; }
  int32_t LogSwitch() const { return log_; }

 private:
  bool RegistryMode() const;

  Text path_;  // settings file, or the profile name in registry mode
  int32_t write_ = 0;
  int32_t log_ = 0;
};

class Env : public Profile {
 public:
  explicit Env(const Text& name = Text()) : Profile(name) {}
  // GetProfileString("FilePath", key, def) with a trailing separator; "./"
  // for an empty result.
  virtual Text GetFilePath(const Char* key, const Char* def);
  // A non-empty path gets a trailing separator.
  virtual int SetFilePath(const Char* key, const Text& path);
};

// The settings file of a name: <settings base>/<name>.ini (a name with a
// separator is a path of its own; an empty name is the program's title).
// Makes the folder; an existing file that is not UTF-16 is rewritten once as
// UTF-16LE with a dated header; a file that cannot be read is left alone.
Text MakeIniPath(const Text& name);
// The settings base folder: the registry's "IniFullBase" when set, else the
// default settings folder; written back as "IniFullBase は".
Text GetIniFullBase();

// The process-wide cache state (tests).
struct ProfileCacheState {
  bool enabled;
  size_t ints;
  size_t strs;
};
ProfileCacheState GetProfileCacheState();
// Empties the caches, turns them on, and lets the next Profile read the cache switch.
void ResetProfileCacheForTest();
#endif
