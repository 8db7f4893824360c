/*
 * Writes the archive code's failure lines to the debug dump.
 */
#include "meshpage/archive/archive_report.h"

#include "lib/log_sink/log_sink.h"

void ReportZip(const Text& what, const Text& name) { DumpLine("ExtractZip   " + what + "   " + name); }
