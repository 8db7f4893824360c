// Fuzz target: the answers typed at meshpage's prompt (any bytes, one answer
// a line), read as the front end reads them: as typed, as one shell word, as
// a file address of this machine.
//
// One line gives at most one path, and every path taken is code page 932
// text without NUL that names for the OS exactly what it names in the
// program's text (a path of network form names nothing).
//
//   scripts/fuzz.sh typed_answer 600
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "meshpage/app/front_end.h"
#include "platform/file_dialog.h"
#include "platform/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::fopen("/dev/null", "w");
  if (!in || !out) std::abort();
  std::fwrite(data, 1, size, in);
  std::rewind(in);
  plat::SetDialogStreams(in, out);
  size_t lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  size_t paths = 0;
  for (Text path; !(path = OpenFileDlg(Text(), Text(), "?")).empty();) {
    if (++paths > lines) std::abort();
    if (path.find('\0') != Text::npos) std::abort();
    const std::string os = plat::OsPath(path);
    Text again;
    if (!os.empty() && (!plat::FromOsName(os, again) || again != path)) std::abort();
    if (os.empty() && !(path.size() >= 2 && (path[0] == '/' || path[0] == '\\') && (path[1] == '/' || path[1] == '\\')))
      std::abort();
  }
  plat::SetDialogStreams(nullptr, nullptr);
  std::fclose(in);
  std::fclose(out);
  return 0;
}
