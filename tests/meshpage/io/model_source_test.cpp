#include "meshpage/io/model_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "meshpage/io/content_tests.h"
#include "platform/clock.h"
#include "tests/support/scratch.h"

namespace {

class ModelSourceTest : public ::testing::Test {
 protected:
  Text Put(const std::string& name, const std::string& bytes) {
    scratch_.Write(name, bytes);
    return scratch_.Join(name);
  }
  static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

  testsupport::Scratch scratch_;
  plat::FakeClock clock_{1700000000, 0};
  plat::ScopedClock scoped_{&clock_};
  TextList log_;
  ScopedLogSink sink_{[this](const Text& r) {
    log_.push_back(r);
    return true;
  }};
};

// Heads in any order and the whole file give the same bytes as a fresh read.
TEST_F(ModelSourceTest, HeadsAndWholeAgreeInAnyOrder) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7 % 251);
  const Text path = Put("m.bin", content);
  const std::vector<size_t> growing = {0, 1, 10, 1024, 2999, 3000, 16384};
  const std::vector<size_t> shrinking(growing.rbegin(), growing.rend());
  // Heads growing, the whole file first, heads shrinking.
  for (int order = 0; order < 3; ++order) {
    ModelSource source(path);
    if (order == 1) {
      EXPECT_EQ(Str(source.AllBytes()), content);
    }
    for (size_t n : order == 2 ? shrinking : growing) {
      const Bytes head = source.Head(n);
      ASSERT_EQ(head.size(), 2 * n + 2);
      const size_t have = std::min(n, content.size());
      EXPECT_EQ(Str(head).substr(0, have), content.substr(0, have)) << order << " " << n;
      EXPECT_EQ(Str(head).substr(have), std::string(head.size() - have, '\0')) << order << " " << n;
    }
    EXPECT_EQ(Str(source.AllBytes()), content) << order;
    EXPECT_EQ(source.Size(), content.size());
  }
  EXPECT_TRUE(log_.empty());
}

// What was read is kept: a file changed afterwards is not read again, and a
// file grown after the open is read only to the size it had.
TEST_F(ModelSourceTest, ReadOnceAndNeverPastTheOpenedSize) {
  const Text path = Put("m.txt", "solid one\n");
  ModelSource source(path);
  EXPECT_EQ(Str(source.Head(5)).substr(0, 5), "solid");
  scratch_.Write("m.txt", "solid one\nand more than there was\n");
  EXPECT_EQ(Str(source.AllBytes()), "solid one\n");
  EXPECT_EQ(source.DecodedText(), "solid one\n");
  scratch_.Write("m.txt", "changed");
  EXPECT_EQ(Str(source.Head(7)).substr(0, 7), "solid o");
  // After Release the file is read anew.
  source.Release();
  EXPECT_EQ(Str(source.AllBytes()), "changed");
  EXPECT_EQ(source.DecodedText(), "changed");
}

// A reader of text gives the bytes back: the text, the head and the
// zero-byte answer stay; only a later wish for more reads the file again.
TEST_F(ModelSourceTest, KeepTextOnly) {
  std::string content = "# head\n" + std::string(40000, 'x') + '\0' + "tail";
  const Text path = Put("t.obj", content);
  ModelSource source(path);
  const Text text(source.DecodedText());
  EXPECT_EQ(text, content.substr(0, content.find('\0')));
  EXPECT_EQ(source.KeepTextOnly().data(), source.DecodedText().data());
  scratch_.Write("t.obj", "# new\n");
  EXPECT_EQ(source.DecodedText(), text);
  EXPECT_TRUE(source.HasZeroByte());
  EXPECT_EQ(Str(source.Head(ModelSource::kKeptHead)).substr(0, 6), "# head");
  EXPECT_EQ(source.Size(), content.size());
  // More than the kept head: read anew.
  EXPECT_EQ(Str(source.AllBytes()), "# new\n");
}

// Only regular files: a folder or a device is a file that cannot be opened,
// logged once, without waiting and without reading.
TEST_F(ModelSourceTest, OnlyRegularFiles) {
  scratch_.Write("folder/x", "x");
  const Text paths[] = {scratch_.Join("folder"), "/dev/zero", "/dev/null"};
  for (const Text& path : paths) {
    log_.clear();
    ModelSource source(path);
    EXPECT_FALSE(source.IsFile()) << path;
    EXPECT_EQ(source.Size(), 0u) << path;
    EXPECT_TRUE(source.Head(10).empty()) << path;
    EXPECT_TRUE(source.Head(16384).empty()) << path;
    EXPECT_TRUE(source.AllBytes().empty()) << path;
    EXPECT_EQ(log_, TextList{"::ReadHead   Can't open   " + path});
    // The content tests see an unreadable file.
    EXPECT_FALSE(IsZipFile(source));
    EXPECT_FALSE(IsXmlFile(source));
    EXPECT_EQ(SniffFormat(source), "non");
  }
  EXPECT_EQ(clock_.slept_total(), 0u);
}

// A missing file: the one try of ReadHead for the head (logged once), no try
// at all for the whole file; nothing waits for it.
TEST_F(ModelSourceTest, MissingFile) {
  ModelSource whole(scratch_.Join("none"));
  EXPECT_FALSE(whole.IsFile());
  EXPECT_TRUE(whole.AllBytes().empty());
  EXPECT_EQ(clock_.slept_total(), 0u);
  EXPECT_TRUE(log_.empty());
  ModelSource head(scratch_.Join("none"));
  EXPECT_TRUE(head.Head(10).empty());
  EXPECT_TRUE(head.Head(10).empty());
  EXPECT_EQ(clock_.slept_total(), 0u);
  EXPECT_EQ(log_, TextList{"::ReadHead   Can't open   " + scratch_.Join("none")});
}

// A file that is there but cannot be opened, read whole with no look at its
// head first (as a reader reads a part it unpacked): said once.
TEST_F(ModelSourceTest, UnopenableFileReadWholeIsSaid) {
  const Text path = Put("locked.model", "<model/>");
  namespace fs = std::filesystem;
  fs::permissions(scratch_.Join("locked.model"), fs::perms::none);
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    GTEST_SKIP() << "this user opens any file";
  }
  ModelSource source(path);
  EXPECT_TRUE(source.AllBytes().empty());
  EXPECT_TRUE(source.DecodedText().empty());
  EXPECT_TRUE(source.Head(4).empty());
  EXPECT_EQ(log_, TextList{"Can't open rb  " + path});
}

TEST_F(ModelSourceTest, ReadHeadGivesTheFirstBytesInAZeroedBuffer) {
  const Text path = Put("h.txt", "abcdef");
  Bytes head = ReadHead(path, 4);
  EXPECT_EQ(head, (Bytes{'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0}));
  head = ReadHead(path, 16);
  ASSERT_EQ(head.size(), 34u);
  EXPECT_EQ(std::string(head.begin(), head.begin() + 7), std::string("abcdef\0", 7));
  EXPECT_TRUE(ReadHead(scratch_.Join("missing"), 16).empty());
  EXPECT_EQ(log_, TextList{"::ReadHead   Can't open   " + scratch_.Join("missing")});
  EXPECT_EQ(clock_.slept_total(), 0u);
}

// 4 GiB or more: the head is read, the whole file never; the text test
// decides from what it may read.
TEST_F(ModelSourceTest, TooLargeIsNeverReadWhole) {
  const Text path = Put("big.dat", "solid big");
  std::error_code ec;
  std::filesystem::resize_file(path, kModelFileLimit, ec);
  if (ec) GTEST_SKIP() << "no sparse file here";
  ModelSource source(path);
  EXPECT_TRUE(source.IsFile());
  EXPECT_TRUE(source.TooLarge());
  EXPECT_EQ(Str(source.Head(9)).substr(0, 9), "solid big");
  EXPECT_TRUE(source.AllBytes().empty());
  EXPECT_TRUE(source.DecodedText().empty());
  EXPECT_TRUE(IsTextFile(source));
  EXPECT_EQ(SniffFormat(source), "stl");
  std::filesystem::remove(path, ec);

  const Text under = Put("under.dat", "x");
  std::filesystem::resize_file(under, kModelFileLimit - 1, ec);
  if (ec) GTEST_SKIP() << "no sparse file here";
  EXPECT_FALSE(ModelSource(under).TooLarge());
  std::filesystem::remove(under, ec);
}

// The text is what DecodeText gives of the file's bytes, however they are
// asked for; it lies in the bytes (no copy) where decoding changes nothing,
// and stays valid when the reader gives the bytes back.
TEST_F(ModelSourceTest, TextAsDecodeTextGivesIt) {
  auto repeat = [](const std::string& unit, size_t size) {
    std::string out;
    while (out.size() < size) out += unit;
    out.resize(size);
    return out;
  };
  const std::string ascii = repeat("v 1.5 -2 3\r\n", 200001);
  struct Case {
    const char* name;
    std::string content;
    bool inBytes;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"one byte", "a", true},
      {"ascii of an odd length", ascii, true},
      {"ascii of one read chunk", ascii.substr(0, 65536), true},
      {"ascii of one chunk and a byte", ascii.substr(0, 65537), true},
      {"utf8 mark and ascii", "\xEF\xBB\xBF" + ascii, true},
      {"utf8 mark and non-ascii", "\xEF\xBB\xBF" + ascii + "\xE3\x81\x82", false},
      {"utf8 without mark", repeat("v \xE3\x81\x82\r\n", 70001), false},
      {"shift_jis", repeat("v \x82\xA0\r\n", 70001), true},
      {"utf16le of an odd length", "\xFF\xFE" + repeat(std::string("v\0 \0", 4), 70001), false},
      {"utf16be", "\xFE\xFF" + repeat(std::string("\0v\0 ", 4), 70000), false},
      {"utf32le", std::string("\xFF\xFE\0\0", 4) + repeat(std::string("v\0\0\0", 4), 70000), false},
      {"a zero byte within", ascii.substr(0, 70000) + '\0' + ascii.substr(0, 70000), false},
      {"a zero byte at the end", ascii.substr(0, 70000) + '\0', true},
  };
  for (const Case& c : cases) {
    const Text path = Put("t.txt", c.content);
    const Bytes file(c.content.begin(), c.content.end());
    const Text expected = DecodeText(file);
    // Text first; head first; the text given by KeepTextOnly.
    for (int order = 0; order < 3; ++order) {
      ModelSource source(path);
      if (order == 1) {
        EXPECT_EQ(Str(source.Head(16)).substr(0, std::min<size_t>(16, file.size())), c.content.substr(0, 16));
      }
      const std::string_view text = order == 2 ? source.KeepTextOnly() : source.DecodedText();
      EXPECT_TRUE(text == expected) << c.name << " " << order;
      // Readers hand the text to memchr and the like: never a null pointer.
      EXPECT_NE(text.data(), nullptr) << c.name;
      if (order < 2) {
        const Bytes& bytes = source.AllBytes();
        EXPECT_TRUE(bytes == file) << c.name;
        const char* begin = reinterpret_cast<const char*>(bytes.data());
        const bool inBytes = text.data() >= begin && text.data() + text.size() <= begin + bytes.size();
        if (!text.empty()) {
          EXPECT_EQ(inBytes, c.inBytes) << c.name;
        }
        source.KeepTextOnly();
      }
      // The view given before KeepTextOnly is still the text.
      EXPECT_TRUE(text == expected) << c.name << " " << order;
      EXPECT_EQ(source.DecodedText().data(), text.data()) << c.name << " " << order;
      EXPECT_EQ(source.HasZeroByte(), c.content.find('\0') != std::string::npos) << c.name;
      EXPECT_TRUE(Str(source.AllBytes()) == c.content) << c.name << " " << order;
    }
  }
  EXPECT_TRUE(log_.empty());
}

// A file cut short after it was opened: only the bytes that were read are
// handed out (no room of the size it had), and the text is theirs.
TEST_F(ModelSourceTest, FileCutShortAfterTheOpen) {
  std::string content;
  for (int i = 0; i < 300000; ++i) content += static_cast<char>('a' + i % 26);
  const Text path = Put("cut.txt", content);
  for (const size_t keep : {size_t{0}, size_t{5}, size_t{65536}, size_t{100001}}) {
    scratch_.Write("cut.txt", content);
    ModelSource source(path);
    EXPECT_EQ(Str(source.Head(5)).substr(0, 5), "abcde");
    std::filesystem::resize_file(path, keep);
    const Bytes& bytes = source.AllBytes();
    // The stream's buffer may hold a little more than was asked for.
    ASSERT_GE(bytes.size(), std::min<size_t>(keep, 5)) << keep;
    ASSERT_LT(bytes.size(), content.size()) << keep;
    EXPECT_TRUE(Str(bytes) == content.substr(0, bytes.size())) << keep;
    EXPECT_TRUE(source.DecodedText() == content.substr(0, bytes.size())) << keep;
    EXPECT_EQ(source.Size(), content.size());
  }
  EXPECT_TRUE(log_.empty());
}

}  // namespace
