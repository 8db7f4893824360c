#include "lib/log/dbg_dump.h"

#include <cstdio>

#include "lib/filelists/filelists.h"
#include "lib/files/file_io.h"
#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/locks.h"
#include "lib/text/strings.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

#if TW_NARROW
constexpr Char kProgramFolder[] = "MB";
#else
constexpr Char kProgramFolder[] = u"WC";
#endif

// Set while a record is written: a record that the writing itself causes
// (a folder it cannot create) is dropped, so the log never re-enters itself.
bool g_writing = false;

Text RecordTime(int64_t now) { return FormatTime(now, TX("%Y/%m/%d %H:%M:%S")); }

Text ProgramDumpFolder() { return DbgDumpFolder() + kProgramFolder; }

Bytes HeaderBytes(int64_t now) {
  const Text fields = GetUserNameText() + TX("\t\t") + GetTempFolder() + TX("\t\t") + GetCurrentFolder() + TX("\t\t") +
                      GetModulePath() + TX("\t\t");
  Bytes bytes;
#if !TW_NARROW
  bytes = {0xFF, 0xFE};
#endif
  Bytes record = ToBytes(RecordTime(now) + TX("\t") + ReplaceLineBreaks(fields, TX("\t\t")) + TX("\r\n"));
  bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

bool WriteAll(std::FILE* file, const Bytes& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

class WritingFlag {
 public:
  WritingFlag() { g_writing = true; }
  ~WritingFlag() { g_writing = false; }
};

}  // namespace

Text DbgDumpFolder() {
  return RemoveSeparator(GetSpecialFolder(plat::kCsidlCommonDocuments)) + TX("/Temp/Temp/DbgDump/");
}

Text DbgDumpWriter::FileFor(int64_t time) {
  return AddSeparator(ProgramDumpFolder()) + FormatTime(time, TX("%m%d_%H")) + TX(".txt");
}

bool DbgDumpWriter::Write(const Bytes& record) {
  WritingFlag writing;
  const int64_t now = plat::GetClock().Now();
  const Text file = FileFor(now);
  if (firstRecord_) PurgeOldDumps(DbgDumpFolder() + TX(".txt"), kDbgDumpKeepDays);
  const Text folder = ProgramDumpFolder();
  // Not checked: the record's write below fails and says so.
  (void)CreateFolder(folder);
  // The hour's file has no year in its name: an old one of the same hour is
  // appended to, so it must not be purged with the others.
  if (firstRecord_) PurgeOldDumps(AddSeparator(folder) + TX(".txt"), kDbgDumpKeepDays, file);
  firstRecord_ = false;

  std::FILE* f = Open_File(file, "ab", 10);
  if (!f) return false;
  int64_t size = 0;
  bool ok = plat::OpenFileSize(f, size) == 0;
  if (ok && size == 0) ok = WriteAll(f, HeaderBytes(now));
  ok = ok && WriteAll(f, record);
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool WriteDbgDump(const Bytes& record) {
  static DbgDumpWriter writer;
  return writer.Write(record);
}

bool DbgDumpLine(const Text& text) {
  const Text record = RecordTime(plat::GetClock().Now()) + TX("\t") + GetFileName(GetModulePath()) + TX("\t") +
                      ReplaceLineBreaks(text, TX("\t\t")) + TX("\r\n");
  return WriteDbgDump(ToBytes(record));
}

bool DbgDumpLog(const Text& modulePath, const Text& text) {
  _MutexS_ lock;
  MutexGuard guard(&lock);
  if (GetExtLower(modulePath) == TX("dll")) return false;
  return DbgDumpLine(text);
}

bool DbgDumpLog(const Text& text) { return DbgDumpLog(GetModulePath(), text); }

void InstallDbgDump() {
  SetLogSink([](const Text& text) {
    if (g_writing) return false;
#if TW_NARROW
    return DbgDumpLine(text);
#else
    return DbgDumpLog(text);
#endif
  });
}
