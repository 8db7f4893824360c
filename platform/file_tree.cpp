#include "platform/file_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace plat {

namespace {

// Calls visit(path, status) for every entry below root, a folder before what
// it holds; a folder is entered when visit returns true. A folder's names are
// read whole before any is visited, so a visit may remove its entry.
template <class Visit>
void Walk(const std::string& root, Visit visit) {
  std::vector<std::string> folders{root};
  std::vector<std::string> names;
  while (!folders.empty()) {
    const std::string dir = std::move(folders.back());
    folders.pop_back();
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;
    names.clear();
    while (struct dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
      std::string path = dir + "/" + name;
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (visit(path, st) && S_ISDIR(st.st_mode)) folders.push_back(std::move(path));
    }
  }
}

bool IsRealFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Adds the owner rights a folder or file needs to be walked, moved and removed.
void GrantOwner(const std::string& path, const struct stat& st) {
  const mode_t want = S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
  if ((st.st_mode & want) != want) ::chmod(path.c_str(), (st.st_mode & 07777) | want);
}

}  // namespace

TreeCount CountTree(const std::string& root) {
  TreeCount count;
  if (!IsRealFolder(root)) return count;
  Walk(root, [&](const std::string&, const struct stat& st) {
    ++count.entries;
    if (S_ISREG(st.st_mode)) count.bytes += static_cast<uint64_t>(st.st_size);
    return true;
  });
  return count;
}

uint64_t KeepFilesAndFolders(const std::string& root) {
  struct stat rootStat;
  if (root.empty() || ::lstat(root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) return 0;
  GrantOwner(root, rootStat);
  uint64_t removed = 0;
  Walk(root, [&](const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) {
      GrantOwner(path, st);
      return true;
    }
    if (::unlink(path.c_str()) == 0) ++removed;
    return false;
  });
  return removed;
}

namespace {

// Removes what root holds, and root itself when withRoot: 0, or the errno of
// the first entry that could not be removed.
int RemoveFolderTree(const std::string& root, bool withRoot) {
  struct stat rootStat;
  if (root.empty() || ::lstat(root.c_str(), &rootStat) != 0) return errno ? errno : ENOENT;
  if (!S_ISDIR(rootStat.st_mode)) return withRoot ? (::unlink(root.c_str()) == 0 ? 0 : errno) : ENOTDIR;
  GrantOwner(root, rootStat);
  std::vector<std::string> folders;
  if (withRoot) folders.push_back(root);
  int first = 0;
  Walk(root, [&](const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
      GrantOwner(path, st);
      folders.push_back(path);
      return true;
    }
    if (::unlink(path.c_str()) != 0 && first == 0) first = errno;
    return false;
  });
  // Every folder comes after the folder that holds it: the deepest go first.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (::rmdir(it->c_str()) != 0 && first == 0) first = errno;
  return first;
}

}  // namespace

int RemoveTree(const std::string& root) { return RemoveFolderTree(root, true); }

int RemoveBelow(const std::string& root) { return RemoveFolderTree(root, false); }

}  // namespace plat
