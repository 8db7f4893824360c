// Fuzz target: the text of a drop onto pagelift's window, as another program
// puts it on the X selection (a list of URIs or paths, any bytes).
//
// Every path taken from it must be absolute, valid UTF-8 that round-trips
// through the program's text, without NUL or a backslash that would read as a
// separator, and must name for the OS exactly what it named in the drop (a
// backslash in a name comes back as it was); one line gives at most one path.
// Percent decoding never makes text longer.
//
//   scripts/fuzz.sh dropped_files 600
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/text/encoding.h"
#include "lib/text/percent_escapes.h"
#include "pagelift/app/dropped_files.h"
#include "platform/fs.h"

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
    // Back to the OS and again: the same name (a path of network form names nothing).
    const std::string os = plat::OsPath(path);
    Text again;
    if (!os.empty() && (!plat::FromOsName(os, again) || again != path)) std::abort();
    if (os.empty() && !(path.size() >= 2 && path[1] == u'/')) std::abort();
  }
  if (DecodePercent(dropped).size() > size) std::abort();
  return 0;
}
