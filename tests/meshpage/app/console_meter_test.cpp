#include "meshpage/app/console_meter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/log/tell_user.h"
#include "platform/clock.h"
#include "tests/support/pseudo_terminal.h"

namespace {

class ConsoleMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.Advance(1000000);
    ASSERT_EQ(MessageBase::Depth(), 0);
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override {
    // A meter blanked in a file leaves its line without an end: the next
    // test starts on a clear line.
    if (!capturing_) ::testing::internal::CaptureStderr();
    EndProgressLine();
    ::testing::internal::GetCapturedStderr();
  }
  std::string Err() {
    capturing_ = false;
    return ::testing::internal::GetCapturedStderr();
  }
  plat::FakeClock clock_{0, 7000000};
  plat::ScopedClock scoped_{&clock_};
  bool capturing_ = true;
};

TEST_F(ConsoleMeterTest, SmallTotalNeverPrintsThroughStep) {
  {
    MessageCon m("Pack ...", 9);
    EXPECT_EQ(MessageBase::GlobalTotal(), 0u);
    for (int i = 0; i < 20; ++i) {
      clock_.Advance(500);
      EXPECT_FALSE(m.Step());
    }
  }
  EXPECT_EQ(Err(), "");
}

TEST_F(ConsoleMeterTest, LineLayout) {
  struct Case {
    uint32_t total, step;
    std::string line;
  };
  std::vector<Case> cases = {
      {40, 10, "CalcNormal ...    ( 10 / 40 )    *****...............\r"},
      {40, 40, "CalcNormal ...    ( 40 / 40 )    ********************\r"},
      {40, 0, "CalcNormal ...    ( 0 / 40 )    ....................\r"},
  };
  std::string all;
  for (const Case& c : cases) {
    MessageCon m("CalcNormal ...", c.total);
    for (uint32_t i = 0; i < c.step; ++i) m.SetCurrent(i + 1);
    clock_.Advance(1000);
    EXPECT_TRUE(m.Show(c.step));
    all += c.line;
    all += std::string(c.line.size(), ' ') + "\r";
  }
  EXPECT_EQ(Err(), all);
}

TEST_F(ConsoleMeterTest, StepsWithinThrottlePrintNothingAndEndSilently) {
  {
    MessageCon first("first ...", 10);
    clock_.Advance(200);
    first.Show(1);  // the last output of any meter
    MessageCon m("quiet ...", 10);
    for (int i = 0; i < 10; ++i) {
      clock_.Advance(5);
      m.Step();
    }
    EXPECT_FALSE(m.IsShown());
    first.Reset();
  }
  std::string out = Err();
  std::string line = "first ...    ( 1 / 10 )    **..................\r";
  EXPECT_EQ(out, line + std::string(line.size(), ' ') + "\r");
}

TEST_F(ConsoleMeterTest, BlankingCoversTheLongestLine) {
  {
    MessageCon m("a long caption for the meter ...", 10);
    clock_.Advance(200);
    m.Show(1);
    m.SetMessage("short ...");
    clock_.Advance(200);
    m.Show(2);
    EXPECT_EQ(m.PrintedLength(), std::string("a long caption for the meter ...    ( 1 / 10 )    **..................\r").size());
  }
  std::string out = Err();
  std::string longest = "a long caption for the meter ...    ( 1 / 10 )    **..................\r";
  std::string shorter = "short ...    ( 2 / 10 )    ****................\r";
  // The shorter line leaves the end of the longer one; the blanking covers it.
  EXPECT_EQ(out, longest + shorter + std::string(longest.size(), ' ') + "\r");
  // The cursor ends at the start of a blank line.
  EXPECT_EQ(out.back(), '\r');
}

TEST_F(ConsoleMeterTest, ResetBlanksAndOpensTheThrottle) {
  MessageCon m("x ...", 100);
  MessageCon n("y ...", 10);
  clock_.Advance(200);
  m.Show(10);
  EXPECT_TRUE(m.Reset());
  EXPECT_EQ(MessageBase::LastPrintTime(), 0.0);
  EXPECT_EQ(m.Total(), 0u);
  EXPECT_EQ(m.PrintedLength(), 0u);
  // Another live meter prints at once, without waiting 100 ms.
  EXPECT_TRUE(n.Show(5));
  EXPECT_TRUE(n.IsShown());
  std::string out = Err();
  std::string a = "x ...    ( 10 / 110 )    *...................\r";
  std::string b = "y ...    ( 10 / 110 )    *...................\r";
  EXPECT_EQ(out, a + std::string(a.size(), ' ') + "\r" + b);
}

// A message written while the meter's line stands starts a line of its own;
// on a terminal nothing of the meter shows beside it, before or after.
TEST_F(ConsoleMeterTest, AMessageWhileTheMeterRunsStartsItsOwnLine) {
  const std::string line = "Pack ...    ( 1 / 10 )    **..................\r";
  const std::string next = "Pack ...    ( 2 / 10 )    ****................\r";
  const std::string blanks = std::string(line.size(), ' ') + "\r";
  const auto run = [&] {
    MessageCon m("Pack ...", 10);
    clock_.Advance(200);
    m.Show(1);
    TellUser("meshpage", "texture not copied, the model keeps its path: /a.png");
    clock_.Advance(200);
    m.Show(2);
    TellUser("meshpage", "model not written: /b.qmo");
  };
  const std::string first = "meshpage: texture not copied, the model keeps its path: /a.png\n";
  const std::string second = "meshpage: model not written: /b.qmo\n";
  run();
  // In a file every message follows a line end; the meter ends without
  // blanking, as the last message took its line.
  EXPECT_EQ(Err(), line + "\n" + first + next + "\n" + second);

  testsupport::PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  {
    testsupport::PseudoTerminal::AsStderr on(tty);
    run();
  }
  EXPECT_EQ(tty.Written(), line + blanks + first + next + blanks + second);
}

TEST_F(ConsoleMeterTest, InstalledFactoryMakesConsoleMeters) {
  InstallConsoleMeter();
  {
    std::unique_ptr<MessageBase> m = MakeMeter("Enumerate files ...", 10);
    clock_.Advance(200);
    m->Show(10);
  }
  SetMeterFactory(nullptr);
  std::string out = Err();
  EXPECT_EQ(out.rfind("Enumerate files ...    ( 10 / 10 )    ********************\r", 0), 0u);
}

}  // namespace
