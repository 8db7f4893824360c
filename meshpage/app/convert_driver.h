// The conversion of one model file: read it, stop when it has nothing to
// draw (no faces or lines, no extent), leave out what names values that are
// not finite, make a fresh time-stamped output folder, merge duplicate
// values, compute normals, copy its textures beside the output, write the
// ".qmo" text and the page, and open the folder in the file explorer.
//
//   if (!ConvertFile(path)) ...   // the error stream has said why
#pragma once
#include <cstddef>

#include "lib/folders/fresh_names.h"
#include "lib/text/text.h"
#include "meshpage/model/gons.h"

// False when the ".qmo" text or the page was not written. A file that gives
// nothing to write gets one line on the error stream: the reason (not found,
// not readable, no model read from it, nothing to draw, not enough memory to
// convert it) and the path.
bool ConvertFile(const Text& path);

// NewTimeFolder of the date folder: "<date folder>/%H%M%S", "_1" ... after
// a conversion in the same second; taken and held until the conversion ends.
FreshName NewOutputFolder();

// What DropNonFinite left out.
struct NonFiniteDrops {
  size_t faces = 0;
  size_t lines = 0;
  size_t noVertex = 0;       // faces with a corner that names no vertex
  size_t noVertexLines = 0;  // polylines with a point that names no vertex
  size_t fewCorners = 0;     // faces of fewer than three corners (that name their vertices)
};
// The model without the faces that name a vertex with a coordinate that is
// not finite (NaN, an infinity) or a texture coordinate that is not finite as
// the model text holds it (float), and without the polylines that name such
// a vertex; a corner naming a normal that is not finite forgets it (the
// conversion computes the normals afresh). A face with a corner that names
// no vertex of its part (a reader's kNoVertex, or an index outside the list)
// is left out too and counted apart, and so is a polyline with a point that
// names no vertex (Pack would draw it to the origin); a texture coordinate or normal index
// that names none of the part's only loses that reference. A face of fewer
// than three corners (never drawn: the model text writes it as a comment) is
// left out and counted apart as well: one that also names no vertex counts
// as naming none, one that also names a value that is not finite as one of
// fewer corners. The values no longer named go in PackAll. A model with only
// finite values, whose corners name values of their parts in faces of three
// corners or more, comes back as it was. Taken by value as RenameTextures is.
GonsA DropNonFinite(GonsA model, NonFiniteDrops& dropped);

// The distinct texture paths of the parts that name existing files by full
// paths (IsFullPath: what the readers found), in part order.
TextList GetTextures(const GonsA& model);
// Every part whose texture is an entry of oldPaths gets the entry of newPaths
// at the same position (the first matching entry wins). The model is taken
// by value: a caller that gives it up (std::move) has it changed in place.
GonsA RenameTextures(GonsA model, const TextList& oldPaths, const TextList& newPaths);
// Copies the model's image textures into the folder of the output path under
// safe 7-bit names (distinct per source file, and none that a name kept for a
// texture not used would load) and points the parts at the copies. A found
// texture that is not an image file, or whose copy fails, is treated as one
// not found: "texture not an image: <name>: <model path>" ("texture in a
// format the page cannot show (SGI image): ..." for an image of such a
// format) or "texture not copied: <name>: <model path>" on the error stream
// once per conversion for
// each name a model gives it (ReferencesTo, with the model that names it; the
// path itself and the model's name outside a lookup scope), and the parts keep
// the first name as the model wrote it (KeptTextureName), so that no folder
// of this machine reaches the model text. A TGA texture is taken from a PNG,
// JPEG or BMP file of its name beside it; without one it is written as a PNG
// (browsers draw no TGA), or copied as it is when it cannot be read. Taken by
// value as RenameTextures is. begun, when given, gets the path of each copy
// before it is written, for a conversion that ends early to take back.
GonsA CopyTextures(GonsA model, const Text& outputPath, TextList* begun = nullptr);
// Opens the folder in the file explorer; a failure is reported, never fatal:
// "meshpage: the output folder could not be opened: <path>" tells the user
// where the output is.
void OpenWithExplorer(const Text& folder);
