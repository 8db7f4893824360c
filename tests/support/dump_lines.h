// The debug-dump lines written while a call runs, for tests of what a reader
// reports about a broken file.
//
//   const std::vector<std::string> lines = testsupport::DumpLinesOf([&] { model = Read(text); });
#pragma once
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"

namespace testsupport {

template <class Call>
std::vector<std::string> DumpLinesOf(Call call) {
  std::vector<std::string> lines;
  ScopedLogSink sink([&](const Text& line) {
    lines.push_back(line);
    return true;
  });
  call();
  return lines;
}

}  // namespace testsupport
