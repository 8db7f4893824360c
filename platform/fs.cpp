/*
 * Maps the library's file operations onto POSIX calls. Library paths in CP932 or UTF-16, with
 * backslashes, become UTF-8 OS paths, and OS names convert back. Attributes are mapped onto mode
 * bits, and the changing calls return 0 or an errno. Errno() turns a zero errno into EIO, so a
 * failure never reads as success. FileReplacement writes into a hidden temporary beside the target
 * and renames or links it into place on Commit. Each temporary name is registered with
 * HoldTemporaryPath before the file is made and released only once nothing carries the name.
 * CopyFile, ReplaceFile and WriteAndRename all write through it.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/signal_cleanup.h"
#include "platform/text_codec.h"

namespace plat {

namespace {

bool HasLoneSurrogate(std::u16string_view s) {
  // A high surrogate followed by a low one skips the pair; any other surrogate unit is lone. D83D
  // DE00 gives false, and D800 followed by 'A' gives true.
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// Two separators in front: a network path ("\\server\share", which the
// library writes as "//server/share"), which would otherwise become a path
// below the local root.
template <class C>
bool IsNetworkForm(std::basic_string_view<C> path) {
  // Mixed separators count too: "/\x" is a network form.
  auto separator = [](C c) { return c == C('\\') || c == C('/'); };
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

int Errno() { return errno ? errno : EIO; }

// stat or lstat into the record; the record is zeroed on failure.
int StatWith(int (*call)(const char*, struct stat*), const std::string& path, FileStat& out) {
  // The record is zeroed before the empty-path check, so it is zero on every failure.
  out = FileStat();
  struct stat st;
  if (path.empty()) return ENOENT;
  if (call(path.c_str(), &st) != 0) return Errno();
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  // Only the low 16 bits are kept; the type and permission bits lie within them.
  out.mode = static_cast<uint16_t>(st.st_mode);
  out.nlink = st.st_nlink;
  out.uid = st.st_uid;
  out.gid = st.st_gid;
  out.rdev = st.st_rdev;
  out.size = st.st_size;
  out.atime = st.st_atime;
  out.mtime = st.st_mtime;
  out.ctime = st.st_ctime;
  return 0;
}

// Copies the contents of in to out; 0 or errno.
int CopyContents(int in, int out) {
  char buf[64 * 1024];
  for (;;) {
    ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0) {
      // A read broken by a signal is retried, not failed.
      if (errno == EINTR) continue;
      return Errno();
    }
    if (r == 0) return 0;
    // WriteAll leaves errno set on failure, and EIO when write wrote nothing.
    if (!WriteAll(out, buf, static_cast<size_t>(r))) return Errno();
  }
}

// Only ASCII letters are folded, and bytes compare unsigned, so UTF-8 sorts after ASCII. "b" comes
// before "C"; "ab" comes before "abc"; "Ab" against "ab" fold equal and fall to the plain compare,
// where "Ab" comes first.
bool LessFolded(const DirEntry& a, const DirEntry& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a.name[i]);
    unsigned char y = static_cast<unsigned char>(b.name[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;  // names that differ in case only: a fixed order
}

}  // namespace

// ---- Names ----

std::string SlashesForward(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t k = p.rfind('/');
  return k == std::string::npos ? p : p.substr(k + 1);
}

// Trailing slashes are not trimmed: "/a/b/" gives "/a/b", "a" gives ".", and "/a" gives "/".
std::string DirName(const std::string& path) {
  size_t k = path.rfind('/');
  if (k == std::string::npos) return ".";
  if (k == 0) return "/";
  return path.substr(0, k);
}

std::string OsPath(std::string_view cp932Path) {
  std::string utf8;
  // Empty means refused: a network form, or CP932 that does not convert exactly.
  if (IsNetworkForm(cp932Path) || !Cp932ToUtf8Exact(cp932Path, utf8)) return std::string();
  return SlashesForward(std::move(utf8));
}

std::string OsPath(std::u16string_view utf16Path) {
  if (IsNetworkForm(utf16Path) || HasLoneSurrogate(utf16Path)) return std::string();
  std::u16string path(utf16Path);
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
    else if (c == kOsBackslash) c = u'\\';
  }
  return Utf16ToUtf8(path);
}

std::string OsNameText(std::u16string_view utf16) {
  std::u16string text(utf16);
  // Only kOsBackslash is mapped back; '/' is left alone.
  std::replace(text.begin(), text.end(), kOsBackslash, u'\\');
  return Utf16ToUtf8(text);
}

bool FromOsName(std::string_view utf8, std::string& cp932) {
  // A backslash would read as a separator and name something else.
  if (utf8.find('\\') != std::string_view::npos) return false;
  return Utf8ToCp932Exact(utf8, cp932);
}

bool FromOsName(std::string_view utf8, std::u16string& utf16) {
  std::u16string w = Utf8ToUtf16(utf8);
  // Bytes that are not UTF-8 do not come back unchanged from the round trip.
  if (Utf16ToUtf8(w) != utf8) return false;  // bytes that are not UTF-8
  // A name that already holds kOsBackslash could not be told apart from one with a backslash.
  if (w.find(kOsBackslash) != std::u16string::npos) return false;
  std::replace(w.begin(), w.end(), u'\\', kOsBackslash);
  utf16 = std::move(w);
  return true;
}

// ---- Status ----

int Stat(const std::string& path, FileStat& out) { return StatWith(::stat, path, out); }

int LinkStat(const std::string& path, FileStat& out) { return StatWith(::lstat, path, out); }

bool Exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

// stat follows links. Read-only comes from the owner write bit alone, and a dot name other than
// "." and ".." is hidden. With no flag set the result is kAttrNormal.
uint32_t GetAttributes(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return kAttrInvalid;
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= kAttrFolder;
  if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
  std::string name = BaseName(path);
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= kAttrHidden;
  return a ? a : kAttrNormal;
}

int SetAttributes(const std::string& path, uint32_t attributes) {
  struct stat st;
  if (path.empty()) return ENOENT;
  if (::stat(path.c_str(), &st) != 0) return Errno();
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears all three write bits, while clearing it adds the owner write bit
  // only; no chmod runs when the mode stays the same.
  if (attributes & kAttrReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode == (st.st_mode & 07777)) return 0;
  return ::chmod(path.c_str(), mode) == 0 ? 0 : Errno();
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  // A folder never counts as read-only.
  return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// ---- Changes ----

int SetTimes(const std::string& path, int64_t atime, int64_t mtime) {
  if (path.empty()) return ENOENT;
  struct timespec ts[2];
  // Whole seconds only; with flag 0 the times land on a link's target.
  ts[0].tv_sec = static_cast<time_t>(atime);
  ts[0].tv_nsec = 0;
  ts[1].tv_sec = static_cast<time_t>(mtime);
  ts[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0 ? 0 : Errno();
}

int MakeFolder(const std::string& path) {
  if (path.empty()) return ENOENT;
  // The folder gets 0777 less the umask.
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : Errno();
}

int RemoveFolder(const std::string& path) {
  if (path.empty()) return ENOENT;
  return ::rmdir(path.c_str()) == 0 ? 0 : Errno();
}

int RemoveFile(const std::string& path) {
  FileStat st;
  // lstat, so a link is removed itself whatever its mode; a file without the owner write bit gives
  // EACCES even though unlink would remove it.
  if (int e = LinkStat(path, st)) return e;
  if ((st.mode & kModeTypeMask) == kModeFolder) return EISDIR;
  if ((st.mode & kModeTypeMask) != kModeLink && !(st.mode & S_IWUSR)) return EACCES;
  return ::unlink(path.c_str()) == 0 ? 0 : Errno();
}

int CopyFile(const std::string& source, const std::string& target, bool failIfExists) {
  if (source.empty() || target.empty()) return ENOENT;
  // The source is opened following links, and the target is checked with stat, which follows them
  // as well.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Errno();
  struct stat st;
  if (::fstat(in, &st) != 0) {
    int e = Errno();
    ::close(in);
    return e;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(in);
    return EISDIR;
  }
  struct stat tst;
  if (::stat(target.c_str(), &tst) == 0) {
    int e = 0;
    if (failIfExists) e = EEXIST;
    else if (S_ISDIR(tst.st_mode)) e = EISDIR;
    else if (!(tst.st_mode & S_IWUSR)) e = EACCES;  // as Windows refuses a read-only target
    if (e) {
      ::close(in);
      return e;
    }
  }
  FileReplacement out;
  // The temporary takes the source's permission bits.
  int e = out.OpenBeside(target, static_cast<int>(st.st_mode & 07777));
  if (!e) e = CopyContents(in, out.Descriptor());
  ::close(in);
  if (!e) {
    // The times are copied with nanoseconds onto the temporary before it gets the target's name.
    struct timespec ts[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.Descriptor(), ts) != 0) e = Errno();
  }
  // link() never replaces, so a target that appeared meanwhile stays.
  return e ? e : out.Commit(false, !failIfExists);
}

int MoveFile(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  // RENAME_NOREPLACE refuses an existing target in the same step as the rename. The fallback
  // leaves a window between its test and the rename.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int e = Errno();
  if (e != EINVAL && e != ENOSYS) return e;
  // A file system without RENAME_NOREPLACE: test, then rename.
  if (::access(target.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : Errno();
}

// Follows a chain of links by hand to find the file that a write lands on, so a replacement is
// made beside the real file and the link stays. A relative link text counts from the link's
// folder, so "out" naming "data/x" gives "./data/x". A dangling link gives its missing target.
int WriteTarget(const std::string& path, std::string& target) {
  constexpr int kMaxLinks = 40;  // as the kernel follows at most
  target = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : Errno();  // a file still to be made
    if (!S_ISLNK(st.st_mode)) return 0;
    if (links == kMaxLinks) return ELOOP;
    // A link's st_size is the length of its text, and some file systems give 0; the extra byte
    // lets a full buffer show that the text was cut.
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(target.c_str(), to.data(), to.size());
      if (n < 0) return Errno();
      if (static_cast<size_t>(n) < to.size()) {
        to.resize(static_cast<size_t>(n));
        break;
      }
      // A result that fills the buffer may be cut short, so the buffer doubles and the link is
      // read again.
      to.resize(to.size() * 2);  // changed meanwhile: read it again
    }
    if (to.empty()) return ENOENT;
    target = to[0] == '/' ? to : DirName(target) + "/" + to;
  }
}

namespace {

// The target's name cut to leave room for the rest of a temporary name
// within the 255 bytes a name may have, never inside a UTF-8 character.
std::string NameStem(std::string name) {
  constexpr size_t kRoom = 200;
  if (name.size() <= kRoom) return name;
  size_t cut = kRoom;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  return name;
}

}  // namespace

// An existing device or FIFO is opened and written in place, since a rename over it would replace
// the node; inPlace_ makes Commit just close it. An existing regular file passes its mode on to
// the temporary, and a new one passes -1. access checks with the real uid.
int FileReplacement::Open(const std::string& path) {
  Abandon();
  if (path.empty()) return ENOENT;
  std::string target;
  if (int e = WriteTarget(path, target)) return e;
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!(st.st_mode & S_IWUSR) || ::access(target.c_str(), W_OK) != 0) return EACCES;
    if (!S_ISREG(st.st_mode)) {
      const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return Errno();
      fd_ = fd;
      inPlace_ = true;
      return 0;
    }
  }
  return OpenBeside(target, exists ? static_cast<int>(st.st_mode & 07777) : -1);
}

int FileReplacement::OpenBeside(const std::string& target, int mode) {
  Abandon();
  if (target.empty()) return ENOENT;
  // The process id in the name: no other running program of ours makes it,
  // so a signal that comes before the file is made removes at most what an
  // earlier run of that id left behind.
  static std::atomic<unsigned> counter{0};
  // A hidden name in the target's own folder keeps the later rename or link within one file
  // system. The counter is atomic and shared by every thread.
  const std::string stem =
      DirName(target) + "/." + NameStem(BaseName(target)) + ".tw-" + std::to_string(::getpid()) + "-";
  // Up to 100 names are tried: EEXIST moves on to the next counter, and any other error is
  // returned at once.
  for (int tries = 0; tries < 100; ++tries) {
    std::string temporary = stem + std::to_string(++counter);
    // The name is held before the file exists, so a signal that comes between the open and the
    // fields being set still finds it; each failed try releases it.
    const int slot = HoldTemporaryPath(temporary);
    // The kernel gives a new file the mode new files get (the umask applied).
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode < 0 ? 0666 : 0600);
    if (fd < 0) {
      const int e = Errno();
      ReleaseTemporaryPath(slot);
      if (e == EEXIST) continue;
      return e;
    }
    fd_ = fd;
    slot_ = slot;
    temporary_ = std::move(temporary);
    target_ = target;
    // A failed fchmod abandons the try, which unlinks the temporary.
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
      const int e = Errno();
      Abandon();
      return e;
    }
    return 0;
  }
  return EEXIST;
}

// fsync runs before the rename, so the name never points at unwritten data. replace renames over
// the target in one step; otherwise link fails with EEXIST on an existing target. A temporary kept
// in place is only closed.
int FileReplacement::Commit(bool sync, bool replace) {
  if (fd_ < 0) return EBADF;
  int e = 0;
  if (sync && !inPlace_ && ::fsync(fd_) != 0) e = Errno();
  if (::close(fd_) != 0 && !e) e = Errno();
  fd_ = -1;
  if (inPlace_) {
    inPlace_ = false;
    return e;
  }
  if (!e && replace && ::rename(temporary_.c_str(), target_.c_str()) != 0) e = Errno();
  if (!e && !replace && ::link(temporary_.c_str(), target_.c_str()) != 0) e = Errno();
  // After a link the temporary is a second name for the same file, so it goes; on an error it goes
  // as well.
  if (e || !replace) ::unlink(temporary_.c_str());
  // Released only now that nothing has the temporary name any more.
  ReleaseTemporaryPath(slot_);
  slot_ = -1;
  temporary_.clear();
  target_.clear();
  return e;
}

// Open and OpenBeside start with it, so a reused object drops its earlier temporary first. For a
// file kept in place temporary_ is empty, so the target is not unlinked.
void FileReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  inPlace_ = false;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  ReleaseTemporaryPath(slot_);
  slot_ = -1;
  temporary_.clear();
  target_.clear();
}

int ReplaceFile(const std::string& path, const char* data, size_t n, bool& opened) {
  FileReplacement out;
  // opened tells the caller whether a failure came after the target was accepted.
  opened = false;
  if (int e = out.Open(path)) return e;
  opened = true;
  if (!WriteAll(out.Descriptor(), data, n)) return Errno();
  return out.Commit(true);
}

// Unlike ReplaceFile, no links are followed and no existing mode is kept: a link at target is
// itself replaced, and mode is applied.
int WriteAndRename(const std::string& target, unsigned mode, const char* data, size_t n, bool* opened) {
  FileReplacement out;
  if (opened) *opened = false;
  if (int e = out.OpenBeside(target, static_cast<int>(mode & 07777))) return e;
  if (opened) *opened = true;
  if (!WriteAll(out.Descriptor(), data, n)) return Errno();
  return out.Commit(true);
}

// ---- Folders ----

int ListFolder(const std::string& path, std::vector<DirEntry>& out) {
  out.clear();
  if (path.empty()) return ENOENT;
  DIR* d = ::opendir(path.c_str());
  if (!d) return Errno();
  std::string base = path.back() == '/' ? path : path + "/";
  // readdir returns null both at the end and on an error, so errno is cleared before each call to
  // tell the two apart.
  errno = 0;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    if (e->d_type == DT_DIR) {
      entry.isFolder = true;
    } else if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      entry.isFolder = ::lstat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(entry));
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  // The entries read before an error are still returned, sorted.
  std::sort(out.begin(), out.end(), LessFolded);
  return err;
}

// ---- Files ----

bool WriteAll(int fd, const char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // With a zero return, errno would say nothing, so EIO is set.
      if (w == 0) errno = EIO;  // would spin for ever
      return false;
    }
    buf += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// O_NONBLOCK is cleared again once the file is known to be regular, so later reads block as usual.
// Anything other than a folder or a regular file gives ENODEV.
int OpenRegularFile(const std::string& path, int& error) {
  error = 0;
  if (path.empty()) {
    error = ENOENT;
    return -1;
  }
  // Non-blocking, so that a FIFO without a writer does not hold the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Errno();
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) error = Errno();
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (!S_ISREG(st.st_mode)) error = ENODEV;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = Errno();
  if (error) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::FILE* OpenFile(const std::string& path, const char* mode, int* error) {
  int e = 0;
  std::FILE* f = nullptr;
  // Only a pure read mode goes through OpenRegularFile and its type checks. The "e" added to other
  // modes is the glibc close-on-exec flag.
  const bool readOnly = mode[0] == 'r' && !std::strchr(mode, '+');
  if (!path.empty() && readOnly) {
    const int fd = OpenRegularFile(path, e);
    if (fd >= 0 && !(f = ::fdopen(fd, "r"))) {
      e = Errno();
      ::close(fd);
    }
  } else if (path.empty()) {
    e = ENOENT;
  } else {
    std::string m = std::string(mode) + "e";  // close on exec
    errno = 0;
    f = std::fopen(path.c_str(), m.c_str());
    if (!f) {
      e = Errno();
    } else {
      struct stat st;
      // fopen can open a folder, so one that was opened is closed again and reported as EISDIR.
      if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        f = nullptr;
        e = EISDIR;
      }
    }
  }
  if (error) *error = e;
  return f;
}

int OpenFileSize(std::FILE* file, int64_t& size) {
  size = 0;
  struct stat st;
  if (!file || ::fstat(::fileno(file), &st) != 0) return Errno();
  size = st.st_size;
  return 0;
}

// These are the errnos callers treat as a file in use.
bool IsSharingViolation(int error) { return error == ETXTBSY || error == EBUSY; }

// ---- Process ----

std::string ModulePath() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // A path that fills the 4096 bytes may have been cut, so it counts as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string CurrentFolder() {
  std::string buf(4096, '\0');
  // A folder path longer than the buffer makes getcwd fail, which gives empty.
  if (!::getcwd(buf.data(), buf.size())) return std::string();
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool GetEnv(const std::string& name, std::string& value) {
  const char* v = std::getenv(name.c_str());
  if (!v) return false;
  value = v;
  return true;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // stat follows links, and access checks with the real uid.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
  // Only bare names are looked up. Empty and relative PATH entries are skipped, and start <= size
  // also reaches the empty entry after a trailing ':'. "/bin::/usr/bin:" checks /bin, then
  // /usr/bin.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::string();
  std::string path;
  if (!GetEnv("PATH", path)) return std::string();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    start = end + 1;
    // An empty or relative entry would mean the current folder.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace plat
