/*
 * Works out where the per-user folders lie, namely the temp folder, the common documents folder
 * and the home folder, along with the user's name and a program's canonical path. Each comes from
 * an environment variable when one is set, else from the password entry of the effective user.
 * Folders are made either level by level with MakeFolders or as one private level with
 * MakePrivateFolder. A failure comes back as false, with a FolderRefusal written through Refuse
 * only when the caller passed somewhere to put it. SpecialFolderPath looks in the override map
 * that OverrideSpecialFolder fills before it works out any path.
 */
#include "platform/folders.h"

#include "platform/fs.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace plat {

namespace {

std::map<int, std::string>& SpecialOverrides() {
  // Allocated once and never freed, so the map stays usable for the whole process, static
  // destructors included.
  static std::map<int, std::string>& overrides = *new std::map<int, std::string>;
  return overrides;
}

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A field of this user's password entry; empty when unknown.
std::string OwnPasswordField(char* passwd::*field) {
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  // An entry needing more than the 16384-byte buffer makes getpwuid_r fail, and that gives empty
  // like an unknown user; a null field gives empty too.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !(found->*field)) return {};
  return found->*field;
}

// What a failed mkdir of level says of it: a level that cannot be made in
// its folder is that folder's fault (not a folder, not writable).
FolderRefusal MkdirRefusal(int error, const std::string& level) {
  // Example: mkdir of "/a/f/b" fails with ENOTDIR when "/a/f" is a file, so the refusal names
  // "/a/f", the folder the level was to be made in.
  switch (error) {
    case ENOTDIR: return {FolderRefusal::kNotFolder, error, DirName(level)};
    case EACCES:
    case EPERM:
    case EROFS: return {FolderRefusal::kNotWritable, error, DirName(level)};
    default: return {FolderRefusal::kError, error, level};
  }
}

bool Refuse(FolderRefusal* why, FolderRefusal refusal) {
  // Always false, so callers can write "return Refuse(...)".
  if (why) *why = std::move(refusal);
  return false;
}

}  // namespace

std::string RefusalWords(const FolderRefusal& refusal) {
  switch (refusal.kind) {
    case FolderRefusal::kNone: return {};
    case FolderRefusal::kLink: return "a link";
    case FolderRefusal::kNotFolder: return "not a folder";
    case FolderRefusal::kNotOurs: return "another user's";
    case FolderRefusal::kNotWritable: return "not writable";
    case FolderRefusal::kError: break;
  }
  // kError falls through to the system's text for the stored errno.
  return std::strerror(refusal.error);
}

std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  // An empty HOME counts as unset.
  return home.empty() ? OwnPasswordField(&passwd::pw_dir) : home;
}

bool MakeFolders(const std::string& path, FolderRefusal* why) {
  if (path.empty()) return Refuse(why, {FolderRefusal::kError, ENOENT, path});
  // pos stops at each '/' and at the end; starting at 1 skips the root of an absolute path.
  // "a/b/c" makes "a", "a/b" and "a/b/c" in turn. EEXIST is let pass at every level, whatever
  // already stands there.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Refuse(why, MkdirRefusal(errno, part));
  }
  struct stat st;
  // stat follows links, so a link to a folder passes; a file at the last level is caught only
  // here.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Refuse(why, {FolderRefusal::kNotFolder, 0, path});
  return true;
}

bool MakePrivateFolder(const std::string& path, FolderRefusal* why) {
  if (path.empty()) return Refuse(why, {FolderRefusal::kError, ENOENT, path});
  // Mode 0700 never carries group or other bits, whatever the umask, so a fresh folder needs no
  // checks.
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return Refuse(why, MkdirRefusal(errno, path));
  // O_NOFOLLOW refuses a link; the checks below run on what was opened.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // O_NOFOLLOW fails on a link, so lstat tells a link from a non-folder. When lstat fails as well,
  // the open's errno is what is reported.
  if (fd < 0) {
    const int error = errno;
    struct stat lst;
    if (lstat(path.c_str(), &lst) != 0) return Refuse(why, {FolderRefusal::kError, error, path});
    if (S_ISLNK(lst.st_mode)) return Refuse(why, {FolderRefusal::kLink, 0, path});
    if (!S_ISDIR(lst.st_mode)) return Refuse(why, {FolderRefusal::kNotFolder, 0, path});
    return Refuse(why, {FolderRefusal::kError, error, path});
  }
  struct stat st;
  FolderRefusal refusal;
  // The checks and the chmod run on the descriptor, so they concern the very folder that was
  // opened, even if the path is swapped afterwards. fchmod runs only when group or other bits are
  // set, and then it also sets the owner bits to 0700.
  if (fstat(fd, &st) != 0)
    refusal = {FolderRefusal::kError, errno, path};
  else if (!S_ISDIR(st.st_mode))
    refusal = {FolderRefusal::kNotFolder, 0, path};
  else if (st.st_uid != geteuid())
    refusal = {FolderRefusal::kNotOurs, 0, path};
  else if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0)
    refusal = {FolderRefusal::kError, errno, path};
  close(fd);
  // kNone means every check passed.
  return refusal.kind == FolderRefusal::kNone || Refuse(why, std::move(refusal));
}

std::string TempPath(FolderRefusal* refused) {
  std::string tmp = EnvOrEmpty("TMPDIR");
  // A set TMPDIR is taken as it stands, neither made nor checked; only the fallback per-uid folder
  // under /tmp is made private.
  if (tmp.empty()) {
    tmp = "/tmp/tarnwell-" + std::to_string(geteuid());
    if (!MakePrivateFolder(tmp, refused)) return {};
  }
  // "/var/t" becomes "/var/t/", so callers can append a name directly.
  if (tmp.back() != '/') tmp += '/';
  return tmp;
}

std::string CommonDocumentsPath() {
  std::string path = EnvOrEmpty("TARNWELL_COMMON_DOCUMENTS");
  if (path.empty()) {
    std::string base = EnvOrEmpty("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (base.empty() || base[0] != '/') {
      std::string home = HomeFolder();
      if (home.empty()) return {};
      base = WithoutTrailingSlash(home) + "/.local/share";
    }
    path = WithoutTrailingSlash(base) + "/Tarnwell";
  }
  path = WithoutTrailingSlash(path);
  // The folder is made here; a level that cannot be made gives empty, just like having no home.
  if (!MakeFolders(path)) return {};
  return path;
}

std::string SpecialFolderPath(int csidl) {
  auto it = SpecialOverrides().find(csidl);
  // An override wins over every number, the common documents folder included.
  if (it != SpecialOverrides().end()) return it->second;
  if (csidl == kCsidlCommonDocuments) return CommonDocumentsPath();
  return {};
}

std::string UserName() { return OwnPasswordField(&passwd::pw_name); }

std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return {};
  // realpath with a null buffer allocates the result, which is freed after it is copied.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string out = resolved;
  free(resolved);
  return out;
}

std::string ResolveProgramPath(const std::string& arg0) {
  if (arg0.empty()) return {};
  // A name with '/' is resolved from the current folder; a bare name that is not on PATH makes
  // FindOnPath give empty, which CanonicalPath turns into empty.
  if (arg0.find('/') != std::string::npos) return CanonicalPath(arg0);
  return CanonicalPath(FindOnPath(arg0));
}

void OverrideSpecialFolder(int csidl, const std::string& path) {
  // An empty path removes the override rather than storing an empty folder.
  if (path.empty())
    SpecialOverrides().erase(csidl);
  else
    SpecialOverrides()[csidl] = path;
}

}  // namespace plat
