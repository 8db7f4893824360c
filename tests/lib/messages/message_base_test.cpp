#include "lib/messages/message_base.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace {

// Counts the output calls that reach the hook.
class CountingMeter : public MessageBase {
 public:
  using MessageBase::MessageBase;
  using MessageBase::ClearLastPrintTime;
  using MessageBase::GlobalBar;
  bool Print() override {
    ++prints;
    SetShown(true);
    return true;
  }
  int prints = 0;
};

class MessageBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Far from every earlier output, so the throttle starts open.
    clock_.Advance(1000000);
    ASSERT_EQ(MessageBase::Depth(), 0);
  }
  plat::FakeClock clock_{0, 5000000};
  plat::ScopedClock scoped_{&clock_};
};

TEST_F(MessageBaseTest, StepCountSetsTotalFromTen) {
  struct Case {
    uint32_t steps;
    uint32_t total;
    bool step;
  };
  for (const Case& c : std::vector<Case>{{0, 0, false}, {9, 0, false}, {10, 10, true}, {250, 250, true}}) {
    MessageBase m(TX("Pack ..."), c.steps);
    EXPECT_EQ(m.Total(), c.total) << c.steps;
    EXPECT_EQ(MessageBase::GlobalTotal(), c.total) << c.steps;
    EXPECT_EQ(m.Step(), c.step) << c.steps;
  }
}

TEST_F(MessageBaseTest, SetTotalRaisesGlobalByDifferenceAndRefusesSmall) {
  MessageBase m(TX("a ..."), 10);
  EXPECT_TRUE(m.SetTotal(25));
  EXPECT_EQ(MessageBase::GlobalTotal(), 25u);
  EXPECT_FALSE(m.SetTotal(5));
  EXPECT_EQ(m.Total(), 25u);
  EXPECT_EQ(MessageBase::GlobalTotal(), 25u);
  // Start answers true even when its total is refused.
  EXPECT_TRUE(m.Start(TX("b ..."), 3));
  EXPECT_EQ(m.Caption(), TX("b ..."));
  EXPECT_EQ(m.Total(), 25u);
}

TEST_F(MessageBaseTest, NestedMetersAddUpAndClearAtTheEnd) {
  {
    MessageBase outer(TX("outer ..."));
    EXPECT_EQ(outer.GlobalText(), TX(""));  // global total 0
    EXPECT_TRUE(outer.SetTotal(10));
    {
      MessageBase inner(TX("inner ..."), 20);
      EXPECT_EQ(MessageBase::Depth(), 2);
      EXPECT_EQ(MessageBase::GlobalTotal(), 30u);
      EXPECT_EQ(inner.GlobalText(), TX("( 0 / 30 )"));
      inner.Step();
      outer.Step();
      EXPECT_EQ(MessageBase::GlobalSteps(), 2u);
    }
    // The inner meter's share stays until the outermost one ends.
    EXPECT_EQ(MessageBase::GlobalTotal(), 30u);
  }
  EXPECT_EQ(MessageBase::Depth(), 0);
  EXPECT_EQ(MessageBase::GlobalSteps(), 0u);
  EXPECT_EQ(MessageBase::GlobalTotal(), 0u);
}

TEST_F(MessageBaseTest, DepthNeverBelowZero) {
  {
    MessageBase a(TX("a ..."), 10);
    MessageBase::ResetDepth();
    EXPECT_EQ(MessageBase::Depth(), 0);
  }
  EXPECT_EQ(MessageBase::Depth(), 0);
  EXPECT_EQ(MessageBase::GlobalTotal(), 0u);
  // A meter built at depth 0 starts the counters afresh.
  MessageBase b(TX("b ..."), 12);
  EXPECT_EQ(MessageBase::GlobalTotal(), 12u);
}

TEST_F(MessageBaseTest, TextForms) {
  MessageBase m(TX("x ..."), 10);
  for (int i = 0; i < 3; ++i) m.Step();
  EXPECT_EQ(m.Text(), TX("( 3 / 10 )"));
  EXPECT_EQ(m.GlobalText(), TX("( 3 / 10 )"));
  EXPECT_EQ(m.Scaled(100), 30u);
  EXPECT_EQ(m.GlobalScaled(20), 6u);
}

TEST_F(MessageBaseTest, GlobalBarFollowsTheGlobalShareOnlyWithATotal) {
  CountingMeter outer(TX("outer ..."));
  CountingMeter inner(TX("inner ..."), 20);
  for (int i = 0; i < 10; ++i) inner.Step();
  EXPECT_EQ(inner.GlobalBar(10), TX("*****....."));
  EXPECT_EQ(inner.GlobalBar(3), TX("*.."));
  // The outer meter has no total of its own: dots only.
  EXPECT_EQ(outer.GlobalBar(10), TX(".........."));
  for (int i = 0; i < 10; ++i) inner.Step();
  EXPECT_EQ(inner.GlobalBar(4), TX("****"));
  EXPECT_EQ(inner.GlobalBar(0), TX(""));
}

TEST_F(MessageBaseTest, StepWrapsAndShowRefusesPastTotal) {
  MessageBase m(TX("x ..."), 10);
  for (int i = 0; i < 10; ++i) m.Step();
  EXPECT_EQ(m.Current(), 10u);
  m.Step();
  EXPECT_EQ(m.Current(), 0u);
  EXPECT_EQ(MessageBase::GlobalSteps(), 11u);
  EXPECT_FALSE(m.Show(11));
  EXPECT_TRUE(m.Show(10));
  EXPECT_EQ(m.Current(), 10u);
}

TEST_F(MessageBaseTest, FractionEdgeCases) {
  MessageBase none(TX("n ..."));
  EXPECT_EQ(none.Fraction(), 0.0);
  EXPECT_EQ(none.Scaled(20), 0u);
  MessageBase m(TX("m ..."), 40);
  m.Show(30);
  EXPECT_TRUE(m.SetTotal(20));  // current now above the total
  EXPECT_EQ(m.Fraction(), 0.0);
  EXPECT_EQ(m.Text(), TX("( 30 / 20 )"));
}

TEST_F(MessageBaseTest, ShowThrottlesAcrossMeters) {
  CountingMeter a(TX("a ..."), 100);
  clock_.Advance(100);  // the first output waits 100 ms after the first meter
  EXPECT_TRUE(a.Show(1));
  EXPECT_EQ(a.prints, 1);
  clock_.Advance(50);
  EXPECT_TRUE(a.Show(2));  // 50 ms later: no output
  EXPECT_EQ(a.prints, 1);
  EXPECT_EQ(a.Current(), 2u);
  CountingMeter b(TX("b ..."), 100);
  clock_.Advance(49);
  EXPECT_TRUE(b.Show(5));  // 99 ms after a's output, another meter
  EXPECT_EQ(b.prints, 0);
  clock_.Advance(1);
  EXPECT_TRUE(b.Show(6));
  EXPECT_EQ(b.prints, 1);
  EXPECT_EQ(MessageBase::GlobalSteps(), 6u);  // raised to the shown position
}

TEST_F(MessageBaseTest, FirstOutputWaitsForFirstMeter) {
  // A meter built with no output yet in the process sets the print time.
  CountingMeter::ClearLastPrintTime();
  CountingMeter a(TX("a ..."), 10);
  double t = MessageBase::LastPrintTime();
  EXPECT_NE(t, 0.0);
  clock_.Advance(99);
  a.Show(1);
  EXPECT_EQ(a.prints, 0);
}

TEST_F(MessageBaseTest, StepShowsOnlyWhenWholePercentChanges) {
  CountingMeter m(TX("m ..."), 1000);
  clock_.Advance(1000);
  int last = 0;
  for (int i = 0; i < 10; ++i) {
    clock_.Advance(1000);
    m.Step();
    // Steps 1..9 of 1000 stay below 1 percent; step 10 reaches it.
    EXPECT_EQ(m.prints, i == 9 ? 1 : 0) << i;
    last = m.prints;
  }
  EXPECT_EQ(last, 1);
}

// Notes the positions Step shows.
class ShowRecorder : public MessageBase {
 public:
  using MessageBase::MessageBase;
  bool Show(uint32_t position) override {
    shown.push_back(position);
    return MessageBase::Show(position);
  }
  std::vector<uint32_t> shown;
};

// The positions whose whole percentage differs from the one before: what
// Step shows, however the meter got to them (wrap-around, SetCurrent, a new total).
TEST_F(MessageBaseTest, StepShowsExactlyWhereTheWholePercentChanges) {
  auto changes = [](int64_t c, int64_t total) { return (c - 1) * 100 / total != c * 100 / total; };
  for (uint32_t total : {10u, 11u, 99u, 100u, 101u, 199u, 333u, 1000u, 4097u, 123457u}) {
    ShowRecorder m(TX("m ..."), total);
    std::vector<uint32_t> expected;
    uint32_t c = 0;
    auto step = [&] {
      c = c < m.Total() ? c + 1 : 0;
      if (changes(c, m.Total())) expected.push_back(c);
      m.Step();
    };
    for (uint32_t i = 0; i < 2 * total + 3; ++i) step();  // twice round
    ASSERT_TRUE(m.SetCurrent(total / 3 + 1));
    c = total / 3 + 1;
    for (uint32_t i = 0; i < total / 2; ++i) step();
    ASSERT_TRUE(m.SetCurrent(1));  // backwards
    c = 1;
    for (uint32_t i = 0; i < total / 4; ++i) step();
    ASSERT_TRUE(m.SetTotal(total + 37));  // the same positions, other percentages
    for (uint32_t i = 0; i < total; ++i) step();
    EXPECT_EQ(m.shown, expected) << total;
  }
}

TEST_F(MessageBaseTest, PercentOfHugeTotalsIn64Bits) {
  // In 32 bits 42949673 * 100 wraps and looks like a changed percentage.
  CountingMeter m(TX("big ..."), 100000000);
  clock_.Advance(1000);
  ASSERT_TRUE(m.SetCurrent(42949672));
  EXPECT_TRUE(m.Step());
  EXPECT_EQ(m.Current(), 42949673u);
  EXPECT_EQ(m.prints, 0);
}

TEST_F(MessageBaseTest, SetCurrentMovesWithoutOutput) {
  CountingMeter m(TX("STL_Read_ASCII ..."), 50);
  clock_.Advance(1000);
  EXPECT_TRUE(m.SetCurrent(30));
  EXPECT_EQ(m.Current(), 30u);
  EXPECT_EQ(MessageBase::GlobalSteps(), 30u);
  EXPECT_FALSE(m.SetCurrent(51));
  EXPECT_EQ(m.prints, 0);
  EXPECT_TRUE(MessageBase::ProgressDue());
  EXPECT_FALSE(MessageBase::ProgressDue());  // the due check stores the time
  clock_.Advance(100);
  EXPECT_TRUE(MessageBase::ProgressDue());
}

std::unique_ptr<MessageBase> MakeCounting(const Text& caption, uint32_t total) {
  return std::make_unique<CountingMeter>(caption, total);
}

TEST_F(MessageBaseTest, MeterFactory) {
  EXPECT_EQ(SetMeterFactory(&MakeCounting), nullptr);
  {
    std::unique_ptr<MessageBase> m = MakeMeter(TX("Enumerate files ..."), 20);
    EXPECT_NE(dynamic_cast<CountingMeter*>(m.get()), nullptr);
    EXPECT_EQ(m->Total(), 20u);
  }
  EXPECT_EQ(SetMeterFactory(nullptr), &MakeCounting);
  std::unique_ptr<MessageBase> m = MakeMeter(TX("x ..."), 20);
  EXPECT_EQ(dynamic_cast<CountingMeter*>(m.get()), nullptr);
}

}  // namespace
