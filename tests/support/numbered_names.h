// Every numbered neighbour of a path in use, as other runs would leave them:
// a file at <title>.000[.<ext>] .. <title>.999[.<ext>] (a.zip -> a.000.zip,
// 123457 -> 123457.000). The path itself is left to the caller, as a file or
// a folder. The names are spelled here, not by the code under test.
//
//   testsupport::FillNumberedNeighbours(scratch.Join("zip_func/a.zip"));
#pragma once
#include <cstdio>
#include <fstream>
#include <string>

namespace testsupport {

inline void FillNumberedNeighbours(const std::string& path, const std::string& content = "in use") {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string title = hasExt ? path.substr(0, dot) : path;
  const std::string ext = hasExt ? path.substr(dot) : std::string();
  char number[8];
  for (int n = 0; n < 1000; ++n) {
    std::snprintf(number, sizeof number, ".%03d", n);
    std::ofstream(title + number + ext) << content;
  }
}

}  // namespace testsupport
