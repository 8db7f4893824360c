#include "meshpage/readers_xml/model_dump.h"

#include <utility>

#include "lib/files/paths.h"
#include "lib/files/file_ops.h"
#include "lib/folders/folders.h"
#include "lib/folders/fresh_names.h"
#include "lib/log_sink/log_sink.h"
#include "lib/parse/numbers.h"
#include "lib/settings/ini.h"
#include "lib/shell/s_exec.h"
#include "lib/text/strings.h"
#include "meshpage/io/obj_writer.h"

namespace {

uint64_t g_counter = 0;

// How many numbers one dump tries while other runs hold the names.
constexpr int kDumpNames = 1000;

bool WriteObj(const GonsA& model, const Text& path) { return Export_OBJ(model, path); }

DumpWriter g_writer = WriteObj;

}  // namespace

bool DumpQMO(const GonsA& model) {
  if (model.empty()) return false;
  const Text folder = GetDateFolder();
  const Text suffix = model.size() > 1 ? "." + ToRadixDigits(model.size(), 10) : Text();
  const Text stem = AddSeparator(folder) + FormatNow("%H%M_");
  if (g_counter == 0 && IsPreferenceSet("open_dump_qmo")) OpenFolderOrSayWhere(folder, "meshpage", "the dump folder");
  // Other runs dump into the same folder with counters of their own: the
  // file's name is taken (made empty) before it is written, and one in use
  // gives the next number. A writer put in place of the file writer writes
  // no file and takes no name.
  const uint64_t first = g_counter;
  const auto name = [&](int n) {
    return stem + PadLeft(ToRadixDigits(first + static_cast<uint64_t>(n), 10), 4, '0') + suffix + ".qmo";
  };
  const bool toFile = g_writer == WriteObj;
  const FreshName taken = toFile ? TakeFirstFree(kDumpNames, FreshKind::kFile, name) : FreshName{name(0), 0, 0};
  g_counter = first + static_cast<uint64_t>(taken.number + 1);
  if (taken.path.empty()) {
    DumpLine("DumpQMO   no name taken   " + name(taken.number));
    return false;
  }
  if (g_writer(model, taken.path)) return true;
  if (toFile) RemoveFile(taken.path);
  return false;
}

bool DumpQMO(const Gons& part) {
  GonsA model;
  model.push_back(part);
  return DumpQMO(model);
}

bool DumpPart(Gons& part) {
  GonsA model;
  model.push_back(std::move(part));
  const bool written = DumpQMO(model);
  part = std::move(model.front());
  return written;
}

bool IsPreferenceSet(const Text& key) {
  const int64_t value = ReadInt64(GetPreference("is_" + key, "0"));
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF)) != 0;
}

uint64_t DumpCounter() { return g_counter; }

DumpWriter SetDumpWriter(DumpWriter writer) {
  const DumpWriter previous = g_writer;
  g_writer = writer ? writer : WriteObj;
  return previous;
}

void SetDumpCounterForTest(uint64_t counter) { g_counter = counter; }
