#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/parse/numbers.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/text_codec.h"

namespace plat {

namespace {

// INI files beyond this size are refused rather than read into memory.
constexpr size_t kMaxIniBytes = 16u << 20;

enum class IniEncoding { kUtf8, kUtf8Bom, kUtf16LE, kUtf16BE, kCp932 };

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// An INI file as its bytes and its lines. The lines are decoded one by one
// for reading and matching; a write changes only the bytes of the lines it
// touches, so lines it leaves alone keep their bytes exactly, whatever they
// hold (a value another program wrote in another code page, a stray byte).
struct IniFile {
  // Where a line lies: its text runs from begin to end, its line end (LF or
  // CR LF) from end to next.
  struct Span {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
  };
  IniEncoding enc = IniEncoding::kUtf8;
  size_t unit = 1;      // bytes per code unit
  size_t bodyEnd = 0;   // an odd last byte of a UTF-16 file lies beyond
  bool crlf = true;     // the file's own line end, for the lines a write adds
  std::vector<std::string> lines;  // UTF-8; bytes that do not decode read as U+FFFD
  std::vector<Span> spans;
};

bool IsUtf16(IniEncoding enc) { return enc == IniEncoding::kUtf16LE || enc == IniEncoding::kUtf16BE; }

char16_t UnitAt(const std::string& b, size_t at, IniEncoding enc) {
  const unsigned first = static_cast<unsigned char>(b[at]), second = static_cast<unsigned char>(b[at + 1]);
  return static_cast<char16_t>(enc == IniEncoding::kUtf16BE ? (first << 8 | second) : (second << 8 | first));
}

std::string DecodeLine(const std::string& b, size_t begin, size_t end, IniEncoding enc) {
  if (IsUtf16(enc)) {
    std::u16string units;
    units.reserve((end - begin) / 2);
    for (size_t i = begin; i < end; i += 2) units += UnitAt(b, i, enc);
    return Utf16ToUtf8(units);
  }
  const std::string_view bytes(b.data() + begin, end - begin);
  if (enc == IniEncoding::kCp932) return Utf16ToUtf8(Cp932ToUtf16(bytes));
  return std::string(bytes);
}

// Text in the file's encoding; false when the encoding cannot hold it.
bool EncodeText(const std::string& text, IniEncoding enc, std::string& out) {
  out.clear();
  if (IsUtf16(enc)) {
    const bool bigEndian = enc == IniEncoding::kUtf16BE;
    for (char16_t u : Utf8ToUtf16(text)) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out += bigEndian ? hi : lo;
      out += bigEndian ? lo : hi;
    }
    return true;
  }
  if (enc == IniEncoding::kCp932) return Utf8ToCp932Exact(text, out);
  out = text;
  return true;
}

// The encoding comes from the byte-order mark, else UTF-8 when the whole file
// is valid UTF-8, else code page 932 (also for a file that is not exact code
// page 932: what does not decode reads as U+FFFD in its line).
IniFile ParseIni(const std::string& b) {
  IniFile f;
  size_t pos = 0;
  if (b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE') {
    f.enc = IniEncoding::kUtf16LE, f.unit = 2, pos = 2;
  } else if (b.size() >= 2 && b[0] == '\xFE' && b[1] == '\xFF') {
    f.enc = IniEncoding::kUtf16BE, f.unit = 2, pos = 2;
  } else if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    f.enc = IniEncoding::kUtf8Bom, pos = 3;
  } else {
    f.enc = IsValidUtf8(b) ? IniEncoding::kUtf8 : IniEncoding::kCp932;
  }
  f.bodyEnd = pos + (b.size() - pos) / f.unit * f.unit;
  auto unitAt = [&](size_t at) -> char16_t {
    return f.unit == 2 ? UnitAt(b, at, f.enc) : static_cast<unsigned char>(b[at]);
  };
  bool sawLineEnd = false;
  while (pos < f.bodyEnd) {
    IniFile::Span s;
    s.begin = pos;
    size_t nl = pos;
    while (nl < f.bodyEnd && unitAt(nl) != u'\n') nl += f.unit;
    // A CR belongs to the line end only before an LF: a lone CR ending the
    // file is text, and a line added after it gets a line end of its own.
    const bool cr = nl < f.bodyEnd && nl > pos && unitAt(nl - f.unit) == u'\r';
    s.end = cr ? nl - f.unit : nl;
    s.next = nl < f.bodyEnd ? nl + f.unit : nl;
    if (nl < f.bodyEnd && !sawLineEnd) {
      sawLineEnd = true;
      f.crlf = cr;
    }
    f.lines.push_back(DecodeLine(b, s.begin, s.end, f.enc));
    f.spans.push_back(s);
    pos = s.next;
  }
  return f;
}

// A section header: trimmed text "[" name "]" (text after "]" ignored).
bool SectionName(const std::string& line, std::string& name) {
  std::string t = TrimBlanks(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = TrimBlanks(t.substr(1, close - 1));
  return true;
}

// A key line: "key = value"; a line without "=" is a key with no value.
bool KeyLine(const std::string& line, std::string& key, std::string* value) {
  std::string t = TrimBlanks(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  key = TrimBlanks(t.substr(0, eq));
  if (value) {
    std::string v = eq == std::string::npos ? std::string() : TrimBlanks(t.substr(eq + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    *value = v;
  }
  return true;
}

// Section range: header index and one past its last line; false when absent.
bool FindSection(const std::vector<std::string>& lines, const std::string& section, size_t& head, size_t& end) {
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!SectionName(lines[i], name) || !EqualsNoCaseUtf8(name, section)) continue;
    head = i;
    end = i + 1;
    while (end < lines.size() && !SectionName(lines[end], name)) ++end;
    return true;
  }
  return false;
}

bool FindKey(const std::vector<std::string>& lines, size_t head, size_t end, const std::string& key, size_t& at,
             std::string* value) {
  std::string k;
  for (size_t i = head + 1; i < end; ++i) {
    if (KeyLine(lines[i], k, value) && EqualsNoCaseUtf8(k, key)) {
      at = i;
      return true;
    }
  }
  return false;
}

bool LoadIniLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kMaxIniBytes)) return false;
  lines = std::move(ParseIni(bytes).lines);
  return true;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

// Byte-length preserving: only letters whose lower case has the same UTF-8
// length are folded, and bytes that are not valid UTF-8 stay as they are.
std::string FoldCaseUtf8(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < out.size() && (out[i + 1] & 0xC0) == 0x80) {
      unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(out[i + 1]) & 0x3Fu);
      // Latin-1, Greek and Cyrillic capitals.
      if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) ||
          (cp >= 0x410 && cp <= 0x42F))
        cp += 32;
      else if (cp >= 0x400 && cp <= 0x40F)
        cp += 80;
      out[i] = static_cast<char>(0xC0 | (cp >> 6));
      out[i + 1] = static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
    } else if (c == 0xEF && i + 2 < out.size() && static_cast<unsigned char>(out[i + 1]) == 0xBC) {
      // Full-width A-Z: EF BC A1..BA -> EF BD 81..9A.
      unsigned char t = static_cast<unsigned char>(out[i + 2]);
      if (t >= 0xA1 && t <= 0xBA) {
        out[i + 1] = static_cast<char>(0xBD);
        out[i + 2] = static_cast<char>(t - 0x20);
      }
      i += 2;
    }
  }
  return out;
}

bool EqualsNoCaseUtf8(const std::string& a, const std::string& b) {
  if (a.size() == b.size() && a == b) return true;
  return FoldCaseUtf8(a) == FoldCaseUtf8(b);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes, bool* missing) {
  bytes.clear();
  if (missing) *missing = false;
  if (path.empty()) return false;
  int error = 0;
  int fd = OpenRegularFile(SlashesForward(path), error);
  if (fd < 0) {
    if (missing) *missing = error == ENOENT;
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= maxBytes;
  char buf[65536];
  while (ok) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() > maxBytes) ok = false;
  }
  close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool UpdateFileLocked(const std::string& path,
                      const std::function<bool(const std::string& current, bool exists, std::string& out)>& update,
                      unsigned newMode, bool createFolder, size_t maxBytes) {
  const std::string os = SlashesForward(path);
  if (os.empty() || os.back() == '/') return false;
  if (createFolder && !MakeFolders(DirName(os))) return false;
  // A link stays: the file it names is the one replaced, in its own folder.
  std::string target;
  if (WriteTarget(os, target) != 0) return false;
  int dfd = open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  // Another process may hold the lock for a moment; give up after 10 s.
  bool locked = false;
  for (int i = 0; i < 100 && !locked; ++i) {
    locked = flock(dfd, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno != EWOULDBLOCK && errno != EINTR) break;
    if (!locked) GetClock().SleepMs(100);
  }
  bool ok = false;
  if (locked) {
    std::string current, out;
    bool missing = false;
    bool exists = ReadWholeFile(target, current, maxBytes, &missing);
    struct stat st;
    unsigned mode = newMode;
    if (exists && stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    if ((exists || missing) && update(current, exists, out)) {
      if ((exists && out == current) || (!exists && out.empty())) {
        ok = true;  // nothing changes
      } else {
        ok = WriteAndRename(target, mode, out.data(), out.size()) == 0;
      }
    }
    flock(dfd, LOCK_UN);
  }
  close(dfd);
  return ok;
}

bool FindPrivateProfileValue(const std::string& section, const std::string& key, const std::string& path,
                             std::string& value) {
  value.clear();
  // Names are taken without their surrounding blanks, as the file's names are.
  const std::string sec = TrimBlanks(section), name = TrimBlanks(key);
  std::vector<std::string> lines;
  if (sec.empty() || name.empty() || !LoadIniLines(path, lines)) return false;
  size_t head, end, at;
  return FindSection(lines, sec, head, end) && FindKey(lines, head, end, name, at, &value);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path, size_t maxUnits) {
  std::string value;
  if (!FindPrivateProfileValue(section, key, path, value)) {
    size_t e = def.size();
    while (e > 0 && (def[e - 1] == ' ' || def[e - 1] == '\t')) --e;
    value = def.substr(0, e);
  }
  if (maxUnits == 0) return std::string();
  if (value.size() >= maxUnits) {
    std::u16string u = Utf8ToUtf16(value);
    if (u.size() > maxUnits - 1) {
      size_t n = maxUnits - 1;
      if (n > 0 && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;  // keep a pair whole
      u.resize(n);
      value = Utf16ToUtf8(u);
    }
  }
  return value;
}

int32_t GetPrivateProfileInt(const std::string& section, const std::string& key, int32_t def,
                             const std::string& path) {
  std::string v;
  if (!FindPrivateProfileValue(section, key, path, v) || v.empty()) return def;
  // A sign, then "0x" and hex digits or decimal digits, kept modulo 2^32.
  return static_cast<int32_t>(WrappedUnsigned32(ScanInteger(v, IntegerRadix::kDecimalOrHex)));
}

bool WritePrivateProfileString(const std::string& section, const std::string* key, const std::string* value,
                               const std::string& path) {
  const std::string sec = TrimBlanks(section);
  if (sec.empty() || path.empty() || HasLineBreak(section) || section.find(']') != std::string::npos)
    return false;
  std::string trimmedKey = key ? TrimBlanks(*key) : std::string();
  if (key && (trimmedKey.empty() || HasLineBreak(*key) || key->find('=') != std::string::npos ||
              trimmedKey[0] == ';' || trimmedKey[0] == '['))
    return false;
  if (value && HasLineBreak(*value)) return false;
  auto update = [&](const std::string& current, bool exists, std::string& out) {
    const IniFile f = ParseIni(exists ? current : std::string());
    const std::vector<std::string>& lines = f.lines;
    const size_t n = lines.size();
    // Where line i starts; the end of the text for i == n.
    auto lineAt = [&](size_t i) { return i < n ? f.spans[i].begin : f.bodyEnd; };
    const std::string lineEnd = f.crlf ? "\r\n" : "\n";
    size_t head = 0, end = 0, at = 0;
    const bool hasSection = FindSection(lines, sec, head, end);
    // The bytes from..to give way to text in the file's encoding.
    size_t from = 0, to = 0;
    std::string text;
    out = current;
    if (!key) {
      if (!hasSection) return true;  // nothing to delete
      from = lineAt(head), to = lineAt(end);
    } else if (!value) {
      if (!hasSection || !FindKey(lines, head, end, trimmedKey, at, nullptr)) return true;
      from = f.spans[at].begin, to = f.spans[at].next;
    } else if (hasSection && FindKey(lines, head, end, trimmedKey, at, nullptr)) {
      std::string k, keyBytes;
      KeyLine(lines[at], k, nullptr);
      // The key stays as the file spells it, byte for byte: a key that does
      // not decode cannot be written again.
      size_t lead = 0;
      while (lead < lines[at].size() && IsBlank(lines[at][lead])) ++lead;
      const size_t keyAt = f.spans[at].begin + lead * f.unit;
      if (!EncodeText(k, f.enc, keyBytes) || current.compare(keyAt, keyBytes.size(), keyBytes) != 0) return false;
      from = f.spans[at].begin, to = f.spans[at].end;
      text = k + "=" + *value;
    } else {
      // A new key after the last line of its section that is not blank, or
      // a new section at the end of the file after one blank line.
      size_t pos = n;
      if (hasSection) {
        pos = end;
        while (pos > head + 1 && TrimBlanks(lines[pos - 1]).empty()) --pos;
      }
      if (pos == n && n > 0 && f.spans[n - 1].next == f.spans[n - 1].end) text += lineEnd;
      if (!hasSection && n > 0 && !TrimBlanks(lines.back()).empty()) text += lineEnd;
      if (!hasSection) text += "[" + sec + "]" + lineEnd;
      text += trimmedKey + "=" + *value + lineEnd;
      from = to = lineAt(pos);
    }
    // Refused when the file's encoding cannot hold the text: the file stays
    // as it is rather than change its other lines.
    std::string bytes;
    if (!EncodeText(text, f.enc, bytes)) return false;
    out = current.substr(0, from) + bytes + current.substr(to);
    return true;
  };
  return UpdateFileLocked(path, update, 0644, false, kMaxIniBytes);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path) {
  return WritePrivateProfileString(section, &key, &value, path);
}

}  // namespace plat
