// The ZIP and ZAE model readers: models that arrive packed. Neither reads a
// model itself: each unpacks the archive (ExtractZip) into a fresh folder,
// looks for one candidate file per extension of its list, in the list's order,
// and hands each candidate to reader selection, which it is given, until one
// gives a model with parts. A folder given in place of an archive is searched
// as it is. Archives inside archives are opened at most four levels deep.
//
//   GonsA m = ZIP_FileToGonsA(path, ImportModel);   // no parts: nothing found
#pragma once
#include "lib/text/text.h"
#include "meshpage/model/gons.h"

// Reader selection as the archive readers call it.
using ModelImport = GonsA (*)(const Text& path);

// A COLLADA archive: the first ".dae" file of the folder tree.
GonsA ZAE_FileToGonsA(const Text& path, ModelImport import);
// Any ZIP archive: the first file of the first extension of the candidate list
// that gives a model ("qmo", "dae", "3ds", "obj", ... "stl", "dxf", ...).
GonsA ZIP_FileToGonsA(const Text& path, ModelImport import);

GonsA ReadFirstDae(const Text& folder, ModelImport import);
GonsA ReadFirstModel(const Text& folder, ModelImport import);

// How many archives may be open inside each other.
constexpr int kMaxArchiveNesting = 4;

// Marks one more archive level for its lifetime. A reader that opens an
// archive and may be called from inside another one holds one and gives up
// when Allowed() is false (a self-reproducing archive ends there).
class ArchiveNesting {
 public:
  ArchiveNesting() { ++depth_; }
  ~ArchiveNesting() { --depth_; }
  ArchiveNesting(const ArchiveNesting&) = delete;
  ArchiveNesting& operator=(const ArchiveNesting&) = delete;
  bool Allowed() const { return depth_ <= kMaxArchiveNesting; }

 private:
  static inline int depth_ = 0;
};
