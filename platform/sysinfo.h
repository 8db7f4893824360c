// What the system says about itself: the kernel release, the distribution's
// name and whether a path names the running program's own file.
#pragma once
#include <string>

namespace plat {

struct KernelVersion {
  std::string release;  // "6.1.0-18-amd64"
  int major = 0, minor = 0, patch = 0;
};

// From uname; false (all zero) when the system does not say.
bool GetKernelVersion(KernelVersion& out);
// "6.1.0-18-amd64" -> 6, 1, 0; false without a leading number.
bool ParseKernelRelease(const std::string& release, KernelVersion& out);

// NAME and VERSION_ID of /etc/os-release ("Debian GNU/Linux 12"); empty when unknown.
std::string DistributionName();
// The same from the file's text (quotes removed; PRETTY_NAME without NAME).
std::string DistributionNameOf(const std::string& osRelease);

// True when the UTF-8 path names the running program's file.
bool IsModuleFile(const std::string& path);

}  // namespace plat
