/*
 * Checks that NoteWhyNoModel keeps notes only while a NoModelNotesScope lives: nested scopes share
 * the outermost one's list, which keeps first-seen order and drops repeats and empty notes.
 */
#include "meshpage/io/no_model_notes.h"

#include <gtest/gtest.h>

TEST(NoModelNotes, KeptInOrderOnceWhileTheOutermostScopeLives) {
  NoteWhyNoModel("before any scope");
  EXPECT_TRUE(NoModelNotes().empty());
  {
    const NoModelNotesScope outer;
    NoteWhyNoModel("a.ply is a binary PLY");
    {
      const NoModelNotesScope inner;  // joins the outer scope
      NoteWhyNoModel("b.ply is a binary PLY");
      NoteWhyNoModel("a.ply is a binary PLY");
      NoteWhyNoModel("");
    }
    EXPECT_EQ(NoModelNotes(), (TextList{"a.ply is a binary PLY", "b.ply is a binary PLY"}));
  }
  EXPECT_TRUE(NoModelNotes().empty());
  // The outer scope's end emptied the list, and a new scope starts with nothing carried over.
  const NoModelNotesScope next;
  EXPECT_TRUE(NoModelNotes().empty());
}
