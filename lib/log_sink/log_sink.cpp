#include "lib/log_sink/log_sink.h"

#include <set>
#include <utility>

#include "lib/text/encoding.h"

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

namespace {
NoteSink& Notes() {
  static NoteSink& sink = *new NoteSink;
  return sink;
}
std::set<std::string>& NotesSaid() {
  static std::set<std::string>& said = *new std::set<std::string>;
  return said;
}
}  // namespace

NoteSink SetNoteSink(NoteSink sink) { return std::exchange(Notes(), std::move(sink)); }

void NoteToUser(const std::string& utf8Line) {
  // Marked first: telling it may come back here (the dump's first record
  // names the temp folder).
  if (!NotesSaid().insert(utf8Line).second) return;
  if (Notes())
    Notes()(utf8Line);
  else
    DumpLine(FromUtf8(utf8Line));
}

void ForgetNotesSaid() { NotesSaid().clear(); }
