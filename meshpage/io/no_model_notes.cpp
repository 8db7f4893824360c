/*
 * Holds notes in one function-local static: only the outermost live scope clears it, at both start
 * and end; NoteWhyNoModel adds each new text only while a scope is open, and NoModelNotes returns
 * a copy.
 */
#include "meshpage/io/no_model_notes.h"

#include <algorithm>

namespace {

struct Notes {
  bool open = false;
  TextList notes;
};

Notes& Current() {
  static Notes notes;
  return notes;
}

}  // namespace

NoModelNotesScope::NoModelNotesScope() : outermost_(!Current().open) {
  if (outermost_) Current() = Notes{true, {}};
}

NoModelNotesScope::~NoModelNotesScope() {
  if (outermost_) Current() = Notes();
}

void NoteWhyNoModel(const Text& note) {
  Notes& n = Current();
  if (!n.open || note.empty()) return;
  if (std::find(n.notes.begin(), n.notes.end(), note) == n.notes.end()) n.notes.push_back(note);
}

TextList NoModelNotes() { return Current().notes; }
