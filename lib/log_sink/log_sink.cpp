#include "lib/log_sink/log_sink.h"

#include <utility>

namespace {
LogSink& Sink() {
  static LogSink& sink = *new LogSink;  // records may come from the lists run at exit
  return sink;
}
// A record written while a record is being written (a folder the dump log
// cannot create, say) is dropped: the log never re-enters itself.
bool g_inside = false;

bool Forward(const Text& text) {
  LogSink& sink = Sink();
  if (!sink || g_inside) return false;
  g_inside = true;
  bool ok = sink(text);
  g_inside = false;
  return ok;
}
}  // namespace

LogSink SetLogSink(LogSink sink) { return std::exchange(Sink(), std::move(sink)); }

bool DumpLine(const Text& text) { return Forward(text); }

bool DbgLog(const Text& text) { return Forward(text); }
