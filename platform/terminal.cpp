/*
 * Tests a stream for a terminal with isatty, and two terminal streams for the same device through
 * their fstat device numbers.
 */
#include "platform/terminal.h"

#include <sys/stat.h>
#include <unistd.h>

namespace plat {

bool IsTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

bool SameTerminal(std::FILE* a, std::FILE* b) {
  if (!IsTerminal(a) || !IsTerminal(b)) return false;
  struct stat sa{}, sb{};
  if (::fstat(::fileno(a), &sa) != 0 || ::fstat(::fileno(b), &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev;
}

}  // namespace plat
