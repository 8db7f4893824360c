// ReadContext: what reader selection hands the reader it picks.
//
// A reader entry takes the context and returns the model (no parts when
// nothing was read); an archive reader unpacks and goes back for each file:
//
//   GonsA ZIP_Entry(const ReadContext& context) {
//     for (const Text& file : unpacked)
//       if (GonsA model = context.Import(file); !model.empty()) return model;
//     return GonsA();
//   }
//
// The context holds the model file as a read-once ModelSource, so the reader
// shares the bytes the content tests read already, and the way back into
// reader selection for the archive readers: Import runs reader selection on
// a file found inside the archive, one nesting level deeper than Depth.
// Readers that only take a path are wrapped as they are:
//
//   .entry = ByPath<X3D_FileToGonsA>        // GonsA (const Text& path)
//   .entry = BySource<STL_FileToGonsA>      // GonsA (ModelSource& source)
#pragma once
#include "lib/text/text.h"
#include "meshpage/io/model_source.h"
#include "meshpage/model/gons.h"

class ReadContext {
 public:
  // Reader selection at a nesting depth (0: the file the user chose).
  using ImportFn = GonsA (*)(const Text& path, int depth);

  ReadContext(ModelSource& source, ImportFn import, int depth)
      : source_(source), import_(import), depth_(depth) {}

  ModelSource& Source() const { return source_; }
  const Text& Path() const { return source_.Path(); }
  // How many archives this file lies inside.
  int Depth() const { return depth_; }
  // Reader selection for a file unpacked from this one; no parts without a way back.
  GonsA Import(const Text& path) const { return import_ ? import_(path, depth_ + 1) : GonsA(); }

 private:
  ModelSource& source_;
  ImportFn import_;
  int depth_;
};

using ReaderEntry = GonsA (*)(const ReadContext& context);

// An entry from a reader that takes the path.
template <GonsA (*Read)(const Text&)>
GonsA ByPath(const ReadContext& context) {
  return Read(context.Path());
}

// An entry from a reader that takes the read-once source.
template <GonsA (*Read)(ModelSource&)>
GonsA BySource(const ReadContext& context) {
  return Read(context.Source());
}
