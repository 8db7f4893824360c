/*
 * Reads a file's bytes unchanged by streaming its binary-mode buffer into a string.
 */
#include "tests/support/whole_file.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace testsupport
