#include "lib/log/tell_user.h"

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"

namespace {

void Tell(std::string_view program, const std::string& utf8Line, const Text& dumpLine) {
  DumpLine(dumpLine);
  std::string out;
  if (!program.empty()) out.append(program).append(": ");
  out.append(utf8Line).append("\n");
  PrintUtf8(stderr, out);
}

}  // namespace

std::string UserText(const Text& line) {
#if TW_NARROW
  return TextToUtf8(line);
#else
  return plat::OsNameText(line);
#endif
}

void PrintUtf8(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

void TellUser(const Text& line) { Tell({}, UserText(line), line); }

void TellUser(std::string_view program, const Text& line) { Tell(program, UserText(line), line); }

void TellUserUtf8(std::string_view program, const std::string& utf8Line) { Tell(program, utf8Line, FromUtf8(utf8Line)); }
