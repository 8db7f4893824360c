#include "meshpage/app/front_end.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string_view>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log/dbg_dump.h"
#include "lib/log/tell_user.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/percent_escapes.h"
#include "meshpage/app/console_meter.h"
#include "meshpage/app/convert_driver.h"
#include "meshpage/archive/zip_extract.h"
#include "platform/file_dialog.h"
#include "platform/fs.h"
#include "platform/signal_cleanup.h"
#include "platform/text_codec.h"

const char kModelDialogTitle[] = "3D ?";
const char kModelDialogFilter[] =
    "3D file |*.stl;*.obj;*.wrl;*.x3d;*.qpl;*.qmo;*.qg3;*.ply;*.mqo;*.nxr;*.3ds;*.3mf;*.amf;*.dae;*.qx3;*.zae;*.zip;"
    "*.ac|All Files (*.*)|*.*||";

namespace {
Text& LastChosenPath() {
  static Text path;
  return path;
}

// Names the dialog gave and that could not be taken, this run.
int& SkippedNames() {
  static int count = 0;
  return count;
}

// A name that no file answers to (the rest, a file that cannot be read, is
// the conversion's to say).
bool NamesNothing(int error) { return error == ENOENT || error == ENOTDIR; }

// A name (UTF-8) that names a file, a folder or anything else the conversion
// can say more of. A NUL would end the name early: another file.
bool NamesAFile(const std::string& name) {
  plat::FileStat stat;
  return !name.empty() && name.find('\0') == std::string::npos && !NamesNothing(plat::Stat(name, stat));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A relative name stands in the current folder.
std::string InCurrentFolder(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  std::string base = plat::CurrentFolder();
  if (base.empty()) return name;
  if (base.back() != '/') base += '/';
  return base + name;
}

// The line read as the shell reads one word, which is how a terminal pastes
// a file dropped on it: "'/a/My models/b.obj' " or "/a/My\ models/b.obj".
// Blanks and CRs come off both ends; then '...' keeps what it holds as it
// stands, "..." undoes \" \\ \$ and \`, and outside quotes a backslash
// takes the next character as it stands. Blanks inside stay part of the
// name, and a quote left open is an ordinary character.
std::string ShellWord(std::string_view line) {
  while (!line.empty() && (IsBlank(line.front()) || line.front() == '\r')) line.remove_prefix(1);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  std::string word;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      continue;
    }
    if (c == '\'' || c == '"') {
      std::string quoted;
      size_t j = i + 1;
      for (; j < line.size() && line[j] != c; ++j) {
        if (c == '"' && line[j] == '\\' && j + 1 < line.size() &&
            std::string_view("\"\\$`").find(line[j + 1]) != std::string_view::npos)
          ++j;
        quoted += line[j];
      }
      if (j < line.size()) {
        word += quoted;
        i = j;
        continue;
      }
    }
    word += c;
  }
  return word;
}

// The file a typed answer names: the line as typed when it names one (a name
// may end in a blank or hold a backslash), else the line read as one shell
// word, a file address of this machine as its path. When neither names a
// file, the word still, which is what the line meant ("'/a/b.obj' " for a
// file since deleted is not found as "/a/b.obj"), unless the line names
// nothing of this machine (another's file address, a NUL): then the line as
// typed. Relative names stand in the current folder.
std::string TypedPath(const std::string& typed) {
  const std::string asTyped = InCurrentFolder(typed);
  if (NamesAFile(asTyped)) return asTyped;
  std::string word = ShellWord(typed);
  std::string path;
  switch (ReadFileUri(word, path)) {
    case FileUri::kLocal: word = path; break;
    case FileUri::kOtherMachine: word.clear(); break;
    case FileUri::kNotAFileUri: break;
  }
  if (word.empty() || word.find('\0') != std::string::npos) return asTyped;
  return InCurrentFolder(word);
}

// The line for a name that gave no output: the reason, then the name as the
// user can see it.
void NothingWritten(const std::string& reason, const std::string& name) {
  TellUserUtf8("meshpage", reason + ", nothing written: " + VisibleName(name));
  ++SkippedNames();
}
}  // namespace

void ResetLastChosenPath() { LastChosenPath().clear(); }

Text ReplaceChar(const Text& text, char from, char to) {
  Text out = text;
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

Text ToUncPath(const Text& path) { return path; }

Text OpenFileDlg(const Text& initialPath, const Text& filter, const Text& title) {
  Text folder;
  if (!initialPath.empty()) {
    folder = F_Stat(initialPath).IsDir() ? initialPath : GetFolder(initialPath);
    if (!FileExists(folder, false)) folder.clear();
  }
  plat::OpenFileRequest request;
  request.title = TextToUtf8(title);
  request.initialFolder = TextToUtf8(folder);
  request.filter = TextToUtf8(filter.empty() ? Text("All Files (*.*)|*.*||") : filter);
  // A name code page 932 cannot hold is reported, and the next one asked for:
  // only Cancel ends the session.
  for (;;) {
    // The prompt starts a line of its own, as messages do.
    EndProgressLine();
    std::string typed;
    if (!plat::AskOpenFileName(request, typed)) return Text();
    const std::string chosen = TypedPath(typed);
    Text path;
    if (plat::FromOsName(chosen, path)) return path;
    // A name that names nothing is not found, whatever it holds (a backslash of an
    // escape that named nothing either, say).
    NothingWritten(NamesAFile(chosen) ? "the name cannot be held in code page 932" : "not found", chosen);
  }
}

Text SelectModelFile(const Text& title, const Text& filter) {
  LastChosenPath() = ToUncPath(LastChosenPath());
  LastChosenPath() = OpenFileDlg(LastChosenPath(), filter, title);
  return LastChosenPath();
}

int MeshpageMain(int argc, char** argv) {
  // An interrupt takes the file being written and the unpack tool running with it.
  plat::InstallSignalCleanup();
  std::setlocale(LC_ALL, "");
  InstallDbgDump();
  // A folder the library could not use, and the one it took, is said here.
  SetNoteSink([](const std::string& line) { TellUserUtf8("meshpage", line); });
  InstallConsoleMeter();
  TextList arguments;
  for (int i = 0; i < argc; ++i) {
    Text argument;
    if (plat::Utf8ToCp932Exact(argv[i], argument))
      arguments.push_back(argument);
    else
      std::fprintf(stderr, "meshpage: the argument cannot be held in code page 932: %s\n", argv[i]);
  }
  SetSavedArguments(arguments);
  // The work folder is known now: what interrupted runs left of their unpacking goes.
  SweepUnpackLeftovers();
  // A file that gives no output does not end the session; it sets the status.
  bool allWritten = true;
  SkippedNames() = 0;
  for (;;) {
    const Text path = SelectModelFile(kModelDialogTitle, kModelDialogFilter);
    if (path.empty()) break;
    if (!ConvertFile(path)) allWritten = false;
  }
  return allWritten && SkippedNames() == 0 ? 0 : 1;
}
