// The debug dump log: the tool set's diagnostic record.
//
// One text file per hour, <common documents>/Temp/Temp/DbgDump/<MB|WC>/%m%d_%H.txt,
// shared by every run of a program; one record per line: the time, a tab, the
// module's file name, a tab and the text with its line breaks made tabs. The
// wide program ("WC") writes UTF-16LE with FF FE, the narrow one ("MB") code
// page 932. The first record of a run queues the dump files older than ten
// days for deletion at exit. Library code reaches the log through
// lib/log_sink (DumpLine, DbgLog); the program installs it at start-up:
//
//   InstallDbgDump();
//   DumpLine(TX("Can't create ") + path);
#pragma once
#include "lib/text/text.h"

// Days after which the first record of a run queues an old dump file.
constexpr int kDbgDumpKeepDays = 10;

// <common documents>/Temp/Temp/DbgDump/ (with trailing separator).
Text DbgDumpFolder();

// Appends record bytes to the dump files of one run; the first write of each
// writer purges. The program has one (WriteDbgDump); tests make their own.
class DbgDumpWriter {
 public:
  // True when the file could be opened and the bytes written.
  bool Write(const Bytes& record);
  // The hour's file for a time: <program folder>/%m%d_%H.txt.
  static Text FileFor(int64_t time);

 private:
  bool firstRecord_ = true;
};

// The program's writer.
[[nodiscard]] bool WriteDbgDump(const Bytes& record);
// Builds one record from the text and appends it.
bool DbgDumpLine(const Text& text);
// What DbgLog does: DbgDumpLine under a lock flag of its own, nothing (false)
// when the current module is a library ("dll").
bool DbgDumpLog(const Text& text);
bool DbgDumpLog(const Text& modulePath, const Text& text);
// Makes the dump log the sink of DumpLine and DbgLog.
void InstallDbgDump();

#if !TW_NARROW
// Message-box styles as the callers write them (button set 0xF, icon 0xF0,
// default button 0xF00); the answers are IDOK 1 .. IDNO 7.
// Shows the box when the program has a main window (plat::UiHost),
// otherwise answers with the default button; logs question and answer.
int MessageBoxLog(const Text& text, unsigned flags, unsigned helpId = 0);
// The answer MessageBoxLog gives without a window.
int DefaultMessageBoxAnswer(unsigned flags);
// An alert on malformed input: the text white on red in the status message,
// the question sound and a wait of ms; 1.
int ErrorBeep(const Text& text, uint32_t ms);
#endif
