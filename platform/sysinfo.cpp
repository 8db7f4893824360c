/*
 * Gets the kernel release from uname and parses its first three dotted numbers. Builds a
 * distribution name from the NAME, VERSION_ID and PRETTY_NAME lines of os-release text. Checks
 * whether a path is the running program by comparing device and inode with /proc/self/exe.
 */
#include "platform/sysinfo.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat {

bool ParseKernelRelease(const std::string& release, KernelVersion& out) {
  out = KernelVersion();
  out.release = release;
  int* parts[3] = {&out.major, &out.minor, &out.patch};
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    // A part that does not start with a digit ends the parse. The result is true once major was
    // read, so "6.x" gives 6, 0, 0, while "abc" gives false with only release set.
    if (i >= release.size() || release[i] < '0' || release[i] > '9') return k > 0;
    // The loop below stops adding digits once v reaches 100000, so the int cannot overflow.
    // "1234567.2" gives major 123456, then stops at the digit left over.
    long v = 0;
    while (i < release.size() && release[i] >= '0' && release[i] <= '9' && v < 100000) v = v * 10 + (release[i++] - '0');
    *parts[k] = static_cast<int>(v);
    // Anything but a dot after a number ends the parse successfully and leaves the later parts
    // zero, as "-18-amd64" does after the patch number.
    if (i >= release.size() || release[i] != '.') return true;
    ++i;
  }
  return true;
}

bool GetKernelVersion(KernelVersion& out) {
  utsname u;
  if (uname(&u) != 0) {
    out = KernelVersion();
    return false;
  }
  return ParseKernelRelease(u.release, out);
}

namespace {

std::string Unquote(std::string v) {
  // Strips one matching pair of outer quotes and nothing else; escapes inside stay as written.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::string DistributionNameOf(const std::string& osRelease) {
  std::istringstream in(osRelease);
  std::string line, name, version, pretty;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The key is split at the first '=' and is not trimmed; a later line with the same key
    // overrides an earlier one.
    std::string key = line.substr(0, eq), value = Unquote(line.substr(eq + 1));
    if (key == "NAME") name = value;
    if (key == "VERSION_ID") version = value;
    if (key == "PRETTY_NAME") pretty = value;
  }
  if (name.empty()) return pretty;
  // NAME="Debian GNU/Linux" with VERSION_ID=12 gives "Debian GNU/Linux 12"; without VERSION_ID,
  // NAME alone.
  return version.empty() ? name : name + " " + version;
}

std::string DistributionName() {
  // The first file that opens decides the result, even when it yields an empty name.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream f(path);
    if (!f) continue;
    std::stringstream ss;
    ss << f.rdbuf();
    return DistributionNameOf(ss.str());
  }
  return std::string();
}

bool IsModuleFile(const std::string& path) {
  struct stat a, b;
  // stat follows symbolic links, and device plus inode also match hard links.
  if (path.empty() || stat(path.c_str(), &a) != 0 || stat("/proc/self/exe", &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace plat
