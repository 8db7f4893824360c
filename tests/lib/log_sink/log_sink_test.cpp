#include "lib/log_sink/log_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LogSink, RecordsGoToTheInstalledSinkAndScopesRestoreIt) {
  TextList outer, inner;
  ScopedLogSink a([&](const Text& t) {
    outer.push_back(t);
    return true;
  });
  EXPECT_TRUE(DumpLine(TX("one")));
  {
    ScopedLogSink b([&](const Text& t) {
      inner.push_back(t);
      return false;  // the sink's own answer comes back
    });
    EXPECT_FALSE(DbgLog(TX("two")));
  }
  EXPECT_TRUE(DbgLog(TX("three")));
  EXPECT_EQ(outer, (TextList{TX("one"), TX("three")}));
  EXPECT_EQ(inner, (TextList{TX("two")}));
}

TEST(LogSink, WithoutASinkRecordsAreDropped) {
  ScopedLogSink none{LogSink()};
  EXPECT_FALSE(DumpLine(TX("lost")));
  EXPECT_FALSE(DbgLog(TX("lost")));
}

TEST(LogSink, ARecordMadeWhileWritingOneIsDropped) {
  TextList seen;
  ScopedLogSink sink([&](const Text& t) {
    seen.push_back(t);
    // Writing a record fails and reports that failure: it must not loop.
    EXPECT_FALSE(DumpLine(TX("nested ") + t));
    return true;
  });
  EXPECT_TRUE(DumpLine(TX("outer")));
  EXPECT_EQ(seen, TextList{TX("outer")});
  // The guard is released: the next record goes through again.
  EXPECT_TRUE(DbgLog(TX("next")));
  EXPECT_EQ(seen.size(), 2u);
}

// A note is said once a run, through the program's sink; a note said while
// it is being said (the dump's first record names the temp folder) is not
// said again; without a sink it goes to the debug dump.
TEST(LogSink, NotesAreSaidOnceARun) {
  ForgetNotesSaid();
  TextList records;
  ScopedLogSink dump([&](const Text& t) {
    records.push_back(t);
    return true;
  });
  std::vector<std::string> said;
  {
    ScopedNoteSink sink([&](const std::string& line) {
      said.push_back(line);
      NoteToUser(line);  // telling it comes back here
    });
    for (const char* line : {"a", "b", "a", "b", "c"}) NoteToUser(line);
  }
  EXPECT_EQ(said, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(records.empty());
  NoteToUser("a");
  NoteToUser("d");
  EXPECT_EQ(records, TextList{TX("d")});
  ForgetNotesSaid();
  NoteToUser("a");
  EXPECT_EQ(records, (TextList{TX("d"), TX("a")}));
  ForgetNotesSaid();
}

}  // namespace
