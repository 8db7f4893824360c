#include "lib/log/tell_user.h"

#include <algorithm>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"
#include "platform/terminal.h"

namespace {

// The error stream's line, as far as progress lines go: clear (at the start
// of an empty line), a progress line standing, or one blanked in a file or
// pipe, where its bytes still wait for a line end.
enum class LineState { kClear, kStanding, kBlanked };

struct ProgressLine {
  LineState state = LineState::kClear;
  size_t width = 0;  // the widest progress line written since the last blanking
};

ProgressLine& Progress() {
  static ProgressLine line;
  return line;
}

void Tell(std::string_view program, const std::string& utf8Line, const Text& dumpLine) {
  DumpLine(dumpLine);
  EndProgressLine();
  std::string out;
  if (!program.empty()) out.append(program).append(": ");
  out.append(utf8Line).append("\n");
  PrintUtf8(stderr, out);
}

}  // namespace

std::string VisibleName(std::string_view name) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  const bool blankEnd = !name.empty() && (isBlank(name.front()) || isBlank(name.back()));
  if (!blankEnd && std::none_of(name.begin(), name.end(), isControl)) return std::string(name);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (const char c : name) {
    if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (isControl(c)) {
      const auto u = static_cast<unsigned char>(c);
      shown += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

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

void WriteProgressLine(std::string_view line) {
  PrintUtf8(stderr, line);
  ProgressLine& p = Progress();
  p.state = LineState::kStanding;
  if (line.size() > p.width) p.width = line.size();
}

bool BlankProgressLine(size_t width) {
  ProgressLine& p = Progress();
  if (p.state != LineState::kStanding) return false;
  PrintUtf8(stderr, std::string(width > p.width ? width : p.width, ' ') + "\r");
  // On a terminal nothing of it shows any more; elsewhere its bytes stand on
  // a line that has no end yet.
  p = ProgressLine();
  if (!plat::IsTerminal(stderr)) p.state = LineState::kBlanked;
  return true;
}

void EndProgressLine() {
  ProgressLine& p = Progress();
  if (p.state == LineState::kClear) return;
  if (p.state == LineState::kStanding && plat::IsTerminal(stderr))
    PrintUtf8(stderr, std::string(p.width, ' ') + "\r");
  else
    PrintUtf8(stderr, "\n");
  p = ProgressLine();
}

void TellUser(const Text& line) { Tell({}, UserText(line), line); }

void TellUser(std::string_view program, const Text& line) { Tell(program, UserText(line), line); }

void TellUserUtf8(std::string_view program, const std::string& utf8Line) { Tell(program, utf8Line, FromUtf8(utf8Line)); }
