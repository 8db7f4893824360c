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
// Every reader reads its file from the source it is handed, never from disk
// again.
#pragma once
#include "lib/text/text.h"
#include "meshpage/io/model_source.h"
#include "meshpage/model/gons.h"

// What the caller does with the model next, so a reader can leave out work
// whose result would only be replaced.
struct ReadOptions {
  // The caller packs the model and then computes every part's normals
  // afresh (the conversion does): a reader may leave out its own normals
  // (the file's or computed ones) and its own packing. The model the
  // caller ends with is the same to the bit.
  bool normalsRedone = false;
};

class ReadContext {
 public:
  // Reader selection at a nesting depth (0: the file the user chose).
  using ImportFn = GonsA (*)(const Text& path, int depth, const ReadOptions& options);

  ReadContext(ModelSource& source, ImportFn import, int depth, ReadOptions options = {})
      : source_(source), import_(import), depth_(depth), options_(options) {}

  ModelSource& Source() const { return source_; }
  const Text& Path() const { return source_.Path(); }
  // How many archives this file lies inside.
  int Depth() const { return depth_; }
  const ReadOptions& Options() const { return options_; }
  // Reader selection for a file unpacked from this one (same options); no
  // parts without a way back.
  GonsA Import(const Text& path) const { return import_ ? import_(path, depth_ + 1, options_) : GonsA(); }

 private:
  ModelSource& source_;
  ImportFn import_;
  int depth_;
  ReadOptions options_;
};

using ReaderEntry = GonsA (*)(const ReadContext& context);
