#include "meshpage/readers_xml/model_dump.h"

#include <utility>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/parse/numbers.h"
#include "lib/settings/ini.h"
#include "lib/shell/s_exec.h"
#include "lib/text/strings.h"
#include "meshpage/io/obj_writer.h"

namespace {

uint64_t g_counter = 0;

bool WriteObj(const GonsA& model, const Text& path) { return Export_OBJ(model, path); }

DumpWriter g_writer = WriteObj;

}  // namespace

bool DumpQMO(const GonsA& model) {
  if (model.empty()) return false;
  const Text folder = GetDateFolder();
  const Text suffix = model.size() > 1 ? "." + ToRadixDigits(model.size(), 10) : Text();
  const Text path =
      AddSeparator(folder) + FormatNow("%H%M_") + PadLeft(ToRadixDigits(g_counter, 10), 4, '0') + suffix + ".qmo";
  if (g_counter == 0 && IsPreferenceSet("open_dump_qmo")) OpenFolderOrSayWhere(folder, "meshpage", "the dump folder");
  ++g_counter;
  return g_writer(model, path);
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
