#include "meshpage/archive/archive_readers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "meshpage/archive/zip_extract.h"
#include "meshpage/io/no_model_notes.h"
#include "meshpage/io/referenced_files.h"

namespace {

const std::vector<const char*> kZaeCandidates = {"dae"};
// "qmo" twice, as the list has always been; the second finds what the first found.
const std::vector<const char*> kZipCandidates = {"qmo", "dae", "3ds",  "obj", "x3d",   "x3dv", "ply",
                                                 "ac",  "mqo", "nxr",  "qmo", "qx3",   "wrl",  "amf",
                                                 "3mf", "model", "stl", "dxf", "qpx", "mbl", "mba"};

// Archives inside an archive, which are never candidates.
const std::vector<const char*> kNestedArchives = {"zip", "zae"};
// The most names the note of nested archives gives; the others are counted.
constexpr size_t kNestedNamed = 4;

// Why an archive gave no model when it holds archives: they are not
// opened. "pickup.zip is an archive inside the archive and is not opened",
// "a.zip and b.zae are archives inside ...", by name in alphabetical order.
void NoteNestedArchives(const TextList& tree) {
  TextList names;
  for (const Text& entry : tree) {
    // Subfolders end in a separator.
    if (entry.empty() || IsSeparator(entry.back())) continue;
    const Text ext = GetExtLower(entry);
    if (std::find(kNestedArchives.begin(), kNestedArchives.end(), ext) != kNestedArchives.end())
      names.push_back(GetFileName(entry));
  }
  if (names.empty()) return;
  std::sort(names.begin(), names.end());
  const size_t count = names.size();
  if (count > kNestedNamed) {
    names.resize(kNestedNamed);
    names.push_back(ToRadixDigits(count - kNestedNamed, 10) + " more");
  }
  const Text last = names.back();
  names.pop_back();
  const Text listed = names.empty() ? last : Join(names, ", ") + " and " + last;
  NoteWhyNoModel(listed + (count == 1 ? " is an archive inside the archive and is not opened"
                                      : " are archives inside the archive and are not opened"));
}

// The first file of each extension, in list order, until one gives a model.
GonsA ReadFirstOf(const Text& folder, const std::vector<const char*>& extensions, const ReadContext& context) {
  if (folder.empty()) return GonsA();
  // The tree is listed once; each extension picks from the same listing.
  const TextList tree = ListFolderTree(folder);
  std::vector<std::string> tried;
  for (const char* ext : extensions) {
    if (std::find(tried.begin(), tried.end(), ext) != tried.end()) continue;
    tried.push_back(ext);
    const TextList files = SelectFiles(tree, Text("*.") + ext);
    if (files.empty()) continue;
    GonsA model = context.Import(files.front());
    if (!model.empty()) return model;
  }
  NoteNestedArchives(tree);
  return GonsA();
}

GonsA ReadArchive(const ReadContext& context, const std::vector<const char*>& extensions, const char* reader) {
  const Text& path = context.Path();
  // This archive lies inside Depth() others: it is level Depth() + 1.
  if (context.Depth() >= kMaxArchiveNesting) {
    DumpLine(Text(reader) + "   archives nested more than " + std::to_string(kMaxArchiveNesting) + " deep   " + path);
    return GonsA();
  }
  if (!FileExists(path, false)) return GonsA();
  const Text folder = F_Stat(path).IsFile() ? ExtractZip(context.Source()) : path;
  if (folder.empty()) return GonsA();
  return ReadFirstOf(folder, extensions, context);
}

}  // namespace

GonsA ZAE_FileToGonsA(const ReadContext& context) { return ReadArchive(context, kZaeCandidates, "ZAE_FileToGonsA"); }

GonsA ZIP_FileToGonsA(const ReadContext& context) { return ReadArchive(context, kZipCandidates, "ZIP_FileToGonsA"); }

GonsA ReadFirstDae(const Text& folder, const ReadContext& context) {
  return ReadFirstOf(folder, kZaeCandidates, context);
}

GonsA ReadFirstModel(const Text& folder, const ReadContext& context) {
  return ReadFirstOf(folder, kZipCandidates, context);
}
