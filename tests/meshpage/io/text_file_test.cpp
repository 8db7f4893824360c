#include "meshpage/io/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "meshpage/model/parallel_blocks.h"
#include "platform/clock.h"
#include "tests/support/scratch.h"
#include "tests/support/small_disk.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  Text Path(const std::string& name) const { return scratch_.Join(name); }

  testsupport::Scratch scratch_;
  plat::FakeClock clock_{1700000000, 0};
  plat::ScopedClock scoped_{&clock_};
  TextList log_;
  ScopedLogSink sink_{[this](const Text& r) {
    log_.push_back(r);
    return true;
  }};
};

TextList CutWithCursor(const Text& text) {
  TextList out;
  std::string_view line;
  for (LineCursor c(text); c.Next(line);) out.emplace_back(line);
  return out;
}

TEST(LineCutTest, LinesAsTheLineReadersSeeThem) {
  struct Case {
    Text text;
    TextList lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\nc", {"a", "b", "c"}},
      {"a\rb\rc", {"a", "b", "c"}},
      {"abc", {"abc"}},
      {"abc\r\n", {"abc"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"", {}},
      {"\r\n", {""}},
      // Each line ends at CR LF, LF or a lone CR, whatever the others end with.
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"v 1\nv 2\r\nv 3\nv 4\rv 5\n", {"v 1", "v 2", "v 3", "v 4", "v 5"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR: two line ends
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\r\nb\r", {"a", "", "b"}},
      {"\n\r\n\r", {"", "", ""}},
      // A line that begins with a quote runs to the closing quote, across line ends.
      {"\"x\r\ny\" z\r\nw\r\n", {"\"x\r\ny\" z", "w"}},
      {"'p\nq' r\ns", {"'p\nq' r", "s"}},
      {"a\r\n\"never closed\r\nb\r\n", {"a", "\"never closed\r\nb\r\n"}},
      // After a quoted run the line ends at the next line end, as any line does.
      {"\"a\"\nb\r\nc\r\nd", {"\"a\"", "b", "c", "d"}},
      {"\"a\r\nb\"\rc\nd", {"\"a\r\nb\"", "c", "d"}},
      {"'a' x\r\n\r\n", {"'a' x", ""}},
      // A quote inside a line is plain text.
      {"x \"y\r\nz\"\r\n", {"x \"y", "z\""}},
  };
  for (const auto& c : cases) {
    TextFile f;
    f.SetText(c.text);
    EXPECT_EQ(f.GetLines(), c.lines) << c.text;
    EXPECT_EQ(CutWithCursor(c.text), c.lines) << c.text;
  }
}

// Cut at CR LF pairs only, a text of one line too, as SplitLines cuts at "\r\n".
TEST(LineCutTest, PairsOnly) {
  struct Case {
    Text text;
    TextList lines;
  } cases[] = {
      {"abc\r\n", {"abc"}},
      {"a\nb\rc\r\n", {"a\nb\rc"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\"x\r\ny\" z\r\nw", {"\"x\r\ny\" z", "w"}},
      {"\"a\"\nb\r\nc", {"\"a\"\nb", "c"}},  // after a quoted run, on to the next pair
      {"\r\n", {""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TextList lines;
    std::string_view line;
    for (LineCursor cursor = LineCursor::AtPairs(c.text); cursor.Next(line);) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(lines, SplitLines(c.text, true)) << c.text;
  }
}

// Runs on several threads (the lines of a text without quotes are counted
// block by block): blocks of whole lines, walked one by one, give the lines
// of the whole text, on 1, 2 and 8 threads (texts with quotes are cut line by
// line, the others by a search per block).
TEST(LineCutTest, BlocksHoldTheSameLines) {
  const Text texts[] = {
      "a\r\nb\r\n",
      "a\nb\nc",
      "a\rb\rc\r",
      "a\r\nb\nc\r\n\r\nd",
      "abc\r\n",
      "\n\n\r\r\n",
      "a\r\r\nb\r\n\r",
      "\r\n\r\n\r\nxy\r\n",
      "x\ry\nz\r\n",
      "long line\nshort\n\nlonger line\r",
      "\"x\r\ny\" z\r\nw\r\n",
      "'p\nq' r\ns\n't'",
      "a\r\n\"never closed\r\nb\r\n",
      "\"a\"\nb\r\nc\r\nd",
      "a\r\nb\r\n\"q\"\n",
      "\"a\"\r\r\n\"b\"\n",
      // Mixed line ends: no block begins between the CR and LF of a pair.
      "a\n\rb\r\nc\rd\n",
      "\r\n\n\r\r\n\r",
      "v 1\r\nv 2\nv 3\rv 4\r\n\r\n",
      "'a'\r\nb\n\"c\"\rd\r\n",
      "x \"y\r\nz\"\r\nv 1 2 3\r\n\r\nf 1 2 3",
      "",
  };
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    for (const Text& text : texts) {
      const TextList all = CutWithCursor(text);
      // From the text's start and from each later line start on.
      LineCursor skipper(text);
      std::string_view skipped;
      for (size_t skip = 0; skip <= all.size(); ++skip) {
        const size_t from = std::min(skipper.Offset(), text.size());
        const TextList whole(all.begin() + static_cast<std::ptrdiff_t>(skip), all.end());
        if (skip < all.size()) skipper.Next(skipped);
        for (size_t bytes = 1; bytes <= text.size() + 1; ++bytes) {
          SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(text) << " from " << from
                                          << ", blocks of " << bytes << ", " << threads << " threads");
          const std::vector<LineBlock> blocks = CutLineBlocks(text, bytes, from);
          TextList lines;
          size_t begin = from;
          for (const LineBlock& b : blocks) {
            EXPECT_EQ(b.begin, begin);
            EXPECT_EQ(b.firstLine, lines.size());
            if (&b != &blocks.back()) {
              EXPECT_GE(b.end - b.begin, bytes);
            }
            size_t n = 0;
            std::string_view line;
            for (LineCursor c = LineCursor::Slice(text, b); c.Next(line); ++n) lines.emplace_back(line);
            EXPECT_EQ(n, b.lines);
            begin = b.end;
          }
          if (!blocks.empty()) {
            EXPECT_EQ(begin, text.size());
          }
          EXPECT_EQ(lines, whole);
        }
      }
    }
  }
  SetWorkerThreads(0);
}

TEST(LineCutTest, TextAndLinesReplaceEachOther) {
  TextFile f;
  f.SetLines({"one"});
  EXPECT_EQ(f.GetLines(), TextList{"one"});  // lines given by SetLines stay
  EXPECT_EQ(f.GetText(), "one\r\n");
  f.SetText("x\r\ny");
  EXPECT_EQ(f.GetText(), "x\r\ny");
  EXPECT_EQ(f.GetLines(), (TextList{"x", "y"}));
  EXPECT_EQ(f.GetText(), "x\r\ny\r\n");
  f.SetLines({"p", "q"});
  f.SetPath("somewhere");
  EXPECT_EQ(f.RawText(), "p\r\nq\r\n");  // SetPath fills the text from the lines
  EXPECT_TRUE(f.Clear());
  EXPECT_EQ(f.GetText(), "");
  EXPECT_EQ(f.Path(), "");
}

TEST_F(TextFileTest, ReadsFilesWhateverTheirLineEnds) {
  scratch_.Write("crlf.txt", "a\r\nb\r\n");
  scratch_.Write("lf.txt", "a\nb\nc");
  scratch_.Write("quote.txt", "\"open\r\nrest\r\nmore");
  scratch_.Write("mixed.txt", "a\nb\r\nc\rd\n");
  EXPECT_EQ(ReadTextLines(Path("crlf.txt")), (TextList{"a", "b"}));
  EXPECT_EQ(ReadTextLines(Path("lf.txt")), (TextList{"a", "b", "c"}));
  EXPECT_EQ(ReadTextLines(Path("mixed.txt")), (TextList{"a", "b", "c", "d"}));
  EXPECT_EQ(ReadTextLines(Path("quote.txt")), (TextList{"\"open\r\nrest\r\nmore"}));
}

TEST_F(TextFileTest, DecodesUtf8IntoCodePage932) {
  scratch_.Write("jp.txt", "\xEF\xBB\xBF" "v 1\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n");
  EXPECT_EQ(ReadTextLines(Path("jp.txt")), (TextList{"v 1", "日本"}));
}

TEST_F(TextFileTest, EmptyAndMissingFilesGiveNoLinesAtOnce) {
  scratch_.Write("empty.txt", "");
  TextFile f;
  EXPECT_TRUE(f.Load(Path("empty.txt")));
  EXPECT_TRUE(f.GetLines().empty());
  EXPECT_TRUE(f.Load(Path("missing.txt")));
  EXPECT_EQ(f.Path(), Path("missing.txt"));
  EXPECT_TRUE(ReadTextLines(Path("missing.txt")).empty());
  EXPECT_EQ(clock_.slept_total(), 0u);
  EXPECT_TRUE(log_.empty());
}

TEST_F(TextFileTest, SaveUtf8WritesMarkLinesAndCrLf) {
  EXPECT_TRUE(SaveUTF8(Path("two.txt"), {"a", "日本"}, true));
  EXPECT_EQ(scratch_.Read("two.txt"), "\xEF\xBB\xBF" "a\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n");
  EXPECT_TRUE(SaveUTF8(Path("plain.txt"), {"x"}, false));
  EXPECT_EQ(scratch_.Read("plain.txt"), "x\r\n");
  // No lines: a zero-byte file, without the mark.
  scratch_.Write("empty.txt", "old");
  EXPECT_TRUE(SaveUTF8(Path("empty.txt"), {}, true));
  EXPECT_EQ(scratch_.Read("empty.txt"), "");
}

TEST_F(TextFileTest, SaveUtf8ReportsAFileThatCannotBeOpened) {
  const Text path = Path("no/such/folder/x.txt");
  EXPECT_FALSE(SaveUTF8(path, {"a"}, true));
  EXPECT_EQ(clock_.slept_total(), 0u);  // no waiting for what will not appear
  EXPECT_EQ(log_, TextList{"Can't open wb  " + path});
  EXPECT_FALSE(SaveUTF8("", {"a"}, true));
  EXPECT_EQ(log_.back(), "Can't open wb  ");
}

TEST_F(TextFileTest, SaveUtf8ReportsAFailedWrite) {
  if (std::FILE* f = std::fopen("/dev/full", "wb"))
    std::fclose(f);
  else
    GTEST_SKIP() << "no /dev/full";
  // The device takes the open and fails every write that reaches it.
  EXPECT_FALSE(SaveUTF8("/dev/full", TextList(1000, Text(100, 'x')), true));
  EXPECT_FALSE(SaveUTF8("/dev/full", {"short"}, false));  // caught at the close
}

TEST_F(TextFileTest, LineWriterSpansBlocksAndConvertsOnlyNonAsciiLines) {
  // Several megabytes: lines, text put straight into the block, and one piece
  // larger than a block, each kept in order across the block writes.
  Utf8LineWriter out(Path("big.txt"), true);
  ASSERT_TRUE(out.IsOpen());
  std::string expected = "\xEF\xBB\xBF";
  for (int i = 0; i < 60000; ++i) {
    if (i % 1000 == 7) {
      out.Line("日本 " + std::to_string(i));
      expected += "\xE6\x97\xA5\xE6\x9C\xAC " + std::to_string(i) + "\r\n";
    } else if (i % 2 == 0) {
      const std::string line(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
      out.Line(line);
      expected += line + "\r\n";
    } else {
      const std::string raw = "v " + std::to_string(i) + "\r\n";
      char* p = out.Reserve(64);
      out.Commit(std::copy(raw.begin(), raw.end(), p));
      expected += raw;
    }
    if (i == 30000) {
      const std::string huge(3u << 20, 'h');
      char* p = out.Reserve(huge.size());
      out.Commit(std::copy(huge.begin(), huge.end(), p));
      expected += huge;
    }
    if (i % 5000 == 11) {  // pieces written as they are, small and large
      const std::string piece(static_cast<size_t>(i % 3 == 0 ? 100 : 70000 + i), static_cast<char>('A' + i % 26));
      out.Write(piece);
      expected += piece;
    }
  }
  ASSERT_TRUE(out.Close());
  EXPECT_TRUE(scratch_.Read("big.txt") == expected);
}

TEST_F(TextFileTest, LineWriterReportsFailedOpensWritesAndCloses) {
  const Text path = Path("no/such/folder/x.txt");
  Utf8LineWriter missing(path, true);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(log_, TextList{"Can't open wb  " + path});
  missing.Line("a");
  missing.Commit(missing.Reserve(10) + 10);
  EXPECT_FALSE(missing.Close());

  if (std::FILE* f = std::fopen("/dev/full", "wb"))
    std::fclose(f);
  else
    GTEST_SKIP() << "no /dev/full";
  Utf8LineWriter big("/dev/full", false);
  for (int i = 0; i < 30000; ++i) big.Line(std::string(100, 'x'));  // block writes fail
  EXPECT_FALSE(big.Close());
  Utf8LineWriter small("/dev/full", true);
  small.Line("short");
  EXPECT_FALSE(small.Close());  // caught at the close
  Utf8LineWriter piece("/dev/full", false);
  piece.Write(std::string(1 << 17, 'p'));  // written as it is, and failing
  EXPECT_FALSE(piece.Close());
}

// The writer's file takes its name only at a Close that succeeds: before,
// and after a failed write or a writer not closed, the old file stands and no
// temporary file is left beside it.
TEST_F(TextFileTest, LineWriterReplacesTheFileOnlyWhenWhole) {
  enum class End { kClose, kDrop, kNoRoom };
  const struct {
    const char* what;
    End end;
    bool closed;
    const char* after;
  } cases[] = {
      {"closed", End::kClose, true, "\xEF\xBB\xBFnew\r\n"},
      {"not closed", End::kDrop, false, "old"},
      {"out of room", End::kNoRoom, false, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::SmallDisk disk(scratch_.Join("disk"), 8 * testsupport::SmallDisk::kPage);
    disk.Empty();
    const Text path = disk.Folder() + "/model.qmo";
    scratch_.Write("disk/model.qmo", "old");
    {
      Utf8LineWriter out(path, true);
      ASSERT_TRUE(out.IsOpen());
      out.Line("new");
      if (c.end == End::kNoRoom) {
        std::unique_ptr<testsupport::FileSizeLimit> limit;
        if (!disk.Mounted()) limit = std::make_unique<testsupport::FileSizeLimit>(4096);
        // Lines past the block and pieces past the room: a model text cut short.
        for (int i = 0; i < 20000; ++i) out.Line(std::string(100, 'f'));
        EXPECT_FALSE(out.Close());
      } else if (c.end == End::kClose) {
        EXPECT_EQ(scratch_.Read("disk/model.qmo"), "old");
        EXPECT_TRUE(out.Close());
      }
    }
    const std::string after = scratch_.Read("disk/model.qmo");
    EXPECT_TRUE(after == c.after) << after.size() << " bytes: " << after.substr(0, 20);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(disk.Folder())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"model.qmo"});
  }
}

TEST_F(TextFileTest, SaveAndSaveAsUtf8) {
  TextFile f;
  f.SetLines({"a", "日"});
  EXPECT_TRUE(f.Save(Path("cp.txt")));
  EXPECT_EQ(scratch_.Read("cp.txt"), "a\r\n\x93\xfa\r\n");
  EXPECT_TRUE(f.SaveAsUtf8(Path("u8.txt"), true));
  EXPECT_EQ(scratch_.Read("u8.txt"), "\xEF\xBB\xBF" "a\r\n\xE6\x97\xA5\r\n");
}

}  // namespace
