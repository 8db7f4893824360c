/*
 * Asks the desktop's opener program to open a file, a folder or an http(s) address, and turns a
 * failure into a readable report. S_Exec collects verb, file and parameters through its setters.
 * Execute calls Run, which picks one target, checks it with OpenerTarget, spawns the opener and
 * waits up to kOpenerWaitMs, then maps the outcome to a shell-style code with ShellResultOf. A
 * code not above 32 is turned into text by ShellErrorReport and shown through Report.
 * OpenFolderOrSayWhere wraps OpenExplorer and prints the folder's path when opening fails.
 */
#include "lib/shell/s_exec.h"

#include <cerrno>
#include <string>

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log/dbg_dump.h"
#include "lib/log/tell_user.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/fs.h"
#include "platform/ui_host.h"

namespace {

// A still-running opener after this wait has taken the request.
constexpr uint32_t kOpenerWaitMs = 1500;

bool IsBareName(const Text& name) {
  return name.find(Char('/')) == Text::npos && name.find(Char('\\')) == Text::npos;
}

bool IsExplorer(const Text& file) { return EqualsNoCase(file, TX("explorer.exe")); }

// "scheme:" at the start (two or more letters, digits, '+', '-', '.').
std::string SchemeOf(const std::string& s) {
  size_t colon = s.find(':');
  // At least two characters must come before the colon, so a drive path such as "C:\x" (colon at
  // index 1) is not taken for a scheme.
  if (colon == std::string::npos || colon < 2) return std::string();
  for (size_t i = 0; i < colon; ++i) {
    char c = s[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first character must be a letter; digits, '+', '-' and '.' count only after it, so
    // "1ab:x" gives no scheme.
    if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return std::string();
  }
  // The scheme is lowercased so that "HTTPS:" later compares equal to "https".
  std::string scheme = s.substr(0, colon);
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return scheme;
}

// meshpage: one debug dump record; pagelift: a logged message box.
void Report(const Text& text) {
#if TW_NARROW
  DumpLine(text);
#else
  MessageBoxLog(text, plat::kMbOk);
#endif
}

}  // namespace

// For example kShellSucceeded (42) passes and kShellFailed (1) fails.
bool ShellSucceeded(int64_t code) { return static_cast<uint64_t>(code) > 32; }

Text ShellErrorReport(int64_t code, const Text& verb, const Text& file, const Text& param) {
  const char* known = nullptr;
  switch (code) {
    case 0: known = "The operating system is out of memory or resources."; break;
    case 2: known = "The specified file was not found."; break;
    case 3: known = "The specified path was not found."; break;
    case 5: known = "The operating system denied access to the specified file."; break;
    case 8: known = "There was not enough memory to complete the operation."; break;
    case 11: known = "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."; break;
    case 26: known = "A sharing violation occurred."; break;
    case 27: known = "The filename association is incomplete or invalid."; break;
    case 28: known = "The DDE transaction could not be completed because the request timed out."; break;
    case 29: known = "The DDE transaction failed."; break;
    case 30:
      known = "The DDE transaction could not be completed because other DDE transactions were being processed.";
      break;
    case 31: known = "There is no application associated with the given file name extension."; break;
    case 32: known = "The specified dynamic-link library was not found."; break;
    default: break;
  }
  Text out;
  // A code with no known text, such as kShellFailed (1), starts with "Error" and the file and
  // parameters; every report then ends with the three quoted lines.
  if (known)
    out = Text(known, known + std::char_traits<char>::length(known));
  else
    out = TX("Error\n") + file + TX("\n") + param;
  const Text q(1, Char('"'));
  out += TX("\nOperation=") + q + verb + q;
  out += TX("\nFile=") + q + file + q;
  out += TX("\nParamaters=") + q + param + q;
  return out;
}

int64_t ShellResultOf(const plat::SpawnOutcome& o) {
  // A start error means the opener never ran; ENOENT is taken to mean that no opener program
  // exists on this desktop.
  if (o.startError != 0) {
    switch (o.startError) {
      case ENOENT: return kShellNoAssociation;  // no opener on this desktop
      case EACCES:
      case EPERM: return kShellAccessDenied;
      case ENOMEM: return kShellOutOfMemory;
      case EAGAIN: return kShellOutOfResources;
      case ENOEXEC: return kShellBadFormat;
      default: return kShellFailed;
    }
  }
  // Still running after the wait counts as success, with no exit code to check.
  if (o.running) return kShellSucceeded;
  // Killed, or ended in a way not known (its status lost): no success.
  if (!o.exited) return kShellFailed;
  // The opener's own exit codes: 2 no such file, 3 no program for it.
  switch (o.exitCode) {
    case 0: return kShellSucceeded;
    case 2: return kShellFileNotFound;
    case 3: return kShellNoAssociation;
    default: return kShellFailed;
  }
}

std::string OpenerTarget(const Text& target, int64_t& refusedCode) {
  refusedCode = 0;
  // An empty target is refused as "file not found" before any conversion.
  if (target.empty()) {
    refusedCode = kShellFileNotFound;
    return std::string();
  }
  std::string utf8 = TextToUtf8(target);
  std::string scheme = SchemeOf(utf8);
  // A string that looks like "scheme:..." but names an existing file, say a local file "ab:c", is
  // treated as a path.
  if (!scheme.empty() && !FileExists(target, false)) {
    if (scheme == "http" || scheme == "https") return utf8;
    refusedCode = kShellNoAssociation;
    return std::string();
  }
  std::string path = plat::OsPath(target);
  // After conversion the path must contain '/', so a bare "notes.txt" is refused rather than left
  // to the opener's current folder.
  if (path.empty() || path.find('/') == std::string::npos) {
    refusedCode = kShellFileNotFound;
    return std::string();
  }
  // Never read as one of the opener's options.
  if (path[0] == '-') path = "./" + path;
  return path;
}

S_Exec::S_Exec() {
#if !TW_NARROW
  // Only the wide build asks the UI host; the narrow build keeps false.
  has_owner_ = plat::GetUiHost().HasMainWindow();
#endif
}

bool S_Exec::SetShow(int32_t show) {
  show_ = show;
  return true;
}

bool S_Exec::SetVerb(const Text& verb) {
  verb_ = verb;
  return true;
}

bool S_Exec::SetFile(const Text& file) {
  // A bare name has neither '/' nor '\\'.
  if (IsBareName(file)) {
    // A bare program name comes from PATH only, never from the current folder.
    std::string found = plat::FindOnPath(TextToUtf8(file));
    Text name;
    // The name stays as given when PATH has no match or the found path cannot be converted back.
    file_ = !found.empty() && plat::FromOsName(found, name) ? name : file;
  } else {
    file_ = FileExists(file, false) ? file : FindProgram(file);
  }
  // file_set_ records that SetFile was called; Run uses it to choose between the file and the
  // parameters as target.
  file_set_ = file_;
  return true;
}

bool S_Exec::SetParam(const Text& param) {
  param_ = param;
  return true;
}

int64_t S_Exec::Run() {
  // An unset or empty verb is accepted like "open"; a verb such as "print" gives 31 without
  // spawning anything.
  if (verb_ && !verb_->empty() && !EqualsNoCase(*verb_, TX("open")) && !EqualsNoCase(*verb_, TX("explore")))
    return kShellNoAssociation;
  // The file explorer shows the folder named in the parameters.
  Text target = file_set_ ? (IsExplorer(GetFileName(file_)) ? param_.value_or(Text()) : file_) : param_.value_or(Text());
  int64_t refused = 0;
  // With file explorer.exe and parameter "/tmp/out", target is "/tmp/out"; with another file, the
  // file; with no file set, the parameter (the pagelift address case).
  std::string arg = OpenerTarget(target, refused);
  // An empty argument means refused; refused then holds the code OpenerTarget chose.
  if (arg.empty()) return refused;
  // The opener receives exactly one argument after its program name.
  return ShellResultOf(plat::SpawnAndWait({plat::OpenerProgram(), arg}, kOpenerWaitMs));
}

bool S_Exec::Execute() {
  // The result is stored before reporting so LastResult reflects every call, success or not.
  last_result_ = Run();
  if (ShellSucceeded(last_result_)) return true;
  // Parts never set are reported as empty strings.
  Report(ShellErrorReport(last_result_, verb_.value_or(Text()), file_set_ ? file_ : Text(), param_.value_or(Text())));
  return false;
}

bool S_Exec::OpenExplorer(const Text& path) {
  // Run compares only the file-name part of file_, so the full path the PATH lookup may give still
  // makes the parameter the target.
  SetFile(TX("explorer.exe"));
  SetParam(path);
  return Execute();
}

bool OpenFolderOrSayWhere(const Text& folder, std::string_view program, std::string_view what) {
  S_Exec exec;
  if (exec.OpenExplorer(folder)) return true;
  // The path is shown in the OS's own form so the user can find the folder by hand.
  TellUserUtf8(program, std::string(what) + " could not be opened: " + VisibleName(plat::OsPath(folder)));
  return false;
}
