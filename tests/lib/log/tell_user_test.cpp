#include "lib/log/tell_user.h"

#include <gtest/gtest.h>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "platform/fs.h"
#include "tests/support/pseudo_terminal.h"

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

// A message while a progress line stands starts a line of its own: on a
// terminal the progress line is blanked first (nothing of it shows before or
// after the message), in a file it is ended with a line end.
TEST(TellUserTest, AMessageStartsALineOfItsOwnAfterAProgressLine) {
  // The widest line, its "\r" counted, is blanked: six blanks for "12345\r".
  const std::string blank = "      \r";
  const std::string m = "meshpage: m\n";
  const struct Case {
    const char* steps;  // p, q: a progress line, b: blank 4, m: a message, e: end the line
    std::string file;
    std::string terminal;
  } cases[] = {
      {"pm", "12345\r\n" + m, "12345\r" + blank + m},
      // The widest line since the last blanking is blanked, not the last one.
      {"pqm", "12345\r12\r\n" + m, "12345\r12\r" + blank + m},
      {"pqb", "12345\r12\r" + blank, "12345\r12\r" + blank},
      {"qb", "12\r    \r", "12\r    \r"},
      {"pbm", "12345\r" + blank + "\n" + m, "12345\r" + blank + m},
      // A message has taken the progress line's place: nothing is left to blank.
      {"pmb", "12345\r\n" + m, "12345\r" + blank + m},
      {"pmpb", "12345\r\n" + m + "12345\r" + blank, "12345\r" + blank + m + "12345\r" + blank},
      {"pbe", "12345\r" + blank + "\n", "12345\r" + blank},
      {"pe", "12345\r\n", "12345\r" + blank},
      {"mem", m + m, m + m},
  };
  const auto run = [](const char* steps) {
    for (const char* s = steps; *s; ++s) {
      if (*s == 'p') WriteProgressLine("12345\r");
      if (*s == 'q') WriteProgressLine("12\r");
      if (*s == 'b') BlankProgressLine(4);
      if (*s == 'm') TellUser("meshpage", TX("m"));
      if (*s == 'e') EndProgressLine();
    }
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Capture([&] { run(c.steps); }).stream, c.file) << c.steps;
    Capture([] { EndProgressLine(); });  // the next case starts on a clear line
    testsupport::PseudoTerminal tty;
    ASSERT_TRUE(tty.ok());
    {
      testsupport::PseudoTerminal::AsStderr on(tty);
      run(c.steps);
    }
    // A blanked terminal line is clear: nothing waits for a line end.
    EXPECT_EQ(tty.Written(), c.terminal) << c.steps;
  }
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

// A name that a message shows: whole, with nothing of it hidden at its ends
// or in a control character.
TEST(TellUserTest, VisibleNamesHideNothing) {
  const struct Case {
    std::string name, shown;
  } cases[] = {
      {"/m/a.obj", "/m/a.obj"},
      {"/m/My models/a.obj", "/m/My models/a.obj"},  // a blank inside shows as it is
      {"/m/a.obj ", "\"/m/a.obj \""},
      {" /m/a.obj", "\" /m/a.obj\""},
      {"/m/\ta.obj", "\"/m/\\ta.obj\""},
      {"/m/a\r\n.obj", "\"/m/a\\r\\n.obj\""},
      {"/m/a\x1B\x7F.obj", "\"/m/a\\x1b\\x7f.obj\""},
      {"/m/caf\xC3\xA9.obj", "/m/caf\xC3\xA9.obj"},  // UTF-8 is no control character
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleName(c.name), c.shown) << c.name;
}

}  // namespace
