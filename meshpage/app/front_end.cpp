#include "meshpage/app/front_end.h"

#include <clocale>
#include <cstdio>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log/dbg_dump.h"
#include "lib/text/encoding.h"
#include "meshpage/app/console_meter.h"
#include "meshpage/app/convert_driver.h"
#include "platform/file_dialog.h"
#include "platform/fs.h"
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
    std::string chosen;
    if (!plat::AskOpenFileName(request, chosen)) return Text();
    Text path;
    if (plat::Utf8ToCp932Exact(chosen, path)) return path;
    std::fprintf(stderr, "meshpage: the name cannot be held in code page 932: %s\n", chosen.c_str());
    ++SkippedNames();
  }
}

Text SelectModelFile(const Text& title, const Text& filter) {
  LastChosenPath() = ToUncPath(LastChosenPath());
  LastChosenPath() = OpenFileDlg(LastChosenPath(), filter, title);
  return LastChosenPath();
}

int MeshpageMain(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  InstallDbgDump();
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
