// Settings files kept as symbolic links (dotfiles in a repository): the
// shapes of links a write has to go through, each made in a folder of its own
// inside a scratch folder, so every writer of settings files runs over the
// same table.
//
//   for (const testsupport::LinkShape& shape : testsupport::kLinkShapes) {
//     const testsupport::LinkedFile f = testsupport::MakeLinkedFile(scratch, shape, "a.ini", "[s]\r\nk=1\r\n");
//     ... write through f.link ...
//     EXPECT_TRUE(f.LinkKept());
//     EXPECT_EQ(testsupport::ReadFileAt(f.target), ...);
//   }
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/whole_file.h"

namespace testsupport {

enum class LinkKind {
  kAbsolute,  // cfg/<name> -> <folder>/repo/<name>
  kRelative,  // cfg/<name> -> ../repo/<name>
  kChain,     // cfg/<name> -> hops/hop, cfg/hops/hop -> ../../repo/<name> (read against its own folder)
  kDangling,  // cfg/<name> -> ../repo/<name>, which does not exist yet: the write makes it
};

struct LinkShape {
  const char* name;
  LinkKind kind;
};

inline constexpr LinkShape kLinkShapes[] = {
    {"absolute link", LinkKind::kAbsolute},
    {"relative link", LinkKind::kRelative},
    {"chain of links", LinkKind::kChain},
    {"dangling link", LinkKind::kDangling},
};

// The whole file, or "(missing)".
inline std::string ReadFileAt(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? ReadWholeFile(path) : "(missing)";
}

// The names in a folder, sorted (a temporary file left behind shows here).
inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string LinkText(const std::string& path) {
  char buf[4096];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

struct LinkedFile {
  std::string link;      // the path the program writes to
  std::string target;    // the file at the end of the links
  std::string linkText;  // what the link says
  std::string repo;      // the target's folder
  bool existed = false;  // the target was there before the write

  // Still a link, saying what it said.
  bool LinkKept() const {
    struct stat st {};
    return lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && LinkText(link) == linkText;
  }
  unsigned TargetMode() const {
    struct stat st {};
    return stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

// The link and (but for a dangling link) its target holding bytes, mode 0640.
inline LinkedFile MakeLinkedFile(const Scratch& scratch, const LinkShape& shape, const std::string& name,
                                 const std::string& bytes) {
  const std::string base = std::string(shape.name) + "/";
  LinkedFile f;
  f.link = scratch.Join(base + "cfg/" + name);
  f.repo = scratch.Join(base + "repo");
  f.target = f.repo + "/" + name;
  f.existed = shape.kind != LinkKind::kDangling;
  scratch.Write(base + "cfg/hops/.keep", "");
  scratch.Write(base + "repo/.keep", "");
  if (f.existed) {
    scratch.Write(base + "repo/" + name, bytes);
    chmod(f.target.c_str(), 0640);
  }
  switch (shape.kind) {
    case LinkKind::kAbsolute: f.linkText = f.target; break;
    case LinkKind::kRelative:
    case LinkKind::kDangling: f.linkText = "../repo/" + name; break;
    case LinkKind::kChain:
      f.linkText = "hops/hop";
      (void)!symlink(("../../repo/" + name).c_str(), scratch.Join(base + "cfg/hops/hop").c_str());
      break;
  }
  (void)!symlink(f.linkText.c_str(), f.link.c_str());
  return f;
}

}  // namespace testsupport
