/*
 * Reads the upload settings from the INI file on every call and derives the size limit, the result
 * address and the index page name from them. SettingOrDefault gives the default for keys whose
 * empty value is not allowed to stay empty. Getters that call GetUploadSetting directly keep an
 * empty value as it is.
 */
#include "pagelift/app/upload_settings.h"

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/parse/numbers.h"
#include "lib/settings/ini.h"
#include "lib/text/strings.h"

namespace {

constexpr uint32_t kMiB = 1048576;

// A setting whose empty value means its default.
Text SettingOrDefault(const Text& key, const Text& def) {
  const Text value = GetUploadSetting(key, def);
  return value.empty() ? def : value;
}

}  // namespace

Text GetUploadIniPath() {
  // The INI is named after the upload module, "Sendrel".
  return NormalizeSeparators(AddSeparator(GetCommonSettingsFolder()) + u"Sendrel.ini", kPathSep);
}

Text GetUploadSetting(const Text& key, const Text& def) {
  return ReadIniValue(GetUploadIniPath(), kUploadSection, key, def);
}

Text DefaultUploadServer() { return u"upload.tarnwell.example"; }

Text GetServer() { return SettingOrDefault(u"server", DefaultUploadServer()); }
Text GetScriptPath() { return SettingOrDefault(u"php_fn", u"/Tarnwell/upload/share/upload.php"); }
Text GetOpenHttp() { return GetUploadSetting(u"open_http", u"https"); }
Text GetSelfCertificate() { return GetUploadSetting(u"self_certificate", u""); }
Text GetPathLinkHtml() { return GetUploadSetting(u"path_link_html", u""); }
Text GetNameTo7bit() { return GetUploadSetting(u"name_to_7bit", u"1"); }
Text GetUploadDebug() { return GetUploadSetting(u"Debug", u""); }

uint32_t ReadUnsigned32(const Text& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return SaturatedUnsigned32(ScanInteger(TextView(text).substr(i)));
}

uint32_t GetMaxUploadSize() {
  // "10M" reads 10 and gives 10485760 bytes; "0" becomes 1 MiB and "100" becomes 32 MiB. "65546"
  // keeps its low 16 bits, which is 10.
  uint32_t mib = ReadUnsigned32(SettingOrDefault(u"up_max_file_size", u"10M")) & 0xFFFFu;
  if (mib == 0) mib = 1;
  if (mib > 32) mib = 32;
  return mib * kMiB;
}

Text GetResultFolderUrl() {
  const Text url = u"//" + GetServer() + GetScriptPath();
  const Text folder = AddSeparator(GetFolder(url), u'/');
  const Text name = GetFileName(url);
  const Text key = u"User=";
  // Server "x.org" with script "/up/send.php?User=kim" gives "//x.org/up/kim/". Without "User="
  // the folder gets "data/".
  const long p = FindNoCase(name, key);
  if (p < 0) return folder + u"data/";
  return folder + name.substr(static_cast<size_t>(p) + key.size()) + u"/";
}

Text GetResultUrl() {
  Text s = GetOpenHttp();
  // An empty open_http adds no ":" and leaves an address that starts with "//".
  if (!s.empty()) s += u":";
  return s + AddSeparator(GetResultFolderUrl(), u'/');
}

Text GetSafeUserName() { return ToSafeName(GetUserNameText()); }

Text GetIndexPageName(const Text& name) { return name.empty() ? GetSafeUserName() + u"_index.htm" : name; }
