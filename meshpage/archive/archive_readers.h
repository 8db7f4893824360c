// The ZIP and ZAE model readers: models that arrive packed. Neither reads a
// model itself: each unpacks the archive (ExtractZip) into a fresh folder,
// looks for one candidate file per extension of its list, in the list's order,
// and hands each candidate back to reader selection (ReadContext::Import, one
// nesting level deeper) until one gives a model with parts. A folder given in
// place of an archive is searched as it is. A ".zip" or ".zae" file inside
// is no candidate and is not opened; when nothing gives a model, the note of
// why (NoteWhyNoModel) names such files. A package inside (an AMF or 3MF
// file, which are ZIP archives) is read, archives nested at most four levels
// deep: one that already lies inside four others gives no model.
//
//   {.name = "ZIP", .zipSignature = true, .entry = ZIP_FileToGonsA}   // a reader table row
#pragma once
#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// A COLLADA archive: the first ".dae" file of the folder tree.
GonsA ZAE_FileToGonsA(const ReadContext& context);
// Any ZIP archive: the first file of the first extension of the candidate list
// that gives a model ("qmo", "dae", "3ds", "obj", ... "stl", "dxf", ...).
GonsA ZIP_FileToGonsA(const ReadContext& context);

// The same searches on a folder that is already unpacked; the candidates go
// to context.Import.
GonsA ReadFirstDae(const Text& folder, const ReadContext& context);
GonsA ReadFirstModel(const Text& folder, const ReadContext& context);

// How many archives may be open inside each other.
constexpr int kMaxArchiveNesting = 4;
