// MessageBase: the nested progress meter of both programs.
//
// A long loop builds a meter with a caption ending in " ..." and a total,
// calls Step once per item and lets the destructor clean up. Meters alive at
// the same time nest: process-wide counters add up their totals and steps,
// and output is produced at most once every 100 ms for the whole process.
// MessageBase itself prints nothing; a derived class supplies Print
// (MessageCon on meshpage's console, MessageMFC in pagelift's window).
//
// Library code that only wants "the program's meter" calls MakeMeter, which
// gives whatever kind the program installed with SetMeterFactory (a silent
// MessageBase until then).
#pragma once
#include <cstdint>
#include <memory>

#include "lib/text/text.h"

class MessageBase {
 public:
  // A step count of 10 or more becomes the total, as SetTotal does.
  explicit MessageBase(const ::Text& caption = ::Text(), uint32_t steps = 0);
  virtual ~MessageBase();
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;

  virtual bool Reset();
  virtual bool Start(const ::Text& caption, uint32_t total);
  // Totals below 10 are refused (false, nothing changes).
  virtual bool SetTotal(uint32_t total);
  virtual bool SetMessage(const ::Text& caption);
  // One item done; shows when the whole percentage changed.
  virtual bool Step();
  // Moves to a position (false above the total); prints when 100 ms passed.
  virtual bool Show(uint32_t position);
  virtual uint32_t Current() const;
  virtual uint32_t Total() const;
  virtual uint32_t Scaled(uint32_t n) const;
  virtual double Fraction() const;
  virtual uint32_t GlobalScaled(uint32_t n) const;
  virtual double GlobalFraction() const;
  // "( current / total )".
  virtual ::Text Text() const;
  // The same form for the process-wide counters; empty when the global total is 0 or 1.
  virtual ::Text GlobalText() const;
  // The output hook: nothing here.
  virtual bool Print();

  // For readers that move the meter themselves (the ASCII STL reader): sets
  // the current step (false above the total) and raises the global steps to
  // it, without output. Output then goes through ProgressDue and Print.
  bool SetCurrent(uint32_t position);
  const ::Text& Caption() const { return caption_; }
  bool IsShown() const { return shown_; }

  // The process-wide throttle: true (and the last print time becomes now)
  // when at least 100 ms passed since the last output of any meter.
  static bool ProgressDue();
  // Readers that restart their nesting set the depth back to 0.
  static void ResetDepth();
  static int32_t Depth();
  static uint32_t GlobalSteps();
  static uint32_t GlobalTotal();
  // Milliseconds of the tick count at the last output; 0 means none.
  static double LastPrintTime();

 protected:
  // After a meter's output is cleared the next Show of any meter prints at once.
  static void ClearLastPrintTime();
  void SetShown(bool shown) { shown_ = shown; }
  // Current, total and shown back to 0 (what Reset does in every meter).
  void ClearCounts();
  // A bar of width dots whose front turns to stars with the global share
  // done; all dots while the meter has no total.
  ::Text GlobalBar(uint32_t width) const;

 private:
  ::Text caption_;
  uint32_t current_ = 0;
  uint32_t total_ = 0;
  bool shown_ = false;
  // Steps to positions in (quietFrom_, quietUntil_] keep the whole
  // percentage of quietTotal_: they show nothing, and Step needs no division.
  uint32_t quietFrom_ = 0;
  uint32_t quietUntil_ = 0;
  uint32_t quietTotal_ = 0;
};

// The meter library loops build: the program's own kind once installed.
using MeterFactory = std::unique_ptr<MessageBase> (*)(const Text& caption, uint32_t total);
// Installs a factory (nullptr restores the silent MessageBase); returns the previous one.
MeterFactory SetMeterFactory(MeterFactory factory);
std::unique_ptr<MessageBase> MakeMeter(const Text& caption, uint32_t total);
