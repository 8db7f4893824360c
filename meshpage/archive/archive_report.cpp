#include "meshpage/archive/archive_report.h"

#include <cstdio>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"

void ReportZip(const Text& what, const Text& name) { DumpLine("ExtractZip   " + what + "   " + name); }

void PrintErrorUtf8(const std::string& line) {
  const std::string out = line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void TellUserUtf8(const std::string& line) {
  PrintErrorUtf8("meshpage: " + line);
  DumpLine(FromUtf8(line));
}
