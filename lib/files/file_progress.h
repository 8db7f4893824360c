// Where the file module shows progress of its long steps (waiting for a file
// that another program holds, selecting files from a list).
//
// The program's progress meter installs itself here (the console meter in the
// narrow program, the status message in the wide one); with none installed the
// steps are not shown. A FileProgressScope opens one meter for a scope:
//
//   FileProgressScope meter(TX("::Open_File ..."), tries);
//   ... meter.Step();
#pragma once
#include "lib/text/text.h"

class FileProgress {
 public:
  virtual ~FileProgress() = default;
  // A new meter with a caption and a total; a total below 10 shows nothing.
  virtual void Begin(const Text& caption, int total) = 0;
  virtual void Step() = 0;
  // The meter is removed.
  virtual void End() = 0;
};

// Installs a meter (nullptr: none); returns the previous one.
FileProgress* SetFileProgress(FileProgress* progress);

class FileProgressScope {
 public:
  FileProgressScope(const Text& caption, int total);
  ~FileProgressScope();
  FileProgressScope(const FileProgressScope&) = delete;
  FileProgressScope& operator=(const FileProgressScope&) = delete;
  void Step();

 private:
  FileProgress* progress_;
};
