#include "lib/log_sink/log_sink.h"

#include <gtest/gtest.h>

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

}  // namespace
