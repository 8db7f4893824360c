// pagelift's window messages (UTF-16 build only).
#include "lib/window_messages/message.h"

#if !TW_NARROW
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/drawing/gdiplus_switch.h"
#include "platform/clock.h"
#include "lib/settings/profile.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

using testsupport::RecordingUiHost;

const std::string kSquare = "\xE2\x96\xA0";  // U+25A0 in UTF-8

// Builds the expected run of squares in a title: the tests show one square per five percent, so 5
// percent gives Squares(1) and 35 percent gives Squares(7).
std::string Squares(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kSquare;
  return s;
}

// Each test starts from cleared message state, plain shapes, a main window titled pagelift and a
// clock already moved forward, and must find no open message (Depth 0). TearDown clears the
// message state and the shape switch again, so a timing or message left by one test does not reach
// the next.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMessageState();
    SetGdiPlusSwitchValues(0, 0);  // plain shapes: easy to read back
    host_.main_window = true;
    host_.title = "pagelift";
    clock_.Advance(1000000);
    ASSERT_EQ(MessageBase::Depth(), 0);
  }
  void TearDown() override {
    ResetMessageState();
    ResetGdiPlusSwitch();
  }
  // Gives the host a status bar with handle 7 and its pane, so drawing goes to the pane and shows
  // up as "text 7", "canvas 7" and "drawtext" calls instead of titles.
  void WithStatusBar() {
    host_.status_bar = 7;
    host_.pane = plat::Rect{0, 2, 200, 20};
  }
  testsupport::Scratch scratch_;
  plat::FakeClock clock_{0, 9000000};
  // Declared after clock_ so it is built after the fake clock and destroyed before it;
  // scoped_host_ relies on the same order with host_.
  plat::ScopedClock scoped_clock_{&clock_};
  RecordingUiHost host_;
  plat::ScopedUiHost scoped_host_{&host_};
};

TEST_F(MessageTest, TitleFormDrawsEveryFivePercent) {
  // A timing of 0 makes every check a draw time, so only the five-percent rule decides which Show
  // calls change the title.
  SetDrawTiming(0);
  {
    Message m;
    m.Start(u"Load", 100, 0x8000);
    host_.calls.clear();
    // Positions 0 to 39 of a total of 100 give percents 1 to 40, as (pos + 1) * 100 / 100.
    for (int pos = 0; pos < 40; ++pos) m.Show(pos);
    // Keeps only the recorded calls that start with the given prefix, in call order.
    std::vector<std::string> titles = host_.Only("title ");
    // Percent 1..40: titles at 5, 10, ... 40.
    ASSERT_EQ(titles.size(), 8u);
    EXPECT_EQ(titles[0], "title pagelift   Load  " + Squares(1));
    // Each Show pumps messages, even when the title is not redrawn.
    EXPECT_EQ(host_.Only("pump").size(), 40u);
  }
  // The end of the message puts the title back.
  EXPECT_EQ(host_.title, "pagelift");
  host_.calls.clear();
  // A second message after the first has ended; six Steps move its current from 0 to 6.
  Message n;
  n.Start(u"Read", 20, 0x8000);
  n.Step();
  n.Step();
  n.Step();
  n.Step();
  n.Step();
  n.Step();  // current 6: (6 + 1) * 100 / 20 = 35 percent
  EXPECT_EQ(n.Percent(), 35);
  // The Step form adds the "(current/total)" counter before the squares: 35 / 5 = 7 squares.
  EXPECT_EQ(host_.Only("title ").back(), "title pagelift   Read  (6/20)  " + Squares(7));
}

TEST_F(MessageTest, MinimumTotalSuppressesDrawing) {
  SetDrawTiming(0);
  Message m;
  // The minimum of 1000 is above the total of 200, so Show still answers 1 but draws nothing and
  // the percent stays 0.
  m.StartMin(u"Sort", 200, 1000, 0x8000);
  host_.calls.clear();
  EXPECT_EQ(m.Show(100), 1);
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(m.Percent(), 0);
}

TEST_F(MessageTest, EmptyTextIsStoredWithoutErasingOrDrawing) {
  Message m(u"busy");
  host_.calls.clear();
  // An empty text answers 1 and is stored, yet produces no host call at all.
  EXPECT_EQ(m.SetText(u"", 0x0000FF, -1), 1);
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(m.GetText(), u"");
}

TEST_F(MessageTest, ShowAnswers) {
  SetDrawTiming(0);
  struct Case {
    int32_t total, minimum, percentBefore, position;
    int answer;
    int32_t percentAfter;
  };
  const Case cases[] = {
      {0, 1, 0, 5, 0, 0},                       // no total
      {10, 1, 0, 4, 1, 50},                     // drawn
      {10, 1, 0, 14, 1, 50},                    // 150 percent folds back
      {10, 1, 0, 999, 1, 9700},                 // 10000 percent: three folds at most
      {30000000, 1, 0, 25000000, 1, 83},        // 64-bit percentage
      {10, 20, 0, 4, 1, 0},                     // below the minimum total
  };
  // Each case uses a fresh message, so no percent carries over from the case before.
  for (const Case& c : cases) {
    Message m;
    m.StartMin(u"x", c.total, c.minimum, 0x8000);
    EXPECT_EQ(m.Show(c.position), c.answer) << c.total << " " << c.position;
    EXPECT_EQ(m.Percent(), c.percentAfter) << c.total << " " << c.position;
  }
  Message m;
  m.Start(u"x", 10, 0x8000);
  // (9 + 1) * 100 / 10 = 100 percent; the later Show(3), a lower position, answers 0.
  m.Show(9);  // 100 percent
  EXPECT_EQ(m.Show(3), 0);
}

TEST_F(MessageTest, FractionAndTotalOnly) {
  Message m;
  // A default message has no total, and Fraction gives 0.0 for it.
  EXPECT_EQ(m.Fraction(), 0.0);  // no division by a zero total
  EXPECT_EQ(m.SetTotalOnly(0), 0);
  EXPECT_EQ(m.SetTotalOnly(-3), 0);
  // Zero and negative totals are refused with 0; only a positive total answers 1.
  EXPECT_EQ(m.SetTotalOnly(8), 1);
  m.Step();
  m.Step();
  // Each Step adds one to current, so two Steps over a total of 8 give 2 / 8 = 0.25.
  EXPECT_DOUBLE_EQ(m.Fraction(), 0.25);
}

TEST_F(MessageTest, IsDrawTimeReadsTheTimingOnce) {
  Env product(u"Tarnwell");
  // The draw timing is read from the Message section of the Tarnwell profile.
  ASSERT_EQ(product.WriteProfileInt(u"Message", u"DrawTiming", 250), 1);
  EXPECT_EQ(ReadDrawTiming(), 250);
  ASSERT_EQ(product.WriteProfileInt(u"Message", u"DrawTiming", 100), 1);
  EXPECT_EQ(ReadDrawTiming(), 250);  // read once
  // Only a reset of the message state makes the next read see the new value of 100.
  ResetMessageState();
  EXPECT_EQ(ReadDrawTiming(), 100);
  // With 100 ms, the first check is a draw time, 99 ms later it is not, and at 100 ms it is again.
  EXPECT_EQ(IsDrawTime(), 1);
  clock_.Advance(99);
  EXPECT_EQ(IsDrawTime(), 0);
  clock_.Advance(1);
  EXPECT_EQ(IsDrawTime(), 1);
  SetDrawTiming(0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(IsDrawTime(), 1);
}

TEST_F(MessageTest, InfoAndAlertBeepAndPause) {
  Message m;
  uint64_t before = clock_.TickMs();
  // ShowInfo pauses for its millisecond argument, which the fake clock shows as exactly 250 ms.
  EXPECT_EQ(m.ShowInfo(u"note", 250), 1);
  EXPECT_EQ(clock_.TickMs() - before, 250u);
  EXPECT_EQ(m.ShowAlert(u"warn", 10), 1);
  std::vector<std::string> beeps = host_.Only("beep ");
  // The info and the alert each beep once, in the order they were shown.
  EXPECT_EQ(beeps, (std::vector<std::string>{"beep 64", "beep 32"}));
}

TEST_F(MessageTest, NoMainWindowDrawsNothing) {
  host_.main_window = false;
  SetDrawTiming(0);
  Message m(u"text");
  // Without a main window Draw answers 0 and touches the host not at all.
  EXPECT_EQ(m.Draw(), 0);
  m.Start(u"x", 10, 0x8000);
  // Step still moves current to 1 even though it answers Draw's 0.
  EXPECT_EQ(m.Step(), 0);  // Draw answers 0
  EXPECT_EQ(m.Current(), 1);
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(MessageTest, StatusBarWithColours) {
  WithStatusBar();
  SetDrawTiming(0);
  {
    // The constructor with text and colours draws the pane at once.
    Message m(u"Saving", 0x000000, 0xFFFFFF);
    std::vector<std::string> text = host_.Only("drawtext");
    ASSERT_EQ(text.size(), 1u);
    // Pane (0,2,200,20) -> (1,2,199,19), text one in at the left and top.
    EXPECT_EQ(text[0], "drawtext 2,3,199,19 000000 FFFFFF 000224 Saving  ");
    EXPECT_EQ(host_.Only("text 7 ").front(), "text 7 Saving");
    host_.calls.clear();
  }
  // The destructor erases the pane.
  EXPECT_EQ(host_.calls.front(), "canvas 7");
  EXPECT_EQ(host_.Only("invalidate"), std::vector<std::string>{"invalidate 7 erase"});
  EXPECT_EQ(host_.Only("text 7").back(), "text 7 ");
}

TEST_F(MessageTest, StatusBarProgressBarHasTheFilledWidth) {
  WithStatusBar();
  SetDrawTiming(0);
  Message m;
  m.Start(u"Up", 100, 0x008000);
  host_.calls.clear();
  m.Show(24);  // 25 percent
  // Right half of (1,2,199,19) is (100,2,199,19); 99 * 25 / 100 = 24 wide.
  EXPECT_EQ(host_.Only("round ").front(), "round 100,2,124,19 004000 17x17");
  EXPECT_EQ(host_.Only("text 7").back(), "text 7 Up  ");
}

TEST_F(MessageTest, GoneStatusBarIsLeftAlone) {
  WithStatusBar();
  Message m(u"hello");
  // The status bar is gone after the message drew; Erase then answers 1 and makes no call.
  host_.status_alive = false;
  host_.calls.clear();
  EXPECT_EQ(m.Erase(), 1);
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(MessageTest, MeterInTheTitle) {
  {
    MessageMFC m(u"Xml_Out::CreateElement ...", 40);
    // Advancing 200 ms before Show lets the meter output on this call.
    clock_.Advance(200);
    for (uint32_t i = 0; i < 9; ++i) m.SetCurrent(i + 1);
    EXPECT_TRUE(m.Show(10));
    // The title meter is 25 marks long: 25 * 10 / 40 rounded down fills 6.
    EXPECT_EQ(host_.title, "pagelift    Xml_Out::CreateElement ...  ( 10 / 40 )  ******...................  ");
    EXPECT_EQ(host_.calls.back(), "pump");
  }
  // Reset at the end puts the title back.
  EXPECT_EQ(host_.title, "pagelift");
}

TEST_F(MessageTest, MeterInTheStatusBar) {
  WithStatusBar();
  // An outer meter with no total, kept open while the inner one runs.
  MessageMFC other(u"outer ...", 0);
  {
    MessageMFC m(u"table ...", 40);
    clock_.Advance(200);
    EXPECT_TRUE(m.Show(10));
    EXPECT_EQ(host_.Only("text 7").back(), "text 7 table ...  ( 10 / 40 )  ");
    // Right half (100,2,199,19), 3 down and 4 up, 99 * 10 / 40 = 24 wide.
    EXPECT_EQ(host_.Only("round ").front(), "round 100,5,124,15 004000 10x10");
    host_.calls.clear();
  }
  // The end clears the pane, and the next output of any meter comes at once.
  EXPECT_EQ(host_.Only("invalidate"), std::vector<std::string>{"invalidate 7 erase"});
  // The end of the inner meter clears the shared last print time to 0, so the outer meter's
  // Show(1) outputs without any clock advance.
  EXPECT_EQ(MessageBase::LastPrintTime(), 0.0);
  other.SetTotal(10);
  host_.calls.clear();
  EXPECT_TRUE(other.Show(1));
  EXPECT_FALSE(host_.Only("text 7").empty());
}

TEST_F(MessageTest, MeterChecksItsStatusBarBeforeUse) {
  WithStatusBar();
  MessageMFC m(u"scan ...", 20);
  clock_.Advance(200);
  m.Show(1);
  ASSERT_FALSE(host_.Only("text 7").empty());
  // The status bar goes away: the meter falls back to the title.
  host_.status_alive = false;
  host_.calls.clear();
  clock_.Advance(200);
  // Each Show checks the status bar again, so the output goes to the title once the bar is gone.
  m.Show(2);
  EXPECT_TRUE(host_.Only("text 7").empty());
  EXPECT_TRUE(host_.Only("canvas").empty());
  EXPECT_EQ(host_.Only("title ").size(), 1u);
  // And Reset leaves a gone status bar alone.
  host_.calls.clear();
  // Reset also restores the default bar colour, shown below as 0x008000.
  m.Reset();
  EXPECT_TRUE(host_.Only("canvas").empty());
  EXPECT_EQ(m.GetBarColour(), 0x008000u);
}

TEST_F(MessageTest, MeterBarColour) {
  MessageMFC m;
  EXPECT_EQ(m.GetBarColour(), 0x008000u);
  // Start3 sets the text, the total of 30 and the bar colour in one call; Reset puts the colour
  // back to the default.
  EXPECT_TRUE(m.Start3(u"x ...", 30, 0x0000FF));
  EXPECT_EQ(m.GetBarColour(), 0x0000FFu);
  EXPECT_EQ(m.Total(), 30u);
  m.Reset();
  EXPECT_EQ(m.GetBarColour(), 0x008000u);
}

}  // namespace
#endif
