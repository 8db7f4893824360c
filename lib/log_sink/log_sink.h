// Where library code sends its debug-dump records.
//
// Paths, file input/output and folders report failures through DumpLine and
// DbgLog; the debug dump log (lib/log) writes them to its hourly files. The
// dump log itself needs paths and files, so instead of calling it directly the
// library calls whatever sink is installed here: the programs install the dump
// log at start-up (InstallDbgDump), tests install a recording sink, and with
// no sink the records are dropped.
#pragma once
#include <functional>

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
