/*
 * Converts Text paths and names to UTF-8 and reads and writes typed values in the current user's
 * registry through the plat registry calls. Each value call works through Open, then QueryValue or
 * one plat call, then Close. Between calls the object keeps only the last path, the open flag, the
 * last queried value with its type and size, and the last failure text. Failures go through Fail,
 * which builds that text, closes and yields 0. 64-bit numbers, doubles, rectangles and points are
 * stored under the name plus a fixed suffix.
 */
#include "lib/registry/reg_access.h"

#if !TW_NARROW
#include "lib/registry/value_text.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"

const Char kRegMsgOpenFailed[] = TX("指定セクションを開けない　");
const Char kRegMsgNoValue[] = TX("エントリが存在しない　　　");
const Char kRegMsgNotDword[] = TX("ＲＥＧ＿ＤＷＯＲＤでない　");
const Char kRegMsgNotSz[] = TX("ＲＥＧ＿ＳＺでない　　　　");
const Char kRegMsgWriteFailed[] = TX("登録に失敗　　　　　　　　");
const Char kRegMsgDeleteValueFailed[] = TX("削除に失敗　　値　　　　　");
const Char kRegMsgDeleteKeyFailed[] = TX("削除に失敗　　キー　　　　");

namespace {

// The byte size of the data in UTF-16 registry terms. A string counts its UTF-16 units plus a
// terminator at two bytes each, so "ab" gives 6. A multi-string adds one terminator per entry and
// one at the end, so {"a","bc"} gives (1 + 2 + 3) * 2 = 12. Any type not listed gives 0.
uint32_t DataSize(const plat::RegValue& v) {
  switch (v.type) {
    case plat::kRegSz: return static_cast<uint32_t>((FromUtf8(v.text).size() + 1) * 2);
    case plat::kRegDword: return 4;
    case plat::kRegQword: return 8;
    case plat::kRegBinary: return static_cast<uint32_t>(v.bytes.size());
    case plat::kRegMultiSz: {
      size_t n = 1;
      for (const std::string& s : v.list) n += FromUtf8(s).size() + 1;
      return static_cast<uint32_t>(n * 2);
    }
  }
  return 0;
}

}  // namespace

// The message is the constant, the path, then the name in brackets: path Software\Tool and name
// Count give the constant followed by Software\Tool\[Count]. Returning 0 lets callers return Fail
// directly.
int RegAccess::Fail(const Char* what, const Text& name) {
  message_ = what + path_ + TX("\\[") + name + TX("]");
  Close();
  return 0;
}

// Only kHkeyCurrentUser can open; any other root, or a missing key without create, ends closed
// with the open-failed message. The access mask plays no part here. Close runs first, so a failed
// Open never leaves an earlier key marked open.
bool RegAccess::Open(RegRoot root, const Text& path, uint32_t access, bool create) {
  path_ = path;
  message_.clear();
  Close();
  if (root == kHkeyCurrentUser) {
    const std::string key = TextToUtf8(path);
    open_ = plat::RegKeyExists(key) == plat::RegStatus::kOk;
    if (!open_ && create) open_ = plat::RegCreateKey(key) == plat::RegStatus::kOk;
  }
  if (!open_) message_ = kRegMsgOpenFailed + path;
  return open_;
}

// A failed fetch leaves type and size at 0. On a type mismatch for a DWORD or string request, Fail
// records the message and closes, but the found type is still returned, so callers must compare it
// with the type they asked for. Other expected types are not checked.
uint32_t RegAccess::QueryValue(const Text& name, uint32_t expectedType) {
  type_ = 0;
  size_ = 0;
  if (!open_ || plat::RegQueryValue(TextToUtf8(path_), TextToUtf8(name), value_) != plat::RegStatus::kOk) {
    Fail(kRegMsgNoValue, name);
    return 0;
  }
  type_ = value_.type;
  size_ = DataSize(value_);
  if ((expectedType == kRegDword || expectedType == kRegSz) && type_ != expectedType)
    Fail(expectedType == kRegDword ? kRegMsgNotDword : kRegMsgNotSz, name);
  return type_;
}

int RegAccess::Close() {
  open_ = false;
  return 1;
}

// A value of another type gives def, because QueryValue then returns that type instead of kRegSz.
Text RegAccess::GetString(RegRoot root, const Text& path, const Text& name, const Text& def) {
  Text result = def;
  if (Open(root, path, kKeyQueryValue, false) && QueryValue(name, kRegSz) == kRegSz) result = FromUtf8(value_.text);
  Close();
  return result;
}

uint32_t RegAccess::GetDword(RegRoot root, const Text& path, const Text& name, uint32_t def) {
  uint32_t result = def;
  if (Open(root, path, kKeyQueryValue, false) && QueryValue(name, kRegDword) == kRegDword)
    result = static_cast<uint32_t>(value_.number);
  Close();
  return result;
}

// Open creates a missing key here. A null text deletes the value through DeleteValue, which opens
// the key again and returns its own result.
int RegAccess::WriteString(RegRoot root, const Text& path, const Text& name, const Char* text) {
  if (!Open(root, path, kKeySetValue, true)) return Fail(kRegMsgWriteFailed, name);
  if (!text) return DeleteValue(root, path, name);
  if (plat::RegSetValue(TextToUtf8(path), TextToUtf8(name), plat::RegValue::String(TextToUtf8(text))) !=
      plat::RegStatus::kOk)
    return Fail(kRegMsgWriteFailed, name);
  Close();
  return 1;
}

int RegAccess::WriteDword(RegRoot root, const Text& path, const Text& name, uint32_t value) {
  if (!Open(root, path, kKeySetValue, true)) return Fail(kRegMsgWriteFailed, name);
  if (plat::RegSetValue(TextToUtf8(path), TextToUtf8(name), plat::RegValue::Dword(value)) != plat::RegStatus::kOk)
    return Fail(kRegMsgWriteFailed, name);
  Close();
  return 1;
}

// def is split the same way as the stored value, so a missing half falls back to that half of def:
// -2 gives high 0xFFFFFFFF and low 0xFFFFFFFE, which recombine to -2. The halves are read
// separately, so with only one present the result mixes stored and default bits.
int64_t RegAccess::GetHL(RegRoot root, const Text& path, const Text& name, int64_t def) {
  const uint64_t u = static_cast<uint64_t>(def);
  const uint32_t high = GetDword(root, path, name + TX("_H"), static_cast<uint32_t>(u >> 32));
  const uint32_t low = GetDword(root, path, name + TX("_L"), static_cast<uint32_t>(u));
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// The high half is written first; only the low write's result is returned.
int RegAccess::WriteHL(RegRoot root, const Text& path, const Text& name, int64_t value) {
  const uint64_t u = static_cast<uint64_t>(value);
  WriteDword(root, path, name + TX("_H"), static_cast<uint32_t>(u >> 32));
  return WriteDword(root, path, name + TX("_L"), static_cast<uint32_t>(u));
}

int64_t RegAccess::GetI64(RegRoot root, const Text& path, const Text& name, int64_t def) {
  GetString(root, path, name + TX("_I64_"), IntToText(def));  // read for the record only
  return GetHL(root, path, name, def);
}

int RegAccess::WriteI64(RegRoot root, const Text& path, const Text& name, int64_t value) {
  WriteString(root, path, name + TX("_I64_"), IntToText(value).c_str());
  return WriteHL(root, path, name, value);
}

double RegAccess::GetFlt(RegRoot root, const Text& path, const Text& name, double def) {
  return TextToDoubleValue(GetString(root, path, name + TX("_Flt_"), DoubleToTextG(def)));
}

int RegAccess::WriteFlt(RegRoot root, const Text& path, const Text& name, double value) {
  return WriteString(root, path, name + TX("_Flt_"), DoubleToTextG(value).c_str());
}

plat::WinRect RegAccess::GetRect(RegRoot root, const Text& path, const Text& name, const plat::WinRect& def) {
  return TextToRect(GetString(root, path, name + TX("_LTRB"), RectToText(def, false, true)));
}

int RegAccess::WriteRect(RegRoot root, const Text& path, const Text& name, const plat::WinRect& rect) {
  return WriteString(root, path, name + TX("_LTRB"), RectToText(rect, false, true).c_str());
}

plat::WinPoint RegAccess::GetPoint(RegRoot root, const Text& path, const Text& name, const plat::WinPoint& def) {
  return TextToPoint(GetString(root, path, name + TX("_L_XY"), PointToText(def, false, true)));
}

int RegAccess::WritePoint(RegRoot root, const Text& path, const Text& name, const plat::WinPoint& point) {
  return WriteString(root, path, name + TX("_L_XY"), PointToText(point, false, true).c_str());
}

// An empty path or name returns 0 before anything is opened and leaves the last message as it was;
// the key is never created here.
int RegAccess::DeleteValue(RegRoot root, const Text& path, const Text& name) {
  if (path.empty() || name.empty()) return 0;
  if (!Open(root, path, kKeySetValue, false)) return Fail(kRegMsgDeleteValueFailed, name);
  if (plat::RegDeleteValue(TextToUtf8(path), TextToUtf8(name)) != plat::RegStatus::kOk)
    return Fail(kRegMsgDeleteValueFailed, name);
  Close();
  return 1;
}

int RegAccess::DeleteKey(RegRoot root, const Text& path, const Text& subkey) {
  if (path.empty() || subkey.empty()) return 0;
  if (!Open(root, path, kKeySetValue, false)) return Fail(kRegMsgDeleteKeyFailed, subkey);
  if (plat::RegDeleteKey(TextToUtf8(path), TextToUtf8(subkey)) != plat::RegStatus::kOk)
    return Fail(kRegMsgDeleteKeyFailed, subkey);
  Close();
  return 1;
}

namespace {

// Shared body of EnumKeys and EnumValues. list gets the UTF-8 key path and fills in the found
// names, which are converted back to Text. names is cleared first, so a failed open or an empty
// path returns 0 with an empty list.
template <class F>
int EnumNames(RegAccess& reg, RegRoot root, const Text& path, TextList& names, F list) {
  names.clear();
  if (path.empty() || !reg.Open(root, path, kKeyRead, false)) return 0;
  std::vector<std::string> found;
  list(TextToUtf8(path), found);
  for (const std::string& n : found) names.push_back(FromUtf8(n));
  reg.Close();
  return 1;
}

}  // namespace

int RegAccess::EnumKeys(RegRoot root, const Text& path, TextList& names) {
  return EnumNames(*this, root, path, names, [](const std::string& k, std::vector<std::string>& out) {
    plat::RegEnumKeys(k, out);
  });
}

int RegAccess::EnumValues(RegRoot root, const Text& path, TextList& names) {
  return EnumNames(*this, root, path, names, [](const std::string& k, std::vector<std::string>& out) {
    plat::RegEnumValues(k, out);
  });
}
#endif
