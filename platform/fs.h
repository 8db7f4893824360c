// The file system, as the library sees it.
//
// Library paths are code page 932 (narrow build) or UTF-16 (wide build) and
// may use '\' or '/'; the OS wants UTF-8 with '/'. OsPath is the one place a
// library path becomes an OS path, FromOsName the one place a name from the OS
// (listing, current folder, module path, environment) becomes library text: a
// name the library text cannot hold exactly is refused, never replaced.
//
// Everything else here takes and gives UTF-8 OS paths and keeps the Windows
// rules the library was written against:
//   - mode type bits as the C library gives them there (0x4000 folder, 0x8000
//     file); attributes: folder = directory, read-only = the owner has no write
//     bit, hidden = the name starts with '.';
//   - a read-only file cannot be deleted, and a folder is never opened as a file;
//   - a copy keeps mode and modification time and never leaves a half-written
//     target behind; a move never replaces an existing target;
//   - listings are sorted by name with ASCII letters folded; links are never
//     entered as folders.
// Functions that return int give 0 on success, else an errno value.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- Names between the library and the OS ----
// In library text '\' separates path parts, but in an OS name it is an
// ordinary character. UTF-16 text holds such a character as kOsBackslash
// (private use), which no library code reads as a separator, so a listed name
// like "..\x" stays one name inside its folder; OsPath gives it back as '\'.
// Code page 932 text has no spare character: there such names are refused.
constexpr char16_t kOsBackslash = 0xF05C;

// UTF-8 with '/' for '\' (and '\' for kOsBackslash); empty when the path does
// not convert exactly (bytes that are not code page 932, a lone surrogate) or
// has the form of a network path (two separators in front; there are none
// here), so that it names nothing.
std::string OsPath(std::string_view cp932Path);
std::string OsPath(std::u16string_view utf16Path);
// false when the OS name (UTF-8) cannot be held exactly: bytes that are not
// UTF-8, characters code page 932 lacks, a '\' in code page 932, and in UTF-16
// the character kOsBackslash itself (it would come back as '\').
bool FromOsName(std::string_view utf8, std::string& cp932);
bool FromOsName(std::string_view utf8, std::u16string& utf16);
// UTF-8 of library text with kOsBackslash as '\' and separators as they are:
// a name the OS gave, as a user or a server is to see it.
std::string OsNameText(std::u16string_view utf16);
// The path with every '\' turned into '/'.
std::string SlashesForward(std::string path);
// The last name of a path, trailing '/' ignored ("a/b/" gives "b").
std::string BaseName(const std::string& path);
// The folder part before the last '/': "." without one, "/" for a name in the root.
std::string DirName(const std::string& path);

// ---- Status ----
constexpr uint16_t kModeTypeMask = 0xF000;
constexpr uint16_t kModeFolder = 0x4000;
constexpr uint16_t kModeFile = 0x8000;
constexpr uint16_t kModeLink = 0xA000;

// The C library's 64-bit stat record.
struct FileStat {
  uint64_t dev = 0;
  uint64_t ino = 0;
  uint16_t mode = 0;
  uint64_t nlink = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint64_t rdev = 0;
  int64_t size = 0;
  int64_t atime = 0;
  int64_t mtime = 0;
  int64_t ctime = 0;
};

// Follows links, as the Windows stat does for the file a link names.
int Stat(const std::string& path, FileStat& out);
// The link itself.
int LinkStat(const std::string& path, FileStat& out);
// The access test for existence.
bool Exists(const std::string& path);

// Windows attribute bits.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrFolder = 0x10;
constexpr uint32_t kAttrNormal = 0x80;  // a file with no other bit
constexpr uint32_t kAttrInvalid = 0xFFFFFFFF;

// kAttrInvalid when the path cannot be read.
uint32_t GetAttributes(const std::string& path);
// Only kAttrReadOnly changes anything: set, every write bit is cleared; clear,
// the owner's write bit is set. Hidden and system cannot be set (the name
// decides); asking for them is not an error.
int SetAttributes(const std::string& path, uint32_t attributes);
// True when the path is a file (not a folder) whose owner has no write bit.
bool IsReadOnlyFile(const std::string& path);

// ---- Changes ----
int SetTimes(const std::string& path, int64_t atime, int64_t mtime);
[[nodiscard]] int MakeFolder(const std::string& path);
// Only an empty folder.
int RemoveFolder(const std::string& path);
// A file or link; EACCES for a read-only file, EISDIR for a folder.
int RemoveFile(const std::string& path);
// Copies through a temporary file beside the target and renames it into place,
// so a failed copy leaves the target as it was. EEXIST when failIfExists and the
// target exists; EACCES when the target is a read-only file; EISDIR for folders.
[[nodiscard]] int CopyFile(const std::string& source, const std::string& target, bool failIfExists);
// Rename that never replaces an existing target (EEXIST); EXDEV across file systems.
[[nodiscard]] int MoveFile(const std::string& source, const std::string& target);
// The file that a write to path replaces, so that a settings file kept as a
// link (dotfiles in a repository) stays a link and the file it names gets the
// new content: path itself, or for a symbolic link the file at the end of its
// chain of links, a relative link read against the folder of the link that
// holds it. That file need not exist: a dangling link names the file the
// write creates (in a folder that must exist), as an open for writing through
// it would. ELOOP for a chain of more than 40 links, another errno when a
// link cannot be read.
int WriteTarget(const std::string& path, std::string& target);

// A file written whole or not at all. The bytes go to a temporary file beside
// the target (hidden: ".<name>.tw-<process id>-<n>"), which takes the target's
// name only when they are all written and the file is closed; a write that
// fails or is given up leaves the target as it was and no temporary file.
// While the temporary file exists, a signal removes it (signal_cleanup.h).
//
//   FileReplacement out;
//   if (int e = out.Open(path)) return e;
//   if (!WriteAll(out.Descriptor(), data, n)) return errno;   // given up
//   return out.Commit(true);
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { Abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Opens for writing what a write to path replaces (WriteTarget): a regular
  // file or a new one through a temporary file with the old file's mode (a
  // new one gets the mode new files get); a device or FIFO is written in
  // place. EACCES for a read-only file, EISDIR for a folder.
  [[nodiscard]] int Open(const std::string& path);
  // Opens a temporary file beside target (a file, not a link: see
  // WriteTarget) with the given mode; -1 for the mode new files get.
  [[nodiscard]] int OpenBeside(const std::string& target, int mode = -1);
  // -1 when nothing is open.
  int Descriptor() const { return fd_; }
  // Ends the write: flushed to the disk (when sync), closed and renamed over
  // the target, or with replace unset given the target's name only when no
  // file has it (EEXIST). Any failure removes the temporary file.
  [[nodiscard]] int Commit(bool sync, bool replace = true);
  // Closes and removes the temporary file: the target stays as it was.
  void Abandon();

 private:
  int fd_ = -1;
  int slot_ = -1;          // the temporary path held for the signal handlers
  bool inPlace_ = false;   // a device or FIFO written as it is
  std::string temporary_;
  std::string target_;
};

// The file's content replaced by n bytes through a FileReplacement, flushed
// to the disk. opened is false when nothing could be opened for writing.
[[nodiscard]] int ReplaceFile(const std::string& path, const char* data, size_t n, bool& opened);
// The step ReplaceFile (and the settings writers) end with: n bytes written to
// a temporary file beside target (a file, not a link: see WriteTarget) with the given mode, flushed to the disk and
// renamed over target; the temporary file is removed on failure. opened, when
// given, tells whether the temporary file could be made.
[[nodiscard]] int WriteAndRename(const std::string& target, unsigned mode, const char* data, size_t n, bool* opened = nullptr);

// ---- Folders ----
struct DirEntry {
  std::string name;     // UTF-8, without folder
  bool isFolder = false;  // a real folder; a link to one is not
};
// The entries of a folder without "." and "..", sorted by name (ASCII letters folded).
int ListFolder(const std::string& path, std::vector<DirEntry>& out);

// ---- Files ----
// Writes all n bytes to the descriptor, going on after interruptions; false
// (errno set) when a write fails or writes nothing.
[[nodiscard]] bool WriteAll(int fd, const char* buf, size_t n);
// fopen with the C library's modes ("rb", "wb", ...); a folder is refused (EISDIR).
// Read-only modes ("r", "rb") open regular files only: a device, a FIFO or a
// socket is refused (ENODEV) without waiting for a FIFO's writer.
// The caller closes the stream with fclose.
std::FILE* OpenFile(const std::string& path, const char* mode, int* error = nullptr);
// A descriptor of a regular file opened for reading, or -1 with error set as
// OpenFile sets it. The caller closes it.
int OpenRegularFile(const std::string& path, int& error);
// Size of an open file.
int OpenFileSize(std::FILE* file, int64_t& size);
// True for the errors that mean another program holds the file for now.
bool IsSharingViolation(int error);

// ---- Process ----
// /proc/self/exe; empty when it cannot be read.
std::string ModulePath();
// Empty when it cannot be read.
std::string CurrentFolder();
// false when the variable is not set.
bool GetEnv(const std::string& name, std::string& value);
// A regular file (links followed) that this process may execute.
bool IsExecutableFile(const std::string& path);
// A bare program name (no '/') looked up in the PATH folders only, never in the
// current folder; the full path of the first executable file, or empty.
std::string FindOnPath(const std::string& name);

}  // namespace plat
