/*
 * Reads version strings for FileVer and builds identification texts about the program and the
 * system it runs on. FileVer::Load checks the file and, when plat::IsModuleFile accepts it, takes
 * the translation table and name/value pairs from the compiled-in version block and stores a
 * StringFileInfo prefix. QueryValue looks a name up in those pairs and otherwise returns the
 * current message. The free functions format the program's name, version, build and compiler, and
 * pack the kernel version as major*65536 + minor*256 + patch.
 */
#include "lib/sysinfo/file_ver.h"

#if !TW_NARROW
#include <cstdio>
#include <string>

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/sysinfo/version_block.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/fs.h"
#include "platform/sysinfo.h"

namespace {

// The message when there is no error; QueryValue falls back to it, so a name missing from a loaded
// block also yields these underscores.
const char16_t kNoMessage[] = u"_____________________";  // 21 underscores

Text Ascii(const std::string& s) { return Text(s.begin(), s.end()); }

// The generated block of the running program: translation table and values.
bool ProgramBlock(const Text& fileName, std::vector<uint16_t>& table,
                  std::vector<std::pair<Text, Text>>& strings) {
  if (!plat::IsModuleFile(plat::OsPath(fileName))) return false;
  // The table and strings come from the compiled-in block, not from the file named; the file only
  // has to pass the module check.
  table.assign(std::begin(version_block::kTranslation), std::end(version_block::kTranslation));
  strings.clear();
  for (const version_block::Entry& e : version_block::kStrings) strings.emplace_back(e.name, e.value);
  return true;
}

}  // namespace

Text TranslationPrefix(const std::vector<uint16_t>& table) {
  // With fewer than two words the prefix stays empty, and QueryValue then answers every name with
  // the message.
  if (table.size() < 2) return Text();
  // The first translation only: joining every word of a longer table names
  // no string table at all.
  char digits[16];
  // For example a table {0x0409, 0x04B0} gives "040904B0" and so "\StringFileInfo\040904B0\".
  std::snprintf(digits, sizeof digits, "%04X%04X", table[0], table[1]);
  return u"\\StringFileInfo\\" + Ascii(digits) + u"\\";
}

FileVer::FileVer(const Text& fileName) { SetFile(fileName); }

int FileVer::SetFile(const Text& fileName) {
  file_name_ = fileName;
  return Load();
}

Text FileVer::GetFile() { return file_name_; }

int FileVer::Load() {
  // Message, pairs and prefix are cleared first so a failed load leaves nothing from an earlier
  // file.
  SetMessage(Text());
  block_.clear();
  prefix_.clear();
  if (file_name_.empty()) {
    SetMessage(u"FileNameIsEmpty");
    return 0;
  }
  if (!FileExists(file_name_, false)) {
    SetMessage(u"FileIsNothing");
    return 0;
  }
  std::vector<uint16_t> table;
  std::vector<std::pair<Text, Text>> strings;
  // No message is set here, so the error flag stays 0 and the message stays the placeholder.
  if (!ProgramBlock(file_name_, table, strings)) return 0;  // no version block
  if (table.empty()) {
    SetMessage(u"VerQueryValue(...\"\\VarFileInfo\\Translation\"...)  Length Buffer ..... 0");
    return 0;
  }
  block_ = std::move(strings);
  prefix_ = TranslationPrefix(table);
  return 1;
}

Text FileVer::QueryValue(const Text& name) {
  // An empty prefix means nothing usable was loaded, so even a name present in block_ gives the
  // message.
  if (!prefix_.empty())
    for (const auto& [key, value] : block_)
      if (key == name) return value;
  return message_;
}

Text FileVer::GetComments() { return QueryValue(u"Comments"); }
Text FileVer::GetCompanyName() { return QueryValue(u"CompanyName"); }
Text FileVer::GetFileDescription() { return QueryValue(u"FileDescription"); }
Text FileVer::GetFileVersion() { return QueryValue(u"FileVersion"); }
Text FileVer::GetInternalName() { return QueryValue(u"InternalName"); }
Text FileVer::GetLegalCopyright() { return QueryValue(u"LegalCopyright"); }
Text FileVer::GetLegalTrademarks() { return QueryValue(u"LegalTrademarks"); }
Text FileVer::GetOriginalFilename() { return QueryValue(u"OriginalFilename"); }
Text FileVer::GetPrivateBuild() { return QueryValue(u"PrivateBuild"); }
Text FileVer::GetProductName() { return QueryValue(u"ProductName"); }
Text FileVer::GetProductVersion() { return QueryValue(u"ProductVersion"); }
Text FileVer::GetSpecialBuild() { return QueryValue(u"SpecialBuild"); }

int FileVer::SetMessage(const Text& text) {
  // Empty text clears the error flag and puts the placeholder back.
  error_ = text.empty() ? 0 : 1;
  message_ = text.empty() ? kNoMessage : text;
  return 1;
}

Text FileVer::GetMessage() { return message_; }
int FileVer::IsError() { return error_; }

// ---- Identification texts ----

Text GetProgramInfo() {
  Text module = GetModulePath();
  Text name = GetFileName(module);
  FileVer ver(module);
  Text out;
  // The file name is added only when it differs, ignoring case, from OriginalFilename; without a
  // version block the underscore placeholder never matches, so the name is always shown then.
  if (!EqualsNoCase(name, ver.GetOriginalFilename())) out += u" (" + name + u") ";
  out += u" Ver." + DoubleToTextTrim(VersionToNumber(ver.GetFileVersion()), 0, 10) + u" ";
  out += GetBuildFlags();
  out += GetMfcVersion();
  out += GetUserNameText();
  return out;
}

// No WOW64 and no Windows target here: the build is a Linux one.
Text GetBuildFlags() { return u" UNICODE  Linux "; }

// In place of the framework's version: the compiler the program was built with.
Text GetMfcVersion() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "GCC %d.%d", __GNUC__, __GNUC_MINOR__);
  return u" " + Trim(Ascii(buf)) + u" ";
}

uint32_t ProbeWindowsVersion() {
  plat::KernelVersion k;
  if (!plat::GetKernelVersion(k)) return 0;
  // Minor and patch are clamped to 0..255 so each fits its byte; kernel 6.8.12 packs to 6*65536 +
  // 8*256 + 12 = 395276.
  auto byte = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return static_cast<uint32_t>(k.major < 0 ? 0 : k.major) * 65536 + byte(k.minor) * 256 + byte(k.patch);
}

bool IsWindowsVersionOrGreater(uint32_t major, uint32_t minor, uint32_t servicePack) {
  // A failed probe gives 0, which is below any request except 0.0.0.
  return ProbeWindowsVersion() >= major * 65536 + minor * 256 + servicePack;
}

Text WindowsVersionName() {
  // The static is set on the first call only, so later kernel changes are not seen.
  static const uint32_t code = ProbeWindowsVersion();  // once per process
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u.%u %u", code >> 16, (code >> 8) & 0xFF, code & 0xFF);
  Text out = Ascii(buf);
  // "Linux" is added only when the probe succeeded; otherwise the text is just "0.0 0".
  if (code != 0) out += u"  Linux";
  return out;
}

Text GetWindowsVersion() {
  plat::KernelVersion k;
  // Without a kernel version this falls back to the packed form.
  if (!plat::GetKernelVersion(k)) return WindowsVersionName();
  std::string text = k.release;
  std::string distro = plat::DistributionName();
  if (!distro.empty()) text += " (" + distro + ")";
  return FromUtf8(text);
}

double GetWindowsVersionNumber() {
  // The leading decimal number, with '.' whatever the locale.
  Text v = GetWindowsVersion();
  // scale 0 means still in the integer part; after the point it holds the weight of the next
  // digit.
  double n = 0, scale = 0;
  bool any = false;
  for (Char c : v) {
    if (c >= u'0' && c <= u'9') {
      any = true;
      if (scale == 0) {
        n = n * 10 + (c - u'0');
      } else {
        n += (c - u'0') * scale;
        scale /= 10;
      }
    } else if (c == u'.' && scale == 0 && any) {
      // Only the first point after a digit starts the fraction; "6.8.0-31" stops at the second
      // '.', giving 6.8, and ".5" stops at once.
      scale = 0.1;
    } else {
      break;
    }
  }
  // No leading digit gives 0.
  return any ? n : 0;
}

#endif
