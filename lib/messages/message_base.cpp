/*
 * Counts progress for nested meters: each MessageBase keeps its own current step and total, and
 * every live meter adds into process-wide step and total counters, which the outermost meter
 * clears when it is built and which are cleared again once the last meter is destroyed. Step
 * advances a meter, skips the division while the whole percentage cannot have changed, and on a
 * new percentage goes through Show, which prints only when the shared 100 ms throttle in
 * ProgressDue allows. The base Print does nothing, so output comes from a derived meter; MakeMeter
 * builds whatever the installed factory makes, a silent MessageBase by default.
 */
#include "lib/messages/message_base.h"

#include <algorithm>
#include <cmath>

#include "lib/text/strings.h"
#include "platform/clock.h"

namespace {

// Process-wide counters of all live meters (single-threaded, never locked).
int32_t g_depth = 0;
uint32_t g_global_steps = 0;
uint32_t g_global_total = 0;
double g_last_print = 0.0;

// The system's 32-bit millisecond tick as a double.
double TickNow() {
  uint32_t tick = static_cast<uint32_t>(plat::GetClock().TickMs());
  return static_cast<double>(tick) * 0.001 * 1000.0;
}

::Text CountText(uint32_t current, uint32_t total) {
  return TX("( ") + ToRadixDigits(current, 10) + TX(" / ") + ToRadixDigits(total, 10) + TX(" )");
}

double SafeFraction(uint32_t current, uint32_t total) {
  // A position beyond the total counts as nothing done, so fractions stay within 0 to 1.
  if (total == 0 || current > total) return 0.0;
  return static_cast<double>(current) / static_cast<double>(total);
}

std::unique_ptr<MessageBase> MakeSilent(const Text& caption, uint32_t total) {
  return std::make_unique<MessageBase>(caption, total);
}

MeterFactory g_factory = &MakeSilent;

}  // namespace

MessageBase::MessageBase(const ::Text& caption, uint32_t steps) {
  if (g_depth < 0) g_depth = 0;
  // Only the outermost meter starts the process-wide counters afresh; inner meters add to what the
  // outer ones counted.
  if (g_depth == 0) {
    g_global_steps = 0;
    g_global_total = 0;
  }
  ++g_depth;
  caption_ = caption;
  if (steps >= 10) SetTotal(steps);
  // The first output of a program comes at least 100 ms after its first meter.
  if (g_last_print == 0.0) g_last_print = TickNow();
}

MessageBase::~MessageBase() {
  ClearCounts();
  --g_depth;
  if (g_depth <= 0) {
    g_depth = 0;
    g_global_steps = 0;
    g_global_total = 0;
  }
}

void MessageBase::ClearCounts() {
  current_ = 0;
  total_ = 0;
  shown_ = false;
}

bool MessageBase::Reset() {
  ClearCounts();
  return true;
}

bool MessageBase::Start(const ::Text& caption, uint32_t total) {
  SetMessage(caption);
  SetTotal(total);
  return true;
}

bool MessageBase::SetTotal(uint32_t total) {
  if (total < 10) return false;
  // Unsigned arithmetic wraps, so a smaller new total lowers the global total: going from 50 to 30
  // adds 2^32 - 20, which leaves it 20 less.
  g_global_total += total - total_;
  total_ = total;
  return true;
}

bool MessageBase::SetMessage(const ::Text& caption) {
  caption_ = caption;
  return true;
}

bool MessageBase::Step() {
  if (total_ == 0) return false;
  // A step taken at the total starts the count over at 0; the global steps still rise.
  if (current_ < total_)
    ++current_;
  else
    current_ = 0;
  ++g_global_steps;
  if (current_ > quietFrom_ && current_ <= quietUntil_ && total_ == quietTotal_) return true;
  // 64-bit: (current * 100) overflows 32 bits above about 42 million steps.
  int64_t before = (static_cast<int64_t>(current_) - 1) * 100 / total_;
  int64_t now = static_cast<int64_t>(current_) * 100 / total_;
  // The positions up to the one before the next whole percentage keep it.
  if (now >= 0) {
    // The first position of the next whole percentage, rounded up: with total 250 at position 3,
    // now is 1 and next is 599 / 100 = 5, so position 4 stays quiet and position 5 is checked.
    const int64_t next = ((now + 1) * total_ + 99) / 100;
    quietFrom_ = current_;
    quietUntil_ = static_cast<uint32_t>(std::min<int64_t>(next - 1, total_));
    quietTotal_ = total_;
  }
  if (before == now) return true;
  return Show(current_);
}

bool MessageBase::Show(uint32_t position) {
  if (!SetCurrent(position)) return false;
  if (!ProgressDue()) return true;
  return Print();
}

bool MessageBase::SetCurrent(uint32_t position) {
  if (position > total_) return false;
  current_ = position;
  if (g_global_steps < current_) g_global_steps = current_;
  return true;
}

uint32_t MessageBase::Current() const { return current_; }
uint32_t MessageBase::Total() const { return total_; }

uint32_t MessageBase::Scaled(uint32_t n) const { return static_cast<uint32_t>(Fraction() * n); }
double MessageBase::Fraction() const { return SafeFraction(current_, total_); }

uint32_t MessageBase::GlobalScaled(uint32_t n) const {
  return static_cast<uint32_t>(GlobalFraction() * n);
}
double MessageBase::GlobalFraction() const { return SafeFraction(g_global_steps, g_global_total); }

::Text MessageBase::Text() const { return CountText(current_, total_); }

::Text MessageBase::GlobalBar(uint32_t width) const {
  ::Text bar(width, Char('.'));
  if (total_ != 0) std::fill_n(bar.begin(), std::min(GlobalScaled(width), width), Char('*'));
  return bar;
}

::Text MessageBase::GlobalText() const {
  if (g_global_total <= 1) return ::Text();
  return CountText(g_global_steps, g_global_total);
}

bool MessageBase::Print() { return false; }

bool MessageBase::ProgressDue() {
  double now = TickNow();
  // With fabs, a 32-bit tick that wrapped gives a large difference, so output is allowed rather
  // than held back.
  if (std::fabs(now - g_last_print) < 100.0) return false;
  g_last_print = now;
  return true;
}

void MessageBase::ResetDepth() { g_depth = 0; }
int32_t MessageBase::Depth() { return g_depth; }
uint32_t MessageBase::GlobalSteps() { return g_global_steps; }
uint32_t MessageBase::GlobalTotal() { return g_global_total; }
double MessageBase::LastPrintTime() { return g_last_print; }
void MessageBase::ClearLastPrintTime() { g_last_print = 0.0; }

MeterFactory SetMeterFactory(MeterFactory factory) {
  MeterFactory prev = g_factory;
  g_factory = factory ? factory : &MakeSilent;
  // The silent default comes back as nullptr, so passing the returned value back in restores it.
  return prev == &MakeSilent ? nullptr : prev;
}

std::unique_ptr<MessageBase> MakeMeter(const Text& caption, uint32_t total) {
  return g_factory(caption, total);
}
