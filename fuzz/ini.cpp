// INI files: the library's own reader, the preference lookup and the profile
// calls, in the build this target is linked with (code page 932 or UTF-16).
// The own reader and the profile calls give one answer for a file they both
// decode alike.
//
// Input: one header line "op|section|key|value|section2|key2", then the
// file. The file is read through every reader; op 'w' writes the value, 'k'
// deletes the key, 's' deletes the section. Writes and deletes keep their
// promises: a written value reads back, no other key changes, a write
// replaces the bytes of one line at most, and a refused one changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "lib/files/file_io.h"
#include "lib/settings/ini.h"
#include "lib/settings/profile_calls.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/text_codec.h"

namespace {

using fuzzsupport::Check;

// The header's bytes as the build's text (UTF-8 in the UTF-16 build).
Text ToText(std::string_view bytes) {
#if TW_NARROW
  return Text(bytes);
#else
  return FromUtf8(bytes);
#endif
}

// The text goes to the file and back unchanged (no zero, nothing lost in UTF-8).
bool Survives(const Text& text) { return FromUtf8(TextToUtf8(text)) == text && text.find(Char(0)) == Text::npos; }

// The text without the blanks the INI grammar trims (UTF-8).
std::string Trimmed(const Text& t) { return plat::TrimProfileBlanks(TextToUtf8(t)); }
bool HasLineBreak(const Text& t) { return t.find(Char('\r')) != Text::npos || t.find(Char('\n')) != Text::npos; }
bool Quoted(const Text& t) { return t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && t.back() == t[0]; }

// Names a write accepts (the refusals are the profile write's documented
// rules), and values that read back as they are (no blanks around them to
// trim, no quotes to strip, short of the read's 1023 units).
bool PlainSection(const Text& s) {
  return Survives(s) && !Trimmed(s).empty() && !HasLineBreak(s) && s.find(Char(']')) == Text::npos;
}
bool PlainKey(const Text& k) {
  const std::string t = Trimmed(k);
  return Survives(k) && !t.empty() && !HasLineBreak(k) && k.find(Char('=')) == Text::npos && t[0] != ';' && t[0] != '[';
}
bool PlainValue(const Text& v) {
  return Survives(v) && Trimmed(v) == TextToUtf8(v) && !HasLineBreak(v) && !Quoted(v) && v.size() < 1000;
}

bool IsUtf16File(std::string_view b) { return b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF"); }
bool IsUtf8(std::string_view b) { return plat::Utf16ToUtf8(plat::Utf8ToUtf16(b)) == b; }
// A file the profile calls take as code page 932: no mark, not UTF-8.
bool IsCp932File(std::string_view b) { return !IsUtf16File(b) && b.substr(0, 3) != "\xEF\xBB\xBF" && !IsUtf8(b); }

// What a plain write may still refuse: text a code page 932 file cannot
// hold, a key with U+FFFD (it may stand for bytes that do not decode).
bool FileHolds(std::string_view file, const Text& section, const Text& key, const Text& value) {
  std::string cp932;
  const std::string k = TextToUtf8(key);
  if (IsCp932File(file))
    return plat::Utf8ToCp932Exact(TextToUtf8(section), cp932) && plat::Utf8ToCp932Exact(k, cp932) &&
           plat::Utf8ToCp932Exact(TextToUtf8(value), cp932);
  return IsUtf16File(file) ? k.find("\xEF\xBF\xBD") == std::string::npos : true;
}

// The bytes the write took out of the file (between what the two files
// share at their start and at their end) hold no line end: it wrote within
// one line, or added lines.
bool ChangedOneLineAtMost(std::string_view before, std::string_view after) {
  size_t head = 0, tail = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  return before.substr(head, before.size() - head - tail).find('\n') == std::string_view::npos;
}

// Names are the same without regard to case and to surrounding blanks (of
// what the profile calls get: the text up to its first zero, in UTF-8).
bool SameName(const Text& a, const Text& b) { return plat::EqualsNoCaseUtf8(Trimmed(a), Trimmed(b)); }

// Bytes that every reader decodes alike: ASCII without a zero byte.
bool PlainAscii(std::string_view b) {
  for (unsigned char c : b)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

// One file, one answer: the own reader and the profile call find the same
// value (short of the call's 1023 units) in a file both decode alike.
void CheckReadersAgree(std::string_view file, const Text& path, const Text& section, const Text& key) {
  if (!PlainAscii(file) || !Survives(section) || !Survives(key)) return;
  const Text def = TX("\x01-default");
  const Text own = ReadIniValue(path, section, key, def), call = ProfileString(path, section, key, def, 1024);
  if (own.size() < 1000) Check(own == call, "the own reader and the profile call give one answer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzFolder& folder = fuzzsupport::Folder();
  const fuzzsupport::Command c = fuzzsupport::ReadCommand(data, size, 5);
  const Text section = ToText(c.field[0]), key = ToText(c.field[1]), value = ToText(c.field[2]);
  const Text section2 = ToText(c.field[3]), key2 = ToText(c.field[4]);
  const Text path = FromUtf8(folder.Fresh("settings.ini", c.file));

  // Readers.
  const Text def = TX("\x01-default");
  CheckReadersAgree(c.file, path, section, key);
  CheckReadersAgree(c.file, path, section2, key2);
  ReadLines(path);
  ProfileInt(path, section, key, 7);
  folder.WriteAt(plat::OsPath(GetIniPath()), c.file);
  ResetPreferenceChoiceForTest();
  GetPreference(key, def);

  // Writes.
  const Text before2 = ProfileString(path, section2, key2, def, 1024);
  const bool sameSection = SameName(section, section2);
  const bool samePair = sameSection && SameName(key, key2);
  if (c.op == 'w') {
    const bool plain = PlainSection(section) && PlainKey(key) && PlainValue(value) && value != def &&
                       FileHolds(c.file, section, key, value);
    const bool ok = ProfileWrite(path, section, &key, &value);
    std::string now;
    Check(plat::ReadWholeFile(plat::OsPath(path), now, size + 65536), "the file is still there");
    if (!ok) Check(now == c.file, "a refused write leaves the file as it was");
    // Byte files only: in UTF-16 a byte 0x0A may be half of any character.
    if (ok && !IsUtf16File(c.file)) Check(ChangedOneLineAtMost(c.file, now), "a write changes one line at most");
    if (plain) {
      Check(ok, "a plain key and value are written");
      // Code page 932 bytes may happen to read as UTF-8: the file then reads in another encoding.
      if (IsCp932File(c.file) == IsCp932File(now))
        Check(ProfileString(path, section, key, def, 1024) == value, "a written value reads back");
    }
    if (ok) CheckReadersAgree(now, path, section, key);
    const Text after2 = ProfileString(path, section2, key2, def, 1024);
    Check((ok && samePair) || after2 == before2, "a write changes no other key, a refused one nothing");
  } else if (c.op == 'k') {
    const bool ok = ProfileWrite(path, section, &key, nullptr);
    Check((ok && samePair) || ProfileString(path, section2, key2, def, 1024) == before2,
          "deleting a key changes no other, a refused delete nothing");
  } else if (c.op == 's') {
    const bool ok = ProfileWrite(path, section, nullptr, nullptr);
    Check((ok && sameSection) || ProfileString(path, section2, key2, def, 1024) == before2,
          "deleting a section changes no other, a refused delete nothing");
  }
  return 0;
}
