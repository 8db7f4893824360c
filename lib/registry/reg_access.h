// Typed values in the current user's registry (the UTF-16 build only).
//
// Texts are REG_SZ and numbers REG_DWORD; 64-bit numbers, doubles,
// rectangles and points are kept as companion values:
//   name + "_I64_"  signed decimal text, with name + "_H" / name + "_L" DWORDs
//   name + "_Flt_"  "%.20g" text
//   name + "_LTRB"  "\"%d %d %d %d\""  (left top right bottom)
//   name + "_L_XY"  "\"%d %d\""
// Every operation opens the key, does its work and closes it again; a failure
// leaves its text in the object (GetMessage) and gives the default or 0.
//
//   RegAccess reg;
//   DWORD n = reg.GetDword(kHkeyCurrentUser, key, TX("Count"), 10);
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
#include <cstdint>

#include "platform/registry.h"
#include "platform/window_pos.h"

// Root keys; only the current user's hive exists here.
using RegRoot = uintptr_t;
constexpr RegRoot kHkeyCurrentUser = 0x80000001u;

// Access masks and value types with the Windows values.
enum : uint32_t {
  kKeyQueryValue = 0x0001,
  kKeySetValue = 0x0002,
  kKeyCreateSubKey = 0x0004,
  kKeyRead = 0x20019,
  kRegSz = plat::kRegSz,
  kRegDword = plat::kRegDword,
};

class RegAccess {
 public:
  RegAccess() = default;
  virtual ~RegAccess() = default;

  virtual Text GetString(RegRoot root, const Text& path, const Text& name, const Text& def);
  virtual uint32_t GetDword(RegRoot root, const Text& path, const Text& name, uint32_t def);
  // text == nullptr deletes the value.
  [[nodiscard]] virtual int WriteString(RegRoot root, const Text& path, const Text& name, const Char* text);
  [[nodiscard]] virtual int WriteDword(RegRoot root, const Text& path, const Text& name, uint32_t value);
  virtual int64_t GetI64(RegRoot root, const Text& path, const Text& name, int64_t def);
  [[nodiscard]] virtual int WriteI64(RegRoot root, const Text& path, const Text& name, int64_t value);
  virtual double GetFlt(RegRoot root, const Text& path, const Text& name, double def);
  [[nodiscard]] virtual int WriteFlt(RegRoot root, const Text& path, const Text& name, double value);
  virtual plat::WinRect GetRect(RegRoot root, const Text& path, const Text& name, const plat::WinRect& def);
  [[nodiscard]] virtual int WriteRect(RegRoot root, const Text& path, const Text& name, const plat::WinRect& rect);
  virtual plat::WinPoint GetPoint(RegRoot root, const Text& path, const Text& name, const plat::WinPoint& def);
  [[nodiscard]] virtual int WritePoint(RegRoot root, const Text& path, const Text& name, const plat::WinPoint& point);
  virtual int64_t GetHL(RegRoot root, const Text& path, const Text& name, int64_t def);
  [[nodiscard]] virtual int WriteHL(RegRoot root, const Text& path, const Text& name, int64_t value);
  // An empty name (or subkey) counts as missing: 0.
  virtual int DeleteValue(RegRoot root, const Text& path, const Text& name);
  virtual int DeleteKey(RegRoot root, const Text& path, const Text& subkey);
  // 1 when the key could be opened (names in creation order), else 0.
  virtual int EnumKeys(RegRoot root, const Text& path, TextList& names);
  virtual int EnumValues(RegRoot root, const Text& path, TextList& names);
  virtual Text GetMessage() const { return message_; }
  // True when the key is open afterwards (created when create is set).
  virtual bool Open(RegRoot root, const Text& path, uint32_t access, bool create);
  // The value's type, 0 when missing; the key stays open only when the type
  // is the expected one (or no particular type was asked for).
  virtual uint32_t QueryValue(const Text& name, uint32_t expectedType);
  virtual int Close();

  // What the last query found.
  uint32_t LastType() const { return type_; }
  uint32_t LastSize() const { return size_; }

 private:
  int Fail(const Char* what, const Text& name);

  Text path_;
  bool open_ = false;
  uint32_t type_ = 0;
  uint32_t size_ = 0;
  Text message_;
  plat::RegValue value_;  // the value the last query found
};

// Messages, 13 characters each (padded with U+3000).
extern const Char kRegMsgOpenFailed[];
extern const Char kRegMsgNoValue[];
extern const Char kRegMsgNotDword[];
extern const Char kRegMsgNotSz[];
extern const Char kRegMsgWriteFailed[];
extern const Char kRegMsgDeleteValueFailed[];
extern const Char kRegMsgDeleteKeyFailed[];

#endif  // !TW_NARROW
