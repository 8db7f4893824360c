// Where the system keeps the folders the tool set asks for: the temp folder,
// the common documents folder and the other special folders, and the
// user's name. Paths are UTF-8 with '/'. (The module path is in fs.h.)
//
// Tests point the folders elsewhere with TMPDIR and TARNWELL_COMMON_DOCUMENTS
// (testsupport::Scratch sets both), and may fix a special folder with the
// override below.
#pragma once
#include <string>

namespace plat {

// Special-folder numbers the library asks for.
enum : int {
  kCsidlWindows = 36,
  kCsidlSystem = 37,
  kCsidlProgramFiles = 38,
  kCsidlCommonDocuments = 46,
};

// Why a folder cannot be used: the level that is refused and what is wrong
// with it. A level that cannot be made is said of the folder it was to be
// made in: that one is not a folder, or not writable.
struct FolderRefusal {
  enum Kind { kNone, kLink, kNotFolder, kNotOurs, kNotWritable, kError };
  Kind kind = kNone;
  int error = 0;     // the errno behind it (0 for what a check found)
  std::string path;  // the level refused
};
// A few words for the user: "a link", "not a folder", "another user's",
// "not writable", or the system's text for the error.
std::string RefusalWords(const FolderRefusal& refusal);

// The temp path with a trailing '/': $TMPDIR when set, else
// /tmp/tarnwell-<uid>, created for this user alone. Empty when that folder is
// a link, is not ours or cannot be made (someone else got there first); then
// refused, when given, says which and why.
std::string TempPath(FolderRefusal* refused = nullptr);

// Makes sure path is a folder of this user that nobody else can enter:
// creates it with mode 0700 (its parent must exist) or, when it exists,
// refuses a link, a non-folder or a folder of another user, and takes group
// and other permissions off one of ours. False, and why when given, when it
// is refused.
[[nodiscard]] bool MakePrivateFolder(const std::string& path, FolderRefusal* why = nullptr);

// Creates every missing level of an absolute or relative path with mode 0700;
// true when the path then is a folder (links followed). False, and why when
// given, at the first level that cannot be made.
[[nodiscard]] bool MakeFolders(const std::string& path, FolderRefusal* why = nullptr);

// $TARNWELL_COMMON_DOCUMENTS when set, else
// ${XDG_DATA_HOME:-$HOME/.local/share}/Tarnwell; created (0700) when missing.
// Without trailing '/'; empty when there is no home to put it in.
std::string CommonDocumentsPath();

// A special folder without trailing '/'; empty for the folders this system
// does not have (program files, the Windows and system folders).
std::string SpecialFolderPath(int csidl);

// $HOME when set and not empty, else the home folder of this (effective) user
// from the password database; empty when unknown.
std::string HomeFolder();

// The user's login name from the password database; empty when unknown.
std::string UserName();

// The path with links, "." and ".." resolved; empty when it does not exist.
std::string CanonicalPath(const std::string& path);

// The file a program was started as: argv[0] with a '/' resolved from the
// current folder, a bare name looked up on PATH (never the current folder);
// canonical, or empty when not found.
std::string ResolveProgramPath(const std::string& arg0);

// Test override of one special folder; an empty path removes it.
void OverrideSpecialFolder(int csidl, const std::string& path);

}  // namespace plat
