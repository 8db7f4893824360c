#include "platform/file_dialog.h"

#include <string>

#include "platform/terminal.h"

namespace plat {

namespace {
std::FILE* g_in = nullptr;
std::FILE* g_out = nullptr;

std::FILE* In() { return g_in ? g_in : stdin; }
std::FILE* Out() { return g_out ? g_out : stderr; }

// The patterns of the first filter pair, for the prompt: "*.stl;*.obj;...".
std::string FirstPatterns(const std::string& filter) {
  size_t a = filter.find('|');
  if (a == std::string::npos) return {};
  size_t b = filter.find('|', a + 1);
  return filter.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}
}  // namespace

void SetDialogStreams(std::FILE* in, std::FILE* out) {
  g_in = in;
  g_out = out;
}

bool AskOpenFileName(const OpenFileRequest& request, std::string& answer) {
  std::FILE* out = Out();
  std::string prompt = request.title;
  std::string patterns = FirstPatterns(request.filter);
  if (!patterns.empty()) prompt += " [" + patterns + "]";
  if (!request.initialFolder.empty()) prompt += " (" + request.initialFolder + ")";
  std::fprintf(out, "%s\n> ", prompt.c_str());
  std::fflush(out);

  std::string line;
  int c;
  while ((c = std::fgetc(In())) != EOF && c != '\n') line += static_cast<char>(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The end of the input echoes nothing; a line typed on the terminal the
  // prompt stands on has ended the prompt's line.
  if (c == EOF || !SameTerminal(In(), out)) std::fputc('\n', out);
  std::fflush(out);
  if (line.empty()) return false;
  answer = line;
  return true;
}

}  // namespace plat
