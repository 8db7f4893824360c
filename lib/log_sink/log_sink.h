// Where library code sends its debug-dump records, and the notes the user
// must read.
//
// Paths, file input/output and folders report failures through DumpLine and
// DbgLog; the debug dump log (lib/log) writes them to its hourly files. The
// dump log itself needs paths and files, so instead of calling it directly the
// library calls whatever sink is installed here: the programs install the dump
// log at start-up (InstallDbgDump), tests install a recording sink, and with
// no sink the records are dropped.
#pragma once
#include <functional>
#include <string>

#include "lib/text/text.h"

using LogSink = std::function<bool(const Text& record)>;

// Installs a sink (an empty one drops records); returns the previous sink.
LogSink SetLogSink(LogSink sink);

// One record; true when the sink wrote it.
bool DumpLine(const Text& text);
bool DbgLog(const Text& text);

// Installs a sink for the life of a scope (tests).
class ScopedLogSink {
 public:
  explicit ScopedLogSink(LogSink sink) : prev_(SetLogSink(std::move(sink))) {}
  ~ScopedLogSink() { SetLogSink(std::move(prev_)); }
  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;

 private:
  LogSink prev_;
};

// ---- Notes for the user ----
// Some choices the library makes by itself the user must learn of (a folder
// it could not use, and the one it took instead), though the library cannot
// say where the user reads: each program installs how it tells the user
// (meshpage its error stream, pagelift a message box). Without one the note
// goes to the debug dump. A note is said once a run: the same line again,
// from the next call that makes the same choice, is dropped.
using NoteSink = std::function<void(const std::string& utf8Line)>;

// Installs the sink; returns the previous one.
NoteSink SetNoteSink(NoteSink sink);
// Says the line (UTF-8) unless it was said before in this run.
void NoteToUser(const std::string& utf8Line);
// Forgets the lines said (tests).
void ForgetNotesSaid();

// Installs a note sink for the life of a scope (tests).
class ScopedNoteSink {
 public:
  explicit ScopedNoteSink(NoteSink sink) : prev_(SetNoteSink(std::move(sink))) {}
  ~ScopedNoteSink() { SetNoteSink(std::move(prev_)); }
  ScopedNoteSink(const ScopedNoteSink&) = delete;
  ScopedNoteSink& operator=(const ScopedNoteSink&) = delete;

 private:
  NoteSink prev_;
};
