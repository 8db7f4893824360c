// pagelift's status messages in its main window.
//
// Message: a text with optional text and background colours and an optional
// percentage bar, drawn in pane 0 of the status bar, or in the window title
// when there is no status bar; ShowInfo and ShowAlert beep and pause.
// MessageMFC: the nested progress meter (MessageBase) shown in the same
// places. Windows are reached through plat::GetUiHost(); a status bar is kept
// as a handle and checked before every use.
//
// UTF-16 build only: meshpage has MessageBase and its console meter.
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
#include <cstdint>

#include "lib/messages/message_base.h"
#include "lib/messages/status_progress.h"
#include "platform/ui_host.h"

class Message {
 public:
  explicit Message(const Text& text = Text(), int32_t textColour = -1, int32_t backColour = -1);
  virtual ~Message();
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  virtual int SetText(const Text& text, int32_t textColour = -1, int32_t backColour = -1);
  // Red on white with the information sound, then a pause.
  virtual int ShowInfo(const Text& text, uint32_t ms);
  // White on red with the question sound, then a pause.
  virtual int ShowAlert(const Text& text, uint32_t ms);
  virtual int Erase();
  virtual int SetTotalMin(int32_t total, int32_t minimum, int32_t barColour);
  virtual int StartMin(const Text& text, int32_t total, int32_t minimum, int32_t barColour);
  virtual int SetTotal(int32_t total, int32_t barColour);
  virtual int Start(const Text& text, int32_t total, int32_t barColour);
  virtual int Show(int32_t position);
  virtual int SetTotalOnly(int32_t total);
  virtual int Step();
  // current / total; 0 without a total.
  virtual double Fraction();
  virtual int32_t Current();
  virtual int32_t Total();
  virtual int Draw();

  int32_t Percent() const { return percent_; }
  const Text& GetText() const { return text_; }

 private:
  Text Line() const;

  Text text_;
  int32_t text_colour_ = -1;
  int32_t back_colour_ = -1;
  int32_t bar_colour_ = -1;
  int32_t percent_ = 0;
  int32_t current_ = 0;
  int32_t total_ = 0;
  int32_t minimum_total_ = 1;
  int32_t shown_ = 0;
  Text saved_caption_;
};

class MessageMFC : public MessageBase {
 public:
  explicit MessageMFC(const ::Text& caption = ::Text(), uint32_t steps = 0);
  ~MessageMFC() override;

  bool Reset() override;
  bool Print() override;
  virtual bool Start3(const ::Text& caption, uint32_t total, uint32_t barColour);
  virtual bool SetBarColour(uint32_t colour);
  virtual uint32_t GetBarColour();
  // Title-bar output (no status bar).
  virtual bool ShowText();
  // Status-bar output.
  virtual bool ShowBar();

 private:
  ::Text saved_caption_;
  uint32_t bar_colour_ = 0x008000;
};

// True when at least "DrawTiming" ms (section "Message", default 100) passed
// since it last answered true.
int IsDrawTime();
// Lets the main window repaint once; never dispatches input. 1.
int PumpMessage();
// The host of the main window, or null when there is none.
plat::UiHost* GetMainWnd();

// The "DrawTiming" read (default 100), once per process.
int32_t ReadDrawTiming();
// Forgets the status-bar handles, the timing read and the last true tick (tests).
void ResetMessageState();
// Takes this timing as if read from the settings (tests).
void SetDrawTiming(int32_t ms);

// Makes a Message the status progress that the library's list work shows
// (MakeStatusProgress); pagelift calls it at start, beside its meter factory.
void InstallWindowStatusProgress();

#endif
