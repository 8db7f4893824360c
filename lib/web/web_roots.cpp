#include "lib/web/web_roots.h"

#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/settings/ini.h"
#include "lib/text/strings.h"

#if !TW_NARROW
#include <memory>

#include "lib/registry/product_key.h"
#include "lib/settings/profile.h"
#endif

namespace {

const Char* const kWebFolderNames[] = {
    TX("www"),     TX("web"),     TX("documents"), TX("document"),     TX("public"),       TX("wwwroot"),
    TX("dropbox"), TX("skydrive"), TX("onedrive"), TX("google drive"), TX("tarnwell.tmp"),
};

bool IsWebFolderName(const Text& part) {
  const Text lower = ToLower(part);
  for (const Char* name : kWebFolderNames)
    if (lower == name) return true;
  return false;
}

bool IsExistingFile(const Text& path) { return F_Stat(path).IsFile(); }

// The normalised path, less its file name when it names an existing file.
// Normalised paths use only kPathSep, which is never a trail byte.
Text FolderOf(const Text& path) {
  const Text norm = NormalizeSeparators(path);
  if (!IsExistingFile(path)) return norm;
  const size_t slash = norm.rfind(kPathSep);
  return slash == Text::npos ? Text() : norm.substr(0, slash == 0 ? 1 : slash);
}

TextList SplitParts(const Text& norm) {
  TextList parts;
  size_t start = 0;
  while (true) {
    const size_t sep = norm.find(kPathSep, start);
    parts.push_back(norm.substr(start, sep == Text::npos ? Text::npos : sep - start));
    if (sep == Text::npos) break;
    start = sep + 1;
  }
  return parts;
}

#if !TW_NARROW
std::unique_ptr<Env>& OutRootEnv() {
  static std::unique_ptr<Env>& env = *new std::unique_ptr<Env>;  // outlives the lists run at exit
  return env;
}
#endif

}  // namespace

Text FindWebRoot(const Text& path) {
  const Text configured = GetHtmOutRoot();
  if (!configured.empty()) return configured;
  if (path.empty()) return Text();
  const Text folder = FolderOf(path);
  if (folder.empty()) return Text();
  const TextList parts = SplitParts(folder);
  // The first part (drive, server, or the root "/" of an absolute path) is never tested.
  for (size_t i = parts.size(); i-- > 1;) {
    if (!IsWebFolderName(parts[i])) continue;
    Text root;
    for (size_t k = 0; k <= i; ++k) root += (k ? Text(1, kPathSep) : Text()) + parts[k];
    return root;
  }
  // An absolute POSIX path: its first part is the root.
  if (parts[0].empty() && !HasUncPrefix(path)) return Text(1, kPathSep);
  return parts[0];
}

Text GetSiteRoot(const Text& path) {
  const Text root = FindWebRoot(path);
  if (root.empty()) return root;
  const Text folder = FolderOf(path);
  // Only a folder below the root gives a site folder. A network root found
  // in the path is normalised already (and keeps its two leading slashes).
  const bool network = root.size() >= 2 && root[0] == kPathSep && root[1] == kPathSep;
  const Text prefix = AddSeparator(network ? root : NormalizeSeparators(root));
  if (folder.size() <= prefix.size() || folder.compare(0, prefix.size(), prefix) != 0) return root;
  const Text rest = folder.substr(prefix.size());
  const Text first = rest.substr(0, rest.find(kPathSep));
  return first.empty() ? root : prefix + first;
}

Text GetHtmOutRoot() {
#if TW_NARROW
  return Text();
#else
  std::unique_ptr<Env>& env = OutRootEnv();
  if (!env) env = std::make_unique<Env>(GetProductFamily());
  return env->GetProfileString(u"FilePath", u"htm_out_root", u"");
#endif
}

#if !TW_NARROW
void ResetHtmOutRootForTest() { OutRootEnv().reset(); }
#endif

Text GetUrlScheme() { return GetPreferenceText(TX("http___2019_10"), TX("https:")); }

Text DefaultScriptServer() { return TX("//scripts.tarnwell.example"); }

Text GetScriptServer() { return GetPreferenceText(TX("server_2019_10"), DefaultScriptServer()); }
