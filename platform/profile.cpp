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

#include "lib/parse/chars.h"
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

// The code point of the two- or three-byte UTF-8 sequence that lies at
// s[i, i + n); 0 when there is none.
char32_t WideAt(std::string_view s, size_t i, size_t n) {
  if (i + n > s.size()) return 0;
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  for (size_t k = 1; k < n; ++k)
    if ((b(k) & 0xC0) != 0x80) return 0;
  if (n == 2 && (b(0) & 0xE0) == 0xC0) return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
  if (n == 3 && (b(0) & 0xF0) == 0xE0) return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
  return 0;
}

// The length of the blank that starts at i, or that ends at e; 0 for none.
size_t BlankAt(std::string_view s, size_t i) {
  if (IsCSpace(s[i])) return 1;
  for (size_t n : {2, 3})
    if (IsUnicodeSpace(WideAt(s, i, n))) return n;
  return 0;
}
size_t BlankBefore(std::string_view s, size_t e) {
  if (IsCSpace(s[e - 1])) return 1;
  for (size_t n : {2, 3})
    if (e >= n && IsUnicodeSpace(WideAt(s, e - n, n))) return n;
  return 0;
}

size_t LeadingBlanks(std::string_view s) {
  size_t b = 0;
  for (size_t n; b < s.size() && (n = BlankAt(s, b)) != 0;) b += n;
  return b;
}

// An INI file as its bytes and its lines. The lines are decoded one by one
// for reading and matching; a write changes only the bytes of the lines it
// touches, so lines it leaves alone keep their bytes exactly, whatever they
// hold (a value another program wrote in another code page, a stray byte).
struct IniFile {
  // Where a line lies: its text runs from begin to end, its line end (CR LF,
  // CR or LF) from end to next.
  struct Span {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
  };
  IniEncoding enc = IniEncoding::kUtf8;
  size_t unit = 1;      // bytes per code unit
  size_t bodyEnd = 0;   // an odd last byte of a UTF-16 file lies beyond
  std::string lineEnd = "\r\n";  // the file's own, for the lines a write adds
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

char16_t FileUnit(const IniFile& f, const std::string& b, size_t at) {
  return f.unit == 2 ? UnitAt(b, at, f.enc) : static_cast<unsigned char>(b[at]);
}

// The lines of the bytes from pos on, in the file's encoding: CR LF, a lone
// CR and a lone LF each end a line (files from Windows, old Mac and Linux
// editors, or a mix); the empty rest after the last line end is no line.
void CutLines(IniFile& f, const std::string& b, size_t pos) {
  auto unitAt = [&](size_t at) { return FileUnit(f, b, at); };
  bool sawLineEnd = false;
  while (pos < f.bodyEnd) {
    IniFile::Span s;
    s.begin = pos;
    size_t at = pos;
    while (at < f.bodyEnd && unitAt(at) != u'\n' && unitAt(at) != u'\r') at += f.unit;
    s.end = s.next = at;
    if (at < f.bodyEnd) {
      const bool crlf = unitAt(at) == u'\r' && at + f.unit < f.bodyEnd && unitAt(at + f.unit) == u'\n';
      s.next = at + (crlf ? 2 : 1) * f.unit;
      if (!sawLineEnd) f.lineEnd = crlf ? "\r\n" : unitAt(at) == u'\r' ? "\r" : "\n";
      sawLineEnd = true;
    }
    f.lines.push_back(DecodeLine(b, s.begin, s.end, f.enc));
    f.spans.push_back(s);
    pos = s.next;
  }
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
  CutLines(f, b, pos);
  return f;
}

// A section header: trimmed text "[" name "]" (text after "]" ignored).
bool SectionName(const std::string& line, std::string& name) {
  const std::string t = TrimProfileBlanks(line);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = TrimProfileBlanks(std::string_view(t).substr(1, close - 1));
  return true;
}

// A key line: "key = value", neither a comment nor a header; a line without
// "=" holds no key.
bool KeyLine(const std::string& line, std::string& key, std::string* value) {
  const std::string t = TrimProfileBlanks(line);
  const size_t eq = t.find('=');
  if (t.empty() || t[0] == ';' || t[0] == '[' || eq == std::string::npos) return false;
  key = TrimProfileBlanks(std::string_view(t).substr(0, eq));
  if (value) {
    std::string v = TrimProfileBlanks(std::string_view(t).substr(eq + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    *value = v;
  }
  return true;
}

struct SectionRange {
  size_t head = 0;  // the header line
  size_t end = 0;   // one past the last line
};

// Every section of that name, in file order: each runs from its header to
// the next header. None for a name of blanks alone.
std::vector<SectionRange> SectionsNamed(const std::vector<std::string>& lines, const std::string& section) {
  std::vector<SectionRange> found;
  const std::string wanted = TrimProfileBlanks(section);
  if (wanted.empty()) return found;
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!SectionName(lines[i], name)) continue;
    if (!found.empty() && found.back().end == 0) found.back().end = i;
    if (EqualsNoCaseUtf8(name, wanted)) found.push_back({i, 0});
  }
  if (!found.empty() && found.back().end == 0) found.back().end = lines.size();
  return found;
}

// Every key line of the key between head and end, in file order. None for a
// key of blanks alone.
std::vector<size_t> KeyLines(const std::vector<std::string>& lines, size_t head, size_t end, const std::string& key) {
  std::vector<size_t> found;
  const std::string wanted = TrimProfileBlanks(key);
  if (wanted.empty()) return found;
  std::string k;
  for (size_t i = head + 1; i < end; ++i)
    if (KeyLine(lines[i], k, nullptr) && EqualsNoCaseUtf8(k, wanted)) found.push_back(i);
  return found;
}

bool LoadIniLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kMaxIniBytes)) return false;
  lines = std::move(ParseIni(bytes).lines);
  return true;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A change of a file's bytes: from..to give way to text (UTF-8, written in
// the file's encoding).
struct Edit {
  size_t from = 0;
  size_t to = 0;
  std::string text;
};

// The edits (in file order, not overlapping) made in the file's encoding;
// false when it cannot hold their text.
bool ApplyEdits(const IniFile& f, const std::string& current, const std::vector<Edit>& edits, std::string& out) {
  out.clear();
  size_t at = 0;
  std::string bytes;
  for (const Edit& e : edits) {
    if (!EncodeText(e.text, f.enc, bytes)) return false;
    out.append(current, at, e.from - at);
    out += bytes;
    at = e.to;
  }
  out.append(current, at, std::string::npos);
  return true;
}

}  // namespace

std::string TrimProfileBlanks(std::string_view s) {
  size_t b = LeadingBlanks(s), e = s.size();
  for (size_t n; e > b && (n = BlankBefore(s, e)) != 0;) e -= n;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> CutProfileLines(const std::string& utf8) {
  IniFile f;
  f.bodyEnd = utf8.size();
  CutLines(f, utf8, 0);
  return std::move(f.lines);
}

bool FindProfileSection(const std::vector<std::string>& lines, const std::string& section, size_t& head,
                        size_t& end) {
  const std::vector<SectionRange> found = SectionsNamed(lines, section);
  if (found.empty()) return false;
  head = found.back().head;
  end = found.back().end;
  return true;
}

bool FindProfileKey(const std::vector<std::string>& lines, size_t head, size_t end, const std::string& key,
                    size_t& at, std::string* value) {
  const std::vector<size_t> found = KeyLines(lines, head, end, key);
  if (found.empty()) return false;
  at = found.front();
  std::string k;
  if (value) KeyLine(lines[at], k, value);
  return true;
}

bool FindProfileValue(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
                      std::string& value) {
  value.clear();
  size_t head, end, at;
  return FindProfileSection(lines, section, head, end) && FindProfileKey(lines, head, end, key, at, &value);
}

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
  std::vector<std::string> lines;
  return LoadIniLines(path, lines) && FindProfileValue(lines, section, key, value);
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
  const std::string sec = TrimProfileBlanks(section);
  if (sec.empty() || path.empty() || HasLineBreak(section) || section.find(']') != std::string::npos)
    return false;
  const std::string trimmedKey = key ? TrimProfileBlanks(*key) : std::string();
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
    // Writes go where reads look: the last section of the name, the first
    // line of the key in it. Deletes take every line a read could fall back
    // on, so that a deleted key or section reads as missing.
    const std::vector<SectionRange> sections = SectionsNamed(lines, sec);
    const bool hasSection = !sections.empty();
    const size_t head = hasSection ? sections.back().head : 0, end = hasSection ? sections.back().end : 0;
    const std::vector<size_t> keyLines = hasSection && key ? KeyLines(lines, head, end, trimmedKey) : std::vector<size_t>();
    std::vector<Edit> edits;
    if (!key) {
      for (const SectionRange& r : sections) edits.push_back({lineAt(r.head), lineAt(r.end), std::string()});
    } else if (!value) {
      for (size_t at : keyLines) edits.push_back({f.spans[at].begin, f.spans[at].next, std::string()});
    } else if (!keyLines.empty()) {
      const size_t at = keyLines.front();
      std::string k, keyBytes, lead;
      KeyLine(lines[at], k, nullptr);
      // The key stays as the file spells it, byte for byte: a key that does
      // not decode cannot be written again.
      const std::string blanks = lines[at].substr(0, LeadingBlanks(lines[at]));
      if (!EncodeText(blanks, f.enc, lead) || !EncodeText(k, f.enc, keyBytes) ||
          current.compare(f.spans[at].begin + lead.size(), keyBytes.size(), keyBytes) != 0)
        return false;
      edits.push_back({f.spans[at].begin, f.spans[at].end, k + "=" + *value});
    } else {
      // A new key after the last line of its section that is not blank, or
      // a new section at the end of the file after one blank line.
      size_t pos = n;
      if (hasSection) {
        pos = end;
        while (pos > head + 1 && TrimProfileBlanks(lines[pos - 1]).empty()) --pos;
      }
      std::string text;
      if (pos == n && n > 0 && f.spans[n - 1].next == f.spans[n - 1].end) text += f.lineEnd;
      if (!hasSection && n > 0 && !TrimProfileBlanks(lines.back()).empty()) text += f.lineEnd;
      if (!hasSection) text += "[" + sec + "]" + f.lineEnd;
      text += trimmedKey + "=" + *value + f.lineEnd;
      // A lone CR before the LF that ends a blank line would join the two
      // into one line end.
      const bool lfNext = pos < n && f.spans[pos].begin == f.spans[pos].end && f.spans[pos].end < f.spans[pos].next &&
                          FileUnit(f, current, f.spans[pos].end) == u'\n';
      if (lfNext && text.back() == '\r') text += '\n';
      edits.push_back({lineAt(pos), lineAt(pos), text});
    }
    // Refused when the file's encoding cannot hold the text: the file stays
    // as it is rather than change its other lines.
    return ApplyEdits(f, current, edits, out);
  };
  return UpdateFileLocked(path, update, 0644, false, kMaxIniBytes);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path) {
  return WritePrivateProfileString(section, &key, &value, path);
}

}  // namespace plat
