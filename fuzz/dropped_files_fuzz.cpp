// Fuzz target: the text of a drop onto pagelift's window, as another program
// puts it on the X selection (a list of URIs or paths, any bytes).
//
// Every path taken from it must be absolute, valid UTF-8 that round-trips
// through the program's text, without NUL or backslash, and one line gives at
// most one path. Percent decoding never makes text longer.
//
// Build (from the repository, after a normal build in build/):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -DTW_NARROW=0 -I. \
//     fuzz/dropped_files_fuzz.cpp pagelift/app/dropped_files.cpp \
//     -Wl,--start-group build/lib/*/lib*_w.a build/lib/bytes/libtw_bytes.a build/platform/libtw_platform.a \
//     -Wl,--end-group \
//     -o build/dropped_files_fuzz
//   build/dropped_files_fuzz -max_total_time=600 -max_len=4096 -close_fd_mask=2
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/text/encoding.h"
#include "pagelift/app/dropped_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view dropped(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : dropped) lines += c == '\n' || c == '\r';
  const TextList paths = GetDroppedFiles(dropped);
  if (paths.size() > lines) std::abort();
  for (const Text& path : paths) {
    if (path.empty() || path[0] != u'/') std::abort();
    if (path.find(u'\0') != Text::npos || path.find(u'\\') != Text::npos) std::abort();
    if (FromUtf8(TextToUtf8(path)) != path) std::abort();
  }
  if (DecodePercent(dropped).size() > size) std::abort();
  return 0;
}
