// S_Exec: asks the desktop to open a file, a folder or a web address, and
// turns a failure into a readable report (a message box in pagelift, a debug
// dump record in meshpage).
//
//   S_Exec e;  e.OpenExplorer(folder);                     // meshpage
//   OpenFolderOrSayWhere(folder, "meshpage", "the output folder");
//   S_Exec e;  e.SetVerb("open");  e.SetParam(url);  e.Execute();  // pagelift
//
// The opener (plat::OpenerProgram) gets one argument: the file, the folder
// that the file explorer is asked to show, or the address. Only http and
// https addresses go to the browser; the verbs "open" and "explore" (or none)
// are understood, any other has no association here.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/text/text.h"
#include "platform/process.h"

class S_Exec {
 public:
  S_Exec();
  virtual ~S_Exec() = default;

  virtual bool SetShow(int32_t show);
  virtual bool SetVerb(const Text& verb);
  // An existing path as given; a bare program name from PATH (never the
  // current folder); otherwise FindProgram's answer.
  virtual bool SetFile(const Text& file);
  virtual bool SetParam(const Text& param);
  virtual bool Execute();
  virtual bool OpenExplorer(const Text& path);

  const Text& GetFile() const { return file_; }
  // The result code of the last Execute (above 32: success).
  int64_t LastResult() const { return last_result_; }

 private:
  // What the opener is asked to open; empty when nothing can be opened.
  int64_t Run();

  bool has_owner_ = false;
  int32_t show_ = 1;
  std::optional<Text> verb_, file_set_, param_;
  Text file_;
  int64_t last_result_ = 0;
};

// Opens the folder in the file explorer. When the desktop cannot (no opener,
// or one that ends with an error: a server, a terminal over SSH), the user
// learns where the folder is all the same: "<program>: <what> could not be
// opened: <path>" on the error stream, the path as the OS names it. False then.
bool OpenFolderOrSayWhere(const Text& folder, std::string_view program, std::string_view what);

// The result codes of the shell's execute call that the report names.
enum : int64_t {
  kShellOutOfResources = 0,
  kShellFileNotFound = 2,
  kShellPathNotFound = 3,
  kShellAccessDenied = 5,
  kShellOutOfMemory = 8,
  kShellBadFormat = 11,
  kShellNoAssociation = 31,
  kShellFailed = 1,      // any other failure
  kShellSucceeded = 42,  // above 32
};

// Above 32 when compared as unsigned: success (negative values too).
bool ShellSucceeded(int64_t code);
// The report for a failed result: the code's text (or "Error", file and
// parameters), then the operation, file and parameters in double quotes.
Text ShellErrorReport(int64_t code, const Text& verb, const Text& file, const Text& param);

// The opener's outcome as a shell result code.
int64_t ShellResultOf(const plat::SpawnOutcome& outcome);

// The argument for the opener, or empty with the refusing code set: the
// target is a path (a relative one that starts with '-' gets "./" in front),
// an http or https address as it is; another scheme is refused, and so is a
// bare name, which the opener would look for in the current folder.
std::string OpenerTarget(const Text& target, int64_t& refusedCode);
