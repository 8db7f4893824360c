// A reader entry run on a file by path, as reader selection runs it on the
// file the user chose, but with no way back into reader selection: a file an
// archive reader unpacks gives no model.
//
//   const GonsA model = testsupport::ReadFile(PLY_ToGonsA, path);
//   const GonsA lean = testsupport::ReadFile(STL_FileToGonsA, path, {.normalsRedone = true});
//
// Header only, for meshpage's tests, fuzz targets and benchmarks (the test
// support library is shared with pagelift's and links no reader).
#pragma once
#include "lib/text/text.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

namespace testsupport {

inline GonsA ReadFile(ReaderEntry entry, const Text& path, const ReadOptions& options = {}) {
  ModelSource source(path);
  return entry(ReadContext(source, nullptr, 0, options));
}

}  // namespace testsupport
