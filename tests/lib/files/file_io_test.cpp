#include "lib/files/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "lib/files/file_lists.h"
#include "lib/files/file_records.h"
#include "platform/fs.h"
#include "tests/lib/files/files_test_util.h"
#include "tests/support/recording_meters.h"

namespace {

using FileIo = FilesFixture;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The running test program: opening it for writing fails with "text file
// busy", the error of a file that another program holds.
Text BusyFile() { return T(plat::ModulePath()); }

TEST_F(FileIo, OpenRetriesEveryTenthOfASecondWhileTheFileIsHeld) {
  const struct {
    int seconds;
    uint64_t sleptMs;
  } cases[] = {{0, 100}, {1, 1000}, {10, 10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    uint64_t before = clock.slept_total();
    EXPECT_EQ(Open_File(BusyFile(), "r+b", c.seconds), nullptr);
    EXPECT_EQ(clock.slept_total() - before, c.sleptMs);
  }
  scratch.Write("f", "x");
  std::FILE* f = Open_File(Path("f"), "rb", 10);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

// Other failures will not go away by waiting: they fail at once.
TEST_F(FileIo, OpenFailsAtOnceWhenTheFileIsNotHeld) {
  scratch.Write("file", "x");
  const struct {
    const char* what;
    Text path;
    const char* mode;
  } cases[] = {
      {"empty path", TX(""), "rb"},
      {"missing", Path("missing"), "rb"},
      {"missing folder", Path("no/dir/f"), "wb"},
      {"a file as folder", Path("file/f"), "wb"},
      {"folder", Dir(), "rb"},
      {"folder for writing", Dir(), "wb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open_File(c.path, c.mode, 10), nullptr);
  }
  EXPECT_EQ(clock.slept_total(), 0u);
}

TEST_F(FileIo, ReadsWholeFiles) {
  std::string big(200000, 'q');
  big[123456] = '\0';
  scratch.Write("big", big);
  scratch.Write("empty", "");
  EXPECT_EQ(ReadFileBytes(Path("big")), B(big));
  EXPECT_TRUE(ReadFileBytes(Path("empty")).empty());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(ReadFileBytes(Path("missing")).empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], TX("Can't open rb  ") + Path("missing"));
  EXPECT_EQ(clock.slept_total(), 0u);
}

// Only regular files are read whole: a folder, a device or a FIFO is refused,
// never read without end or blocked on.
TEST_F(FileIo, WholeFileReadsTakeRegularFilesOnly) {
  ASSERT_EQ(mkfifo(scratch.Join("fifo").c_str(), 0600), 0);
  const Text cases[] = {Dir(), Path("fifo"), TX("/dev/zero"), TX("/dev/null")};
  for (const Text& path : cases) {
    SCOPED_TRACE(U(path));
    log.lines.clear();
    EXPECT_EQ(Open_File(path, "rb", 10), nullptr);
    EXPECT_TRUE(ReadFileBytes(path).empty());
    EXPECT_EQ(log.lines, TextList{TX("Can't open rb  ") + path});
    EXPECT_TRUE(ReadTextFile(path).empty());
  }
  EXPECT_EQ(clock.slept_total(), 0u);
}

// A whole-file read stops at its limit: a larger file is refused, not read.
TEST_F(FileIo, WholeFileReadsAreBounded) {
  scratch.Write("ten", "0123456789");
  EXPECT_EQ(ReadFileBytes(Path("ten"), 10), B("0123456789"));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(ReadFileBytes(Path("ten"), 9).empty());
  EXPECT_EQ(log.lines, TextList{TX("Can't read rb  ") + Path("ten")});
  // 4 GiB without a byte on the disk: refused before anything is read.
  scratch.Write("sparse", "");
  ASSERT_EQ(truncate(scratch.Join("sparse").c_str(), static_cast<off_t>(kWholeFileLimit) + 1), 0);
  EXPECT_TRUE(ReadFileBytes(Path("sparse")).empty());
  EXPECT_TRUE(ReadTextFile(Path("sparse")).empty());
}

TEST_F(FileIo, ReadsToTheEndOfFilesWhoseSizeIsUnknown) {
  // /proc files report size 0 but have content.
  EXPECT_FALSE(ReadFileBytes(TX("/proc/self/status")).empty());
}

TEST_F(FileIo, WritesAreChecked) {
  EXPECT_TRUE(WriteFileBytes(Path("w"), B("abc")));
  EXPECT_EQ(scratch.Read("w"), "abc");
  EXPECT_TRUE(WriteFileBytes(Path("w"), Bytes()));
  EXPECT_EQ(scratch.Read("w"), "");
  EXPECT_FALSE(WriteFileBytes(Path("no/such/dir/w"), B("x")));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], TX("Can't open wb  ") + Path("no/such/dir/w"));
  // A full device: the write (or its close) fails and is reported.
  log.lines.clear();
  EXPECT_FALSE(WriteFileBytes(TX("/dev/full"), B("data")));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], TX("Can't write wb  /dev/full"));
}

// A size limit on written files for the life of a scope: a write beyond it
// fails (EFBIG) instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit old_;
  void (*signal_)(int);
};

// Files are rewritten through a temporary file beside them: a rewrite that
// fails (disk full, size limit) leaves the old content, the mode stays, and
// nothing is left behind.
TEST_F(FileIo, AFailedRewriteKeepsTheOldContent) {
  const std::string old = "old content, forty bytes of plain text..";
  const struct {
    const char* name;
    std::function<bool(const Text&)> write;
  } writers[] = {
      {"WriteFileBytes", [](const Text& p) { return WriteFileBytes(p, Bytes(100, 'n')); }},
      {"SaveUtf8Bom", [](const Text& p) { return SaveUtf8Bom(p, Text(100, TX('n')), true); }},
#if !TW_NARROW
      {"SaveTextFile", [](const Text& p) { return SaveTextFile(p, Text(100, u'n'), false); }},
      {"ConvertToUtf16File", [](const Text& p) { return ConvertToUtf16File(p); }},
#endif
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string name = std::string(w.name) + "/file";
    scratch.Write(name, old);
    ASSERT_EQ(chmod(scratch.Join(name).c_str(), 0640), 0);
    {
      FileSizeLimit limit(64);
      EXPECT_FALSE(w.write(Path(name)));
    }
    EXPECT_EQ(scratch.Read(name), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Join(w.name)), {}), 1);
    EXPECT_TRUE(w.write(Path(name)));
    EXPECT_NE(scratch.Read(name), old);
    struct stat st;
    ASSERT_EQ(stat(scratch.Join(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// A link is written through, as an open for writing would: the link stays.
TEST_F(FileIo, RewritesFollowLinksAndRefuseReadOnlyFiles) {
  scratch.Write("target", "old");
  ASSERT_EQ(symlink(scratch.Join("target").c_str(), scratch.Join("link").c_str()), 0);
  EXPECT_TRUE(WriteFileBytes(Path("link"), B("new")));
  EXPECT_EQ(scratch.Read("target"), "new");
  struct stat st;
  ASSERT_EQ(lstat(scratch.Join("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A read-only file is not replaced.
  scratch.Write("readonly", "kept");
  ASSERT_EQ(chmod(scratch.Join("readonly").c_str(), 0444), 0);
  EXPECT_FALSE(WriteFileBytes(Path("readonly"), B("new")));
  EXPECT_EQ(scratch.Read("readonly"), "kept");
  // New files get the usual mode for new files.
  const mode_t mask = umask(022);
  EXPECT_TRUE(WriteFileBytes(Path("fresh"), B("x")));
  umask(mask);
  ASSERT_EQ(stat(scratch.Join("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FileIo, SavesUtf8WithOrWithoutMark) {
  EXPECT_TRUE(SaveUtf8Bom(Path("m"), TX(""), true));
  EXPECT_EQ(scratch.Read("m"), "\xEF\xBB\xBF");
  EXPECT_TRUE(SaveUtf8Bom(Path("n"), TX(""), false));
  EXPECT_TRUE(scratch.Exists("n"));
  EXPECT_EQ(scratch.Read("n"), "");
  EXPECT_TRUE(SaveUtf8Bom(Path("j"), TX("日本\r\nx"), true));
  EXPECT_EQ(scratch.Read("j"), S8(u8"\uFEFF日本\r\nx"));
}

TEST_F(FileIo, ReadsTextInAnyEncoding) {
  scratch.Write("u8", S8(u8"\uFEFFあい\r\nう\r\n"));
  scratch.Write("sj", "\x82\xa0\x82\xa2\r\n\x82\xa4");  // あい / う in Shift_JIS
  scratch.Write("u16", std::string("\xFF\xFE\x42\x30\x44\x30\r\0\n\0\x46\x30", 12));
  for (const char* name : {"u8", "sj", "u16"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadTextFile(Path(name)).substr(0, Text(TX("あい")).size()), TX("あい"));
    EXPECT_EQ(ReadLines(Path(name)), (TextList{TX("あい"), TX("う")}));
  }
  EXPECT_EQ(ReadTextFile(Path("missing")), TX(""));
  TextList lines = {TX("old")};
  EXPECT_TRUE(ReadLines(Path("missing"), lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(log.lines.empty());
}

#if !TW_NARROW
TEST_F(FileIo, ArchiveTextByMarkAndDeclaration) {
  EXPECT_EQ(ReadTextArchive(B(std::string("\xFF\xFE\0\0a\0", 6)), false), u"");
  EXPECT_EQ(ReadTextArchive(B(std::string("\xFE\xFF\0a\0b", 6)), false), u"ab");
  EXPECT_EQ(ReadTextArchive(B("\xEF\xBB\xBFx\xC3\xA9"), false), u"xé");
  EXPECT_EQ(ReadTextArchive(B(std::string("a\0b\0", 4)), true), std::u16string(u"ab"));
  // An XML declaration naming UTF-8 wins over the content test.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\xE3\x81\x82</a>";
  EXPECT_EQ(ReadTextArchive(B(xml), false), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>あ</a>");
  EXPECT_EQ(ReadTextArchive(B("\x82\xa0"), false), u"あ");
}

TEST_F(FileIo, ArchiveTextBigEndianAndZeroUnits) {
  EXPECT_EQ(ReadTextArchive(B(std::string("\xFE\xFF\0a\0\0\0b", 8)), false), u"a");
  // A last odd byte pairs with a zero.
  EXPECT_EQ(ReadTextArchive(B(std::string("\xFE\xFF\0a\x01", 5)), false), u"a\u0100");
  EXPECT_EQ(ReadTextArchive(B(std::string("\xFF\xFE" "a\0\x01", 5)), false), u"a\u0001");
  EXPECT_EQ(ReadTextArchive(B(std::string("\xEF\xBB\xBF" "a\0b", 6)), false), u"a");
}

// The declaration counts only in the first ten lines of the text as code page
// 932 reads it; "\x82\xa0" is a Shift_JIS character and two bad UTF-8 bytes.
TEST_F(FileIo, ArchiveTextDeclarationInTheFirstTenLines) {
  auto lines = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "l\r\n";
    return s;
  };
  auto text = [](int n, const std::u16string& rest) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s += u"l\r\n";
    return s + rest;
  };
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  const std::u16string declW = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  const struct {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"tenth line", lines(9) + decl + "\x82\xa0", text(9, declW + u"\uFFFD\uFFFD")},
      {"tenth line, no end", lines(9) + decl.substr(0, decl.size() - 2), text(9, declW.substr(0, declW.size() - 2))},
      {"eleventh line", lines(10) + decl + "\x82\xa0", text(10, declW + u"あ")},
      // A lead byte takes the CR with it: ten CR LF bytes, yet the declaration
      // is on line ten.
      {"CR in a character", lines(9) + "\x81\r\n" + decl + "\x82\xa0",
       text(9, u"\uFFFD\r\n" + declW + u"\uFFFD\uFFFD")},
      {"CR in a character, line eleven", lines(9) + "\x81\r\nl\r\n" + decl + "\x82\xa0",
       text(9, u"\uFFFD\nl\r\n" + declW + u"あ")},
      {"after a zero", lines(1) + std::string(1, '\0') + decl + "\x82\xa0", text(1, u"")},
      // "\x81x" is one character: no "xml" in the text.
      {"xml inside a character", "<?\x81xml encoding=\"UTF-8\"?>\x82\xa0",
       u"<?\u300Fml encoding=\"UTF-8\"?>あ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadTextArchive(B(c.bytes), false), c.text);
  }
}

TEST_F(FileIo, ArchiveTextWrittenInCodePage932WhenNothingIsLost) {
  EXPECT_EQ(WriteTextToArchive(u"日本", false), B("\x93\xfa\x96\x7b"));
  EXPECT_EQ(WriteTextToArchive(u"aΩ", false), B("a\x83\xB6"));
  EXPECT_EQ(WriteTextToArchive(u"€", false), B(std::string("\xFF\xFE\xAC\x20", 4)));
  EXPECT_EQ(WriteTextToArchive(u"a\u00e9", false), B(std::string("\xFF\xFE" "a\0\xe9\0", 6)));
  EXPECT_EQ(WriteTextToArchive(u"ab", true), B(std::string("a\0b\0", 4)));
}

TEST_F(FileIo, TextFilesAndLines) {
  EXPECT_TRUE(SaveTextFile(Path("t"), u"x\u00e9", false));
  Text text;
  EXPECT_TRUE(LoadTextFile(Path("t"), text));
  EXPECT_EQ(text, u"x\u00e9");
  EXPECT_TRUE(SaveTextFile(Path("r"), u"ab", true));
  EXPECT_EQ(scratch.Read("r"), std::string("\xFF\xFE" "a\0b\0", 6));
  EXPECT_FALSE(LoadTextFile(Path("missing"), text));
  EXPECT_TRUE(text.empty());
  scratch.Write("empty", "");
  EXPECT_FALSE(LoadTextFile(Path("empty"), text));
  EXPECT_FALSE(SaveTextFile(Path("no/dir/t"), u"a", false));

  TextList lines = {u"keep"};
  EXPECT_TRUE(SerializeLines(B("a\r\nb\r\n"), lines, false));
  EXPECT_EQ(lines, (TextList{u"keep", u"a", u"b"}));
  // A line that already ends in "\r\n" gets no second one.
  EXPECT_EQ(SerializeLines(TextList{u"a", u"b\r\n", u"c"}, false), B("a\r\nb\r\nc\r\n"));

  TextList head = {u"old"};
  EXPECT_TRUE(ReadLinesText(B(";Width\r\n10\n;Height"), head, 5));
  EXPECT_EQ(head, (TextList{u";Width", u"10", u";Height", u"", u""}));
  // A count from a file is bounded by the bytes there: no list of 2^40 lines.
  TextList few;
  EXPECT_TRUE(ReadLinesText(B("a\nb"), few, size_t{1} << 40));
  ASSERT_LE(few.size(), 4u);
  EXPECT_EQ(few[0], u"a");
  EXPECT_EQ(few[1], u"b");
  EXPECT_EQ(WriteLinesText(TextList{u"ab", u"\u0141c", u"z"}, 2), B("abAc"));
}

TEST_F(FileIo, FileWaitForReadingAndWriting) {
  scratch.Write("f", "x");
  std::FILE* f = FileWait(Path("f"), FileWaitMode::kRead);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(FileWait(Path("missing"), FileWaitMode::kRead), nullptr);
  // Failures other than sharing end the wait at once.
  EXPECT_EQ(FileWait(Path("no/dir/f"), FileWaitMode::kWrite), nullptr);
  EXPECT_EQ(clock.slept_total(), 0u);
  f = FileWait(Path("new"), FileWaitMode::kWrite);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(scratch.Exists("new"));
  EXPECT_EQ(FileWaitSeconds(), 10u);
}

TEST_F(FileIo, Utf16Files) {
  scratch.Write("le", std::string("\xFF\xFE" "a\0", 4));
  scratch.Write("be", std::string("\xFE\xFF\0a", 4));
  scratch.Write("ascii", "ab\r\n");
  scratch.Write("empty", "");
  EXPECT_TRUE(IsUtf16File(Path("le")));
  EXPECT_TRUE(IsUtf16File(Path("be")));
  EXPECT_FALSE(IsUtf16File(Path("ascii")));
  EXPECT_FALSE(IsUtf16File(Path("empty")));
  EXPECT_FALSE(IsUtf16File(Path("missing")));

  EXPECT_TRUE(ConvertToUtf16File(Path("le")));
  EXPECT_EQ(scratch.Read("le"), std::string("\xFF\xFE" "a\0", 4));
  EXPECT_TRUE(ConvertToUtf16File(Path("ascii")));
  EXPECT_EQ(scratch.Read("ascii"), std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10));
  EXPECT_TRUE(ConvertToUtf16File(Path("empty")));
  EXPECT_EQ(scratch.Read("empty"), "\xFF\xFE");
  // The text ends at a zero, whatever the encoding.
  const struct {
    const char* name;
    std::string bytes;
    std::string converted;
  } zeros[] = {
      {"ascii0", std::string("ab\0c", 4), std::string("\xFF\xFE" "a\0b\0", 6)},
      {"utf8mark0", std::string("\xEF\xBB\xBF" "a\0b", 6), std::string("\xFF\xFE" "a\0", 4)},
      {"sjis0", std::string("\x82\xa0\0x", 4), std::string("\xFF\xFE\x42\x30", 4)},
  };
  for (const auto& z : zeros) {
    SCOPED_TRACE(z.name);
    scratch.Write(z.name, z.bytes);
    EXPECT_TRUE(ConvertToUtf16File(Path(z.name)));
    EXPECT_EQ(scratch.Read(z.name), z.converted);
  }
}

TEST_F(FileIo, ConvertLeavesAnUnreadableFileAlone) {
  EXPECT_FALSE(ConvertToUtf16File(Path("missing")));
  EXPECT_FALSE(scratch.Exists("missing"));
  EXPECT_FALSE(ConvertToUtf16File(Dir()));
  if (geteuid() != 0) {
    scratch.Write("secret", "content");
    chmod(scratch.Join("secret").c_str(), 0200);
    EXPECT_FALSE(ConvertToUtf16File(Path("secret")));
    chmod(scratch.Join("secret").c_str(), 0600);
    EXPECT_EQ(scratch.Read("secret"), "content");
  }
}
#endif

TEST_F(FileIo, ReadErrorsAreFailures) {
  // Reading this file at offset 0 fails with an I/O error after the open worked.
  EXPECT_TRUE(ReadFileBytes(TX("/proc/self/mem")).empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], TX("Can't read rb  /proc/self/mem"));
}

TEST_F(FileIo, WaitsShowOnTheProgramsMeter) {
  testsupport::RecordingMeters meters;
  scratch.Write("f", "x");
  std::FILE* f = Open_File(Path("f"), "rb", 10);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(meters.entries().empty());  // no wait, no meter
  EXPECT_EQ(Open_File(Path("missing"), "rb", 2), nullptr);
  EXPECT_TRUE(meters.entries().empty());  // nothing to wait for
  EXPECT_EQ(Open_File(BusyFile(), "r+b", 2), nullptr);
#if TW_NARROW
  ASSERT_EQ(meters.entries().size(), 1u);
  EXPECT_EQ(meters.entries()[0].caption, TX("::Open_File ..."));
  EXPECT_EQ(meters.entries()[0].total, 20u);
  EXPECT_EQ(meters.entries()[0].steps, 20u);
  EXPECT_TRUE(meters.entries()[0].ended);
  FindFiles(Dir(), TX("*"));
  EXPECT_EQ(meters.entries().back().caption, TX("Extract files ..."));
#else
  EXPECT_TRUE(meters.entries().empty());
#endif
}

}  // namespace
