// The archive reader on crafted archives: the input is a ZIP file that the
// ZIP reader unpacks (in process: no tool is on PATH) and whose candidate
// files go through reader selection, archives inside archives included.
// Nothing may be written outside the program's work folder. The ".zip" and
// ".zae" files inside, which are not opened, are named only when nothing
// gives a model, in one short note.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "lib/folders/fresh_names.h"
#include "lib/log_sink/log_sink.h"
#include "meshpage/app/reader_selection.h"
#include "meshpage/archive/archive_readers.h"
#include "meshpage/archive/unpack_budget.h"
#include "meshpage/archive/zip_archive.h"
#include "meshpage/io/no_model_notes.h"
#include "platform/file_tree.h"

namespace {

namespace fs = std::filesystem;

// A private folder with the temp and documents folders in it; the work
// folder is <root>/tmp/Tarnwell.tmp/<program>.
struct FuzzRoot {
  fs::path root;
  std::string input;

  FuzzRoot() {
    root = fs::temp_directory_path() / ("tw-archive-fuzz-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "docs");
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    setenv("TARNWELL_COMMON_DOCUMENTS", (root / "docs").c_str(), 1);
    setenv("TARNWELL_REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
    setenv("PATH", "", 1);
    input = (root / "in.zip").string();
    // Small limits keep each run quick; the rules are the same.
    ZipLimits limits;
    limits.minTotalBytes = 4 << 20;
    limits.maxEntries = 2000;
    SetZipLimits(limits);
    SetLogSink([](const Text&) { return true; });
  }
  ~FuzzRoot() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Names below folder other than the allowed ones.
  static bool OnlyThese(const fs::path& folder, const std::set<std::string>& allowed) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (!allowed.count(e.path().filename().string())) return false;
    return true;
  }
};

FuzzRoot& Root() {
  static FuzzRoot root;
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRoot& r = Root();
  plat::RemoveTree((r.root / "tmp" / "Tarnwell.tmp").string());
  {
    std::ofstream out(r.input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // One budget for everything the input unpacks, as in a conversion.
  const UnpackBudgetScope budget(r.input);
  ModelSource source(r.input);
  const NoModelNotesScope notes;
  const GonsA model = ZIP_FileToGonsA(ReadContext(source, &ImportModelAt, 0));
  for (const Text& note : NoModelNotes())
    if ((note.ends_with(" is an archive inside the archive and is not opened") ||
         note.ends_with(" are archives inside the archive and are not opened")) &&
        (!model.empty() || note.size() > 2048))
      __builtin_trap();
  // The folders it took are given up, as a conversion gives them up at its end.
  ReleaseTakenFolders();
  // Whatever the archive named, nothing landed beside the work folders.
  if (!FuzzRoot::OnlyThese(r.root, {"in.zip", "tmp", "docs", "registry.reg"}) ||
      !FuzzRoot::OnlyThese(r.root / "tmp", {"Tarnwell.tmp"}))
    __builtin_trap();
  return 0;
}
