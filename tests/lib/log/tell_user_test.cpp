#include "lib/log/tell_user.h"

#include <gtest/gtest.h>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"

namespace {

Text T(const std::string& utf8) { return FromUtf8(utf8); }

struct Told {
  std::string stream;
  std::vector<std::string> dump;  // UTF-8
};

template <class Call>
Told Capture(Call call) {
  Told told;
  testing::internal::CaptureStderr();
  std::vector<Text> lines;
  {
    ScopedLogSink sink([&](const Text& line) {
      lines.push_back(line);
      return true;
    });
    call();
  }
  told.stream = testing::internal::GetCapturedStderr();
  for (const Text& line : lines) told.dump.push_back(TextToUtf8(line));
  return told;
}

TEST(TellUserTest, OneLineOnTheStreamAndInTheDump) {
  const std::string name = "/m/\xE5\x90\x8D\xE5\x89\x8D.obj";  // a Japanese name, in both builds' text
  Told told = Capture([&] { TellUser("meshpage", T("model not written: " + name)); });
  EXPECT_EQ(told.stream, "meshpage: model not written: " + name + "\n");
  EXPECT_EQ(told.dump, std::vector<std::string>{"model not written: " + name});

  told = Capture([&] { TellUser(T("Can't copy " + name)); });
  EXPECT_EQ(told.stream, "Can't copy " + name + "\n");
  EXPECT_EQ(told.dump, std::vector<std::string>{"Can't copy " + name});
}

TEST(TellUserTest, Utf8LinesReachTheStreamWhole) {
  // U+00E9 has no code page 932 form: the stream keeps it, the dump has what the build's text holds.
  const std::string line = "a.zip: \"caf\xC3\xA9.obj\" left out (link)";
  const Told told = Capture([&] { TellUserUtf8("meshpage", line); });
  EXPECT_EQ(told.stream, "meshpage: " + line + "\n");
  EXPECT_EQ(told.dump, std::vector<std::string>{TextToUtf8(FromUtf8(line))});
}

#if !TW_NARROW
TEST(TellUserTest, AnOsNamesBackslashShowsAsBackslash) {
  const Text line = u"Can't copy in/.." + Text(1, plat::kOsBackslash) + u"x";
  EXPECT_EQ(UserText(line), "Can't copy in/..\\x");
  const Told told = Capture([&] { TellUser(line); });
  EXPECT_EQ(told.stream, "Can't copy in/..\\x\n");
  ASSERT_EQ(told.dump.size(), 1u);
}
#endif

}  // namespace
