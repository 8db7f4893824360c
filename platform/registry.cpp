/*
 * Keeps a registry of keys and typed values in one text file, with no state between calls. Every
 * read loads the whole file into a Hive, and every change re-reads, edits and rewrites it through
 * UpdateFileLocked. ParseHive and FormatHive work as a pair over the file's grammar: an optional
 * header line, "[path]" key lines, and "name"=value or @=value lines below them, with Quote
 * producing exactly what ParseQuoted reads. Key paths pass through CleanKeyPath before any lookup,
 * and keys and values are found by their FoldCaseUtf8 form while keeping the spelling they were
 * first made with. The empty path is the root: it always exists, holds no values and is never
 * deleted.
 */
#include "platform/registry.h"

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "lib/parse/chars.h"
#include "lib/parse/numbers.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace plat {

// Each factory sets the type and the one field that type is read from; FormatValue reads only that
// field.
RegValue RegValue::String(const std::string& s) {
  RegValue v;
  v.type = kRegSz;
  v.text = s;
  return v;
}
RegValue RegValue::Dword(uint32_t n) {
  RegValue v;
  v.type = kRegDword;
  v.number = n;
  return v;
}
RegValue RegValue::Qword(uint64_t n) {
  RegValue v;
  v.type = kRegQword;
  v.number = n;
  return v;
}
RegValue RegValue::Binary(const std::vector<uint8_t>& b) {
  RegValue v;
  v.type = kRegBinary;
  v.bytes = b;
  return v;
}
RegValue RegValue::MultiString(const std::vector<std::string>& l) {
  RegValue v;
  v.type = kRegMultiSz;
  v.list = l;
  return v;
}

namespace {

// 16 << 20 = 16,777,216 bytes: the largest file read or rewritten, and the cap on what
// Hive::Create lets key header lines take.
constexpr size_t kMaxRegistryBytes = 16u << 20;
// ParseHive skips it only as the first line that is not blank or a comment, and FormatHive writes
// it first; a file also parses without it.
constexpr const char* kHeader = "Tarnwell Registry 1";

// Values and keys are indexed by their folded names, so that a large file
// is read in one pass rather than with a search per line.
using NameIndex = std::unordered_map<std::string, size_t>;  // folded name -> place

// Removes the item of that folded name; later items move down one place.
template <class T>
bool EraseIndexed(std::vector<T>& items, NameIndex& index, const std::string& fold) {
  // Every place above the erased one drops by one so the index keeps matching the vector: erasing
  // place 1 of [a, b, c] moves c from place 2 to 1. The cost is linear in the number of items.
  auto it = index.find(fold);
  if (it == index.end()) return false;
  const size_t at = it->second;
  items.erase(items.begin() + static_cast<long>(at));
  index.erase(it);
  for (auto& entry : index)
    if (entry.second > at) --entry.second;
  return true;
}

// One key: its values in the order first set, with valueIndex giving each folded value name its
// place in values.
struct Key {
  std::string path;  // as created
  std::string fold;  // case-folded, for comparisons
  std::vector<std::pair<std::string, RegValue>> values;
  NameIndex valueIndex;

  RegValue* FindValue(const std::string& name) {
    auto it = valueIndex.find(FoldCaseUtf8(name));
    return it == valueIndex.end() ? nullptr : &values[it->second].second;
  }
  // A new value goes last; an existing one keeps its name and place.
  void SetValue(const std::string& name, const RegValue& v) {
    // emplace adds only when the folded name is new, so setting "Foo" and then "FOO" keeps one
    // entry named "Foo" holding the second value.
    auto [it, added] = valueIndex.emplace(FoldCaseUtf8(name), values.size());
    if (added)
      values.emplace_back(name, v);
    else
      values[it->second].second = v;
  }
  bool EraseValue(const std::string& name) { return EraseIndexed(values, valueIndex, FoldCaseUtf8(name)); }
};

// All keys in creation order, with index giving each folded path its place. Create adds parents
// before children, and a parent with subkeys is never erased, so a parent always comes before its
// subkeys.
struct Hive {
  std::vector<Key> keys;
  NameIndex index;
  size_t bytes = 0;  // what the keys Create made take in the file

  Key* Find(const std::string& fold) {
    auto it = index.find(fold);
    return it == index.end() ? nullptr : &keys[it->second];
  }
  // The prefix ends in a backslash so only real subkeys count: for fold "a", "a\b" is below but
  // "ab" is not; for the root every key is below.
  bool HasBelow(const std::string& fold) const {
    std::string prefix = fold.empty() ? std::string() : fold + "\\";
    for (const Key& k : keys)
      if (k.fold.size() > prefix.size() && k.fold.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  // Every level of a key is a key of its own (Create makes the parents, and a
  // key with subkeys is never deleted), so a found path is all it takes.
  bool Exists(const std::string& fold) { return fold.empty() || Find(fold) != nullptr; }
  // Makes the key and its missing parents, parents first so that every level
  // is listed; nullptr when the keys would take more than kMaxRegistryBytes
  // written one per line. As every level is a key, the search goes up from the
  // key only to the deepest level that exists: a line naming a key thousands
  // of levels deep costs what its new levels take, never a path per level more.
  Key* Create(const std::string& path) {
    // Walks up from the full path, one level per missing key, adding each level's header size to
    // bytes until a level is found or none is left. For "A\B\C" with only "A" present: "A\B\C"
    // misses (bytes += 8, end = 3), "A\B" misses (bytes += 6, end = 1), then "A" is found.
    size_t end = path.size();
    auto it = index.find(FoldCaseUtf8(path));
    while (it == index.end() && end > 0) {
      bytes += end + 3;  // a missing level: "[" path "]" and the line end
      if (bytes > kMaxRegistryBytes) return nullptr;
      const size_t sep = path.rfind('\\', end - 1);
      end = sep == std::string::npos ? 0 : sep;
      if (end > 0) it = index.find(FoldCaseUtf8(path.substr(0, end)));
    }
    // The full path was found at once, so nothing is added.
    if (end == path.size()) return &keys[it->second];
    // Makes the missing levels from the deepest existing one down; with none existing (end 0) it
    // starts at the first part. In the trace above, pos = 2 makes "A\B" and then "A\B\C".
    for (size_t pos = end == 0 ? 0 : end + 1;;) {
      const size_t sep = path.find('\\', pos);
      const size_t len = sep == std::string::npos ? path.size() : sep;
      std::string part = path.substr(0, len);
      std::string fold = FoldCaseUtf8(part);
      // keys.size() before push_back is the place the new key takes.
      index.emplace(fold, keys.size());
      keys.push_back(Key{std::move(part), std::move(fold), {}, {}});
      if (sep == std::string::npos) return &keys.back();
      pos = sep + 1;
    }
  }
  bool Erase(const std::string& fold) { return EraseIndexed(keys, index, fold); }
  void Clear() {
    keys.clear();
    index.clear();
    bytes = 0;
  }
};

// C0 controls and DEL only; bytes 0x80 and up pass, so UTF-8 text is kept.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A key path without empty parts or control characters; trailing backslashes
// are dropped, so that "A", "A\" and "A\\" are one key wherever a path is
// stored, written or read.
bool CleanKeyPath(const std::string& in, std::string& out) {
  // "A\" and "A\\" give "A" and true; "" gives the root and true; "\" cleans to empty but was not
  // empty, so false; "\A" and "A\\B" are refused for their empty parts.
  out = in;
  while (!out.empty() && out.back() == '\\') out.pop_back();
  if (out.empty()) return in.empty();
  if (out.front() == '\\' || out.find("\\\\") != std::string::npos) return false;
  for (char c : out)
    if (IsControl(static_cast<unsigned char>(c))) return false;
  return true;
}

// A quoted string at s[i]; i moves past the closing quote.
bool ParseQuoted(const std::string& s, size_t& i, std::string& out) {
  // Reads the escapes \\, \", \n, \r, \t and \xHH (two hex digits, one byte); any other escape, a
  // missing opening quote or an unclosed string gives false. "a\tb" in quotes yields a, tab, b,
  // with i just past the closing quote.
  out.clear();
  if (i >= s.size() || s[i] != '"') return false;
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Both digits must lie inside s; the loop still needs a closing quote after them.
        if (i + 2 >= s.size()) return false;
        int h = HexDigitValue(s[i + 1]), l = HexDigitValue(s[i + 2]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool ParseHexNumber(const std::string& s, size_t maxDigits, uint64_t& out) {
  // The digit count is checked before the scan, so a dword takes 1 to 8 hex digits and a qword 1
  // to 16. Success needs the scan to reach the end of s: "2a" gives 42, but "2g" or "" fails.
  if (s.empty() || s.size() > maxDigits) return false;
  const IntegerScan digits = ScanDigits(s, 16);  // 16 digits at most: no overflow
  out = digits.value;
  return digits.end == s.size();
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool ParseValue(const std::string& s, RegValue& v) {
  // Starts from a default RegValue so the fields of other types stay empty.
  v = RegValue();
  if (!s.empty() && s[0] == '"') {
    size_t i = 0;
    v.type = kRegSz;
    return ParseQuoted(s, i, v.text) && i == s.size();
  }
  if (StartsWith(s, "dword:")) {
    v.type = kRegDword;
    return ParseHexNumber(s.substr(6), 8, v.number);
  }
  if (StartsWith(s, "qword:")) {
    v.type = kRegQword;
    return ParseHexNumber(s.substr(6), 16, v.number);
  }
  if (StartsWith(s, "hex:")) {
    v.type = kRegBinary;
    std::string h = s.substr(4);
    // "hex:" alone is an empty binary value.
    if (h.empty()) return true;
    // n bytes take 3n - 1 characters ("01,ff" is 5 for 2 bytes), so size + 1 must be a multiple of
    // 3. Each pair then needs a comma after it unless it is last.
    if ((h.size() + 1) % 3 != 0) return false;
    for (size_t i = 0; i < h.size(); i += 3) {
      int a = HexDigitValue(h[i]), b = HexDigitValue(h[i + 1]);
      if (a < 0 || b < 0 || (i + 2 < h.size() && h[i + 2] != ',')) return false;
      v.bytes.push_back(static_cast<uint8_t>(a * 16 + b));
    }
    return true;
  }
  if (StartsWith(s, "multi:")) {
    v.type = kRegMultiSz;
    size_t i = 6;
    // "multi:" alone is an empty list; otherwise the quoted items are joined by single commas with
    // nothing between.
    if (i == s.size()) return true;
    while (true) {
      std::string item;
      if (!ParseQuoted(s, i, item)) return false;
      v.list.push_back(item);
      if (i == s.size()) return true;
      if (s[i] != ',') return false;
      ++i;
    }
  }
  return false;
}

bool ParseHive(const std::string& text, Hive& hive) {
  hive.Clear();
  Key* cur = nullptr;
  size_t start = 0;
  bool first = true;
  // The <= reads the text after the last LF too; a trailing LF leaves one empty segment, which is
  // skipped. Only one CR before the LF is dropped, so CR LF and LF both end a line.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    // The header is skipped only as the first significant line; anywhere else it is neither a key
    // nor a value line and makes the file bad.
    if (first && line == kHeader) {
      first = false;
      continue;
    }
    first = false;
    if (line[0] == '[') {
      std::string path;
      // "[]" and paths that clean to empty are refused. A header naming a key already seen reuses
      // it through Create, so its values merge with the earlier ones.
      if (line.size() < 2 || line.back() != ']' || !CleanKeyPath(line.substr(1, line.size() - 2), path) ||
          path.empty())
        return false;
      cur = hive.Create(path);
      if (!cur) return false;
      continue;
    }
    // A value line before any key header makes the file bad.
    if (!cur) return false;
    std::string name;
    size_t i = 0;
    // "@" stands for the value with the empty name.
    if (line[0] == '@') {
      i = 1;
    } else if (!ParseQuoted(line, i, name)) {
      return false;
    }
    if (i >= line.size() || line[i] != '=') return false;
    RegValue v;
    if (!ParseValue(line.substr(i + 1), v)) return false;
    // A name repeated within a key keeps its first place and takes the value of its last line.
    cur->SetValue(name, v);
  }
  return true;
}

// Backslash and quote get a backslash, LF, CR and tab their letters, and other controls \xHH in
// lower-case hex. Every other byte, UTF-8 included, is copied as is, so a written name never
// breaks its line.
std::string Quote(const std::string& s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (IsControl(u)) {
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string HexNumber(uint64_t n, int digits) {
  static const char* hex = "0123456789abcdef";
  // Fixed width, with digits beyond it dropped: HexNumber(42, 8) is "0000002a".
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, n >>= 4) out[static_cast<size_t>(i)] = hex[n & 15];
  return out;
}

std::string FormatValue(const RegValue& v) {
  switch (v.type) {
    case kRegSz: return Quote(v.text);
    // The mask keeps a dword within its 8 digits, the most ParseHexNumber accepts for it.
    case kRegDword: return "dword:" + HexNumber(v.number & 0xFFFFFFFFu, 8);
    case kRegQword: return "qword:" + HexNumber(v.number, 16);
    case kRegBinary: {
      std::string out = "hex:";
      for (size_t i = 0; i < v.bytes.size(); ++i) out += (i ? "," : "") + HexNumber(v.bytes[i], 2);
      return out;
    }
    case kRegMultiSz: {
      std::string out = "multi:";
      for (size_t i = 0; i < v.list.size(); ++i) out += (i ? "," : "") + Quote(v.list[i]);
      return out;
    }
  }
  return std::string();
}

std::string FormatHive(const Hive& hive) {
  // Always LF line ends and a blank line before each key. Keys come in vector order, so each
  // parent header is written before its subkeys and the file parses back to the same hive.
  std::string out = std::string(kHeader) + "\n";
  for (const Key& k : hive.keys) {
    out += "\n[" + k.path + "]\n";
    for (const auto& nv : k.values)
      out += (nv.first.empty() ? std::string("@") : Quote(nv.first)) + "=" + FormatValue(nv.second) + "\n";
  }
  return out;
}

// A missing file is an empty hive and kOk, so reads before the first write see only the root. A
// file that cannot be read or is over the cap gives kIoError, and one that does not parse gives
// kBadFile.
RegStatus LoadHive(Hive& hive) {
  std::string path = RegistryFilePath();
  if (path.empty()) return RegStatus::kIoError;
  std::string bytes;
  bool missing = false;
  if (!ReadWholeFile(path, bytes, kMaxRegistryBytes, &missing)) {
    hive.Clear();
    return missing ? RegStatus::kOk : RegStatus::kIoError;
  }
  return ParseHive(bytes, hive) ? RegStatus::kOk : RegStatus::kBadFile;
}

// Runs change on the hive under the write lock; change returns the status
// and sets changed when the hive must be written.
template <class F>
RegStatus UpdateHive(F change) {
  std::string path = RegistryFilePath();
  if (path.empty()) return RegStatus::kIoError;
  // Stays kIoError unless the update callback runs and sets it from change.
  RegStatus status = RegStatus::kIoError;
  auto update = [&](const std::string& current, bool exists, std::string& out) {
    Hive hive;
    // With no file the hive stays empty and the change starts from nothing.
    if (exists && !ParseHive(current, hive)) {
      status = RegStatus::kBadFile;
      return false;
    }
    bool changed = false;
    status = change(hive, changed);
    if (status != RegStatus::kOk) return false;
    // Handing back current unchanged leaves the file as it is.
    out = changed ? FormatHive(hive) : current;
    return true;
  };
  // A new file gets mode 0600, and a missing folder is created.
  if (UpdateFileLocked(path, update, 0600, true, kMaxRegistryBytes)) return RegStatus::kOk;
  // When the callback aborted, its status (kBadFile, kNoKey and the like) is returned. kOk there
  // means the change succeeded but the file step did not, which is reported as kIoError.
  return status == RegStatus::kOk ? RegStatus::kIoError : status;
}

// Only NUL is refused; Quote escapes every other byte when the name is written.
bool ValidName(const std::string& name) {
  for (char c : name)
    if (c == '\0') return false;
  return true;
}

// Cleans the key path and loads the hive for a read.
RegStatus LoadForRead(const std::string& key, Hive& hive, std::string& path, std::string& fold) {
  // A bad path gives kBadName before the file is read.
  if (!CleanKeyPath(key, path)) return RegStatus::kBadName;
  RegStatus s = LoadHive(hive);
  fold = FoldCaseUtf8(path);
  return s;
}

}  // namespace

// A non-empty override variable wins as is. XDG_CONFIG_HOME counts only when it is an absolute
// path; otherwise the home folder's .config is used. No home folder gives an empty path, which
// callers report as kIoError.
std::string RegistryFilePath() {
  const char* env = std::getenv("TARNWELL_REGISTRY_FILE");
  if (env && *env) return env;
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    std::string h = HomeFolder();
    if (h.empty()) return std::string();
    base = h + "/.config";
  }
  return base + "/Tarnwell/registry.reg";
}

RegStatus RegKeyExists(const std::string& key) {
  std::string path, fold;
  Hive hive;
  RegStatus s = LoadForRead(key, hive, path, fold);
  if (s != RegStatus::kOk) return s;
  // The root exists even with no file.
  return hive.Exists(fold) ? RegStatus::kOk : RegStatus::kNoKey;
}

RegStatus RegCreateKey(const std::string& key) {
  std::string path;
  if (!CleanKeyPath(key, path)) return RegStatus::kBadName;
  // The root always exists, so nothing is loaded or written.
  if (path.empty()) return RegStatus::kOk;
  return UpdateHive([&](Hive& hive, bool& changed) {
    // Looking the key up first leaves changed false for an existing key, so the file is not
    // rewritten. Create fails only on the size cap, reported as kBadName.
    if (!hive.Find(FoldCaseUtf8(path))) {
      if (!hive.Create(path)) return RegStatus::kBadName;
      changed = true;
    }
    return RegStatus::kOk;
  });
}

RegStatus RegQueryValue(const std::string& key, const std::string& name, RegValue& out) {
  // out is reset first, so a failed query leaves a default value.
  out = RegValue();
  std::string path, fold;
  Hive hive;
  RegStatus s = LoadForRead(key, hive, path, fold);
  if (s != RegStatus::kOk) return s;
  Key* k = hive.Find(fold);
  // Find misses while Exists holds only for the root, which has no values.
  if (!k) return hive.Exists(fold) ? RegStatus::kNoValue : RegStatus::kNoKey;
  RegValue* v = k->FindValue(name);
  if (!v) return RegStatus::kNoValue;
  out = *v;
  return RegStatus::kOk;
}

RegStatus RegSetValue(const std::string& key, const std::string& name, const RegValue& value) {
  std::string path;
  // The root cannot hold values, so an empty path is refused, as is any type beyond the five that
  // FormatValue writes.
  if (!CleanKeyPath(key, path) || path.empty() || !ValidName(name)) return RegStatus::kBadName;
  switch (value.type) {
    case kRegSz: case kRegDword: case kRegQword: case kRegBinary: case kRegMultiSz: break;
    default: return RegStatus::kBadName;
  }
  RegValue stored = value;
  // Only the low 32 bits of a dword are stored, so setting 0x100000005 stores 5 and compares equal
  // to a stored 5.
  if (stored.type == kRegDword) stored.number &= 0xFFFFFFFFu;
  return UpdateHive([&](Hive& hive, bool& changed) {
    // Makes the key and any missing parents; a new key has no values, so FindValue misses and the
    // file is written.
    Key* k = hive.Create(path);
    if (!k) return RegStatus::kBadName;
    RegValue* v = k->FindValue(name);
    if (v && *v == stored) return RegStatus::kOk;  // unchanged: no write
    k->SetValue(name, stored);
    changed = true;
    return RegStatus::kOk;
  });
}

RegStatus RegDeleteValue(const std::string& key, const std::string& name) {
  std::string path;
  if (!CleanKeyPath(key, path)) return RegStatus::kBadName;
  return UpdateHive([&](Hive& hive, bool& changed) {
    std::string fold = FoldCaseUtf8(path);
    Key* k = hive.Find(fold);
    // Same kNoValue/kNoKey split as RegQueryValue; value names match without regard to case.
    if (!k) return hive.Exists(fold) ? RegStatus::kNoValue : RegStatus::kNoKey;
    if (!k->EraseValue(name)) return RegStatus::kNoValue;
    changed = true;
    return RegStatus::kOk;
  });
}

RegStatus RegDeleteKey(const std::string& key, const std::string& subkey) {
  std::string path, sub;
  // subkey must not be empty, so the root is never a target; key may be the root, which names a
  // top-level key.
  if (!CleanKeyPath(key, path) || !CleanKeyPath(subkey, sub) || sub.empty()) return RegStatus::kBadName;
  std::string target = path.empty() ? sub : path + "\\" + sub;
  return UpdateHive([&](Hive& hive, bool& changed) {
    std::string fold = FoldCaseUtf8(target);
    // A key with subkeys is kept, which Hive::Exists relies on; the parents of a deleted key stay.
    if (hive.HasBelow(fold)) return RegStatus::kHasSubkeys;
    if (!hive.Erase(fold)) return RegStatus::kNoKey;
    changed = true;
    return RegStatus::kOk;
  });
}

RegStatus RegEnumKeys(const std::string& key, std::vector<std::string>& names) {
  names.clear();
  std::string path, fold;
  Hive hive;
  RegStatus s = LoadForRead(key, hive, path, fold);
  if (s != RegStatus::kOk) return s;
  if (!hive.Exists(fold)) return RegStatus::kNoKey;
  // Every deeper key yields its first part below key, so "A\B" and "A\B\C" both give "B". seen
  // keeps one of each, and names come in creation order, spelled as first created.
  std::string prefix = fold.empty() ? std::string() : fold + "\\";
  std::unordered_set<std::string> seen;
  for (const Key& k : hive.keys) {
    if (k.fold.size() <= prefix.size() || k.fold.compare(0, prefix.size(), prefix) != 0) continue;
    size_t sep = k.fold.find('\\', prefix.size());
    size_t len = (sep == std::string::npos ? k.fold.size() : sep) - prefix.size();
    std::string childFold = k.fold.substr(prefix.size(), len);
    if (!seen.insert(childFold).second) continue;
    // The fold keeps byte positions, so the part can be cut from the stored path.
    std::string rest = k.path.substr(path.empty() ? 0 : path.size() + 1);
    names.push_back(rest.substr(0, rest.find('\\')));
  }
  return RegStatus::kOk;
}

RegStatus RegEnumValues(const std::string& key, std::vector<std::string>& names) {
  names.clear();
  std::string path, fold;
  Hive hive;
  RegStatus s = LoadForRead(key, hive, path, fold);
  if (s != RegStatus::kOk) return s;
  Key* k = hive.Find(fold);
  // The root has no Key entry, so it lists no values and returns kOk.
  if (!k) return hive.Exists(fold) ? RegStatus::kOk : RegStatus::kNoKey;
  // Names come in the order first set, as first spelled; the empty name is the @ value.
  for (const auto& nv : k->values) names.push_back(nv.first);
  return RegStatus::kOk;
}

}  // namespace plat
