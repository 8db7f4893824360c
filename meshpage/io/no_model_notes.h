// Why a chosen file gave no model, in the words of the reader that found out.
// A reader (or an archive reader, for a file it unpacked) that recognises
// what it was handed and knows why it gives nothing notes it here: "binary
// PLY is not read, only ASCII PLY", "horse.ply is a binary PLY". Reader
// selection opens a scope for each file the user chose; when the file gives
// no model, the conversion's "no model read from it (...)" line gives the
// notes in place of its general reason.
//
//   const NoModelNotesScope notes;              // ImportModel holds one
//   NoteWhyNoModel("binary PLY is not read, only ASCII PLY");
//   Text why = Join(NoModelNotes(), "; ");
//
// Notes are kept in the order they came, each text once. Outside a scope a
// note is dropped.
#pragma once
#include "lib/text/text.h"

// Scopes nest: one made while another lives joins it. Made and ended on the
// thread that runs the conversion.
class NoModelNotesScope {
 public:
  NoModelNotesScope();
  ~NoModelNotesScope();
  NoModelNotesScope(const NoModelNotesScope&) = delete;
  NoModelNotesScope& operator=(const NoModelNotesScope&) = delete;

 private:
  bool outermost_;
};

// Keeps the note for the open scope (once per text).
void NoteWhyNoModel(const Text& note);
// The notes of the open scope, in the order they came; empty outside one.
TextList NoModelNotes();
