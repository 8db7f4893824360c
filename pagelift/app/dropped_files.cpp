/*
 * Turns the text of a drop into a list of local paths. GetDroppedFiles splits the text at line
 * ends and hands each line to DroppedLineToPath. That function takes an absolute path as it stands
 * or passes the line to FileUriToPath, and GetDroppedFiles then converts the name from the
 * system's encoding. A line left out for a stated reason goes through Skip, which writes it to the
 * error stream and to DumpLine.
 */
#include "pagelift/app/dropped_files.h"

#if !TW_NARROW
#include <cstdio>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/percent_escapes.h"
#include "platform/fs.h"

namespace {

void Skip(std::string_view line, const char* why) {
  const std::string text = "pagelift: dropped item left out (" + std::string(why) + "): " + std::string(line);
  std::fprintf(stderr, "%s\n", text.c_str());
  DumpLine(FromUtf8(text));
}

}  // namespace

bool DroppedLineToPath(std::string_view line, std::string& path) {
  path.clear();
  if (line.empty() || line[0] == '#') return false;
  if (line[0] == '/') {
    path.assign(line);
  } else if (!FileUriToPath(line, path)) {
    return false;
  }
  // The system would read the name only up to a NUL: another file.
  if (path.find('\0') != std::string::npos) {
    Skip(line, "a NUL in the name");
    path.clear();
    return false;
  }
  return true;
}

bool FileUriToPath(std::string_view line, std::string& path) {
  switch (ReadFileUri(line, path)) {
    case FileUri::kLocal: return true;
    case FileUri::kOtherMachine: Skip(line, "a file of another machine"); return false;
    case FileUri::kNotAFileUri: break;
  }
  Skip(line, "not a file");
  return false;
}

TextList GetDroppedFiles(std::string_view dropped) {
  TextList files;
  size_t start = 0;
  // A CR LF pair yields an empty line between its two characters; DroppedLineToPath rejects empty
  // lines, so no path comes of it.
  while (start < dropped.size()) {
    size_t end = dropped.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = dropped.size();
    const std::string_view line = dropped.substr(start, end - start);
    start = end + 1;
    std::string path;
    if (!DroppedLineToPath(line, path)) continue;
    Text name;
    if (!plat::FromOsName(path, name)) {
      Skip(line, "the name is not UTF-8 text");
      continue;
    }
    files.push_back(name);
  }
  return files;
}
#endif
