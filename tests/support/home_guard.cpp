/*
 * Lists the paths under a home folder where the tool set's files would land, and finds which
 * appeared between two such lists. Whole trees are listed for the two Tarnwell folders; other
 * places get only their direct entries whose names hold "tarnwell". Taking a list before and
 * after, then passing both to Appeared, gives the new paths.
 */
#include "tests/support/home_guard.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace testsupport {

// The nullptr ends the list; readers walk it until they reach it.
const char* const kIsolatedVariables[] = {
    "HOME",           "XDG_CONFIG_HOME",           "XDG_DATA_HOME",          "XDG_CACHE_HOME",
    "XDG_STATE_HOME", "XDG_RUNTIME_DIR",           "TMPDIR",                 "TARNWELL_COMMON_DOCUMENTS",
    "TARNWELL_REGISTRY_FILE", "TARNWELL_OPENER", nullptr,
};

namespace {

namespace fs = std::filesystem;

bool NamesTarnwell(const fs::path& p) {
  std::string name = p.filename().string();
  // The unsigned char parameter keeps negative char values away from tolower.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.find("tarnwell") != std::string::npos;
}

void AddTree(const fs::path& root, std::set<std::string>& out) {
  std::error_code ec;
  // symlink_status records a link itself but never follows it; an error counts as absent.
  if (!fs::exists(fs::symlink_status(root, ec))) return;
  out.insert(root.string());
  if (!fs::is_directory(fs::symlink_status(root, ec))) return;
  // The loop stops at the first iteration error, leaving a partial list, and does not enter
  // directory links.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    out.insert(it->path().string());
}

void AddNamed(const fs::path& folder, std::set<std::string>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec))
    if (NamesTarnwell(it->path())) out.insert(it->path().string());
}

}  // namespace

std::set<std::string> TarnwellPathsUnder(const std::string& home) {
  std::set<std::string> out;
  const fs::path h(home);
  AddTree(h / ".config" / "Tarnwell", out);
  AddTree(h / ".local" / "share" / "Tarnwell", out);
  // These are checked one level deep only; the set drops duplicates of paths AddTree already
  // added.
  for (const fs::path& folder : {h, h / ".config", h / ".local" / "share", h / ".cache"}) AddNamed(folder, out);
  return out;
}

std::set<std::string> Appeared(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::set<std::string> out;
  // set_difference needs sorted ranges, which std::set provides.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(out, out.end()));
  return out;
}

}  // namespace testsupport
