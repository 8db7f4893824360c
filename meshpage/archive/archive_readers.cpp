#include "meshpage/archive/archive_readers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/log_sink/log_sink.h"
#include "meshpage/app/referenced_files.h"
#include "meshpage/archive/zip_extract.h"

namespace {

const std::vector<const char*> kZaeCandidates = {"dae"};
// "qmo" twice, as the list has always been; the second finds what the first found.
const std::vector<const char*> kZipCandidates = {"qmo", "dae", "3ds",  "obj", "x3d",   "x3dv", "ply",
                                                 "ac",  "mqo", "nxr",  "qmo", "qx3",   "wrl",  "amf",
                                                 "3mf", "model", "stl", "dxf", "qpx", "mbl", "mba"};

// The first file of each extension, in list order, until one gives a model.
GonsA ReadFirstOf(const Text& folder, const std::vector<const char*>& extensions, ModelImport import) {
  if (folder.empty()) return GonsA();
  // The tree is listed once; each extension picks from the same listing.
  const TextList tree = ListFolderTree(folder);
  std::vector<std::string> tried;
  for (const char* ext : extensions) {
    if (std::find(tried.begin(), tried.end(), ext) != tried.end()) continue;
    tried.push_back(ext);
    const TextList files = SelectFiles(tree, Text("*.") + ext);
    if (files.empty()) continue;
    GonsA model = import(files.front());
    if (!model.empty()) return model;
  }
  return GonsA();
}

GonsA ReadArchive(const Text& path, const std::vector<const char*>& extensions, ModelImport import,
                  const char* reader) {
  const ArchiveNesting level;
  if (!level.Allowed()) {
    DumpLine(Text(reader) + "   archives nested more than " + std::to_string(kMaxArchiveNesting) + " deep   " + path);
    return GonsA();
  }
  if (!FileExists(path, false)) return GonsA();
  const Text folder = F_Stat(path).IsFile() ? ExtractZip(path) : path;
  if (folder.empty()) return GonsA();
  return ReadFirstOf(folder, extensions, import);
}

}  // namespace

GonsA ZAE_FileToGonsA(const Text& path, ModelImport import) {
  return ReadArchive(path, kZaeCandidates, import, "ZAE_FileToGonsA");
}

GonsA ZIP_FileToGonsA(const Text& path, ModelImport import) {
  return ReadArchive(path, kZipCandidates, import, "ZIP_FileToGonsA");
}

GonsA ReadFirstDae(const Text& folder, ModelImport import) { return ReadFirstOf(folder, kZaeCandidates, import); }

GonsA ReadFirstModel(const Text& folder, ModelImport import) { return ReadFirstOf(folder, kZipCandidates, import); }
