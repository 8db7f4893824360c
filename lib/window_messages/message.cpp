/*
 * Draws pagelift's status output into the main window through the UI host: Message shows one text
 * with optional colours and a percentage bar, and MessageMFC shows the MessageBase meter. Both use
 * pane 0 of the status bar when LiveBar finds one, and otherwise write into the window title. Each
 * object saves that title first so ClearOutput can put it back. Drawing is throttled by
 * IsDrawTime, which every object shares through file-level state, and each draw ends in
 * PumpMessage so the window repaints during long work. The two classes cache separate bars,
 * g_message_bar and g_meter_bar, and ResetMessageState clears both along with the timing.
 */
#include "lib/window_messages/message.h"

#if !TW_NARROW
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "lib/drawing/drawing.h"
#include "lib/settings/profile.h"
#include "lib/text/strings.h"
#include "platform/clock.h"
#include "platform/text_codec.h"

namespace {

// Status bars kept as handles and checked before use (0: none found yet).
plat::WindowId g_message_bar = 0;
// Cached bar for MessageMFC output, kept apart from g_message_bar.
plat::WindowId g_meter_bar = 0;
// Empty until ReadDrawTiming reads the settings or SetDrawTiming sets it.
std::optional<int32_t> g_draw_timing;
// Tick of the last IsDrawTime call that answered 1; it starts at 0.
uint32_t g_last_draw_tick = 0;

plat::UiHost& Host() { return plat::GetUiHost(); }

std::string Utf8(const Text& t) { return plat::Utf16ToUtf8(t); }
Text FromUtf8(const std::string& s) { return plat::Utf8ToUtf16(s); }

// The cached status bar, looked up when none was found or it has gone.
plat::WindowId LiveBar(plat::WindowId& cache) {
  // A handle that no longer names a window is dropped, so a closed bar is searched for again
  // instead of being drawn into.
  if (cache != 0 && !Host().IsWindow(cache)) cache = 0;
  if (cache == 0 && Host().HasMainWindow()) cache = Host().FindStatusBar();
  return cache;
}

// Pane 0, or three quarters of the bar when the pane is unknown.
plat::Rect PaneRect(plat::WindowId bar) {
  plat::Rect r = Host().GetPaneRect(bar, 0);
  if (!r.IsEmpty()) return r;
  r = Host().GetClientRect(bar);
  // The fallback pane takes three quarters of the client width, counted from zero: a client rect
  // from 0 to 400 gives right 300.
  r.right = (r.right - r.left) * 3 / 4;
  // Thin bars lose one pixel at top and bottom, taller ones three: height 18 gives 1, height 24
  // gives 3.
  int32_t in = r.Height() <= 20 ? 1 : 3;
  r.top += in;
  r.bottom -= in;
  return r;
}

// The drawing rectangle of a pane: left edge in by 1, right and bottom in by 1.
plat::Rect DrawRect(plat::WindowId bar) {
  plat::Rect r = PaneRect(bar);
  r.left += 1;
  r.right -= 1;
  r.bottom -= 1;
  return r;
}

uint32_t ButtonFace() { return Host().SysColor(plat::kColorBtnFace); }

void FillFace(plat::Canvas& dc, const plat::Rect& r) {
  DrawFrame(dc, r, ButtonFace(), kEdgeRaised, 0, 0, 0, 0, true);
}

plat::Rect RightHalf(const plat::Rect& r) {
  plat::Rect half = r;
  // Example: left 10 and right 210 give a half from 110 to 210; Draw and ShowBar put the
  // percentage bar there, beside the text.
  half.left = r.left + (r.right - r.left) / 2;
  return half;
}

// Takes an output off the window: the saved title back when there is no
// status bar, else pane 0 of a live bar cleared and emptied (without the
// three-quarter fallback); a bar that has gone is left alone.
void ClearOutput(plat::WindowId& bar, const Text& savedCaption) {
  // Only an unset handle is searched for; a handle that is set but stale falls to the IsWindow
  // check below, and nothing is cleared.
  if (bar == 0 && Host().HasMainWindow()) bar = Host().FindStatusBar();
  if (bar == 0) {
    if (Host().HasMainWindow()) Host().SetTitle(Utf8(savedCaption));
    return;
  }
  if (!Host().IsWindow(bar)) return;
  plat::Rect r = Host().GetPaneRect(bar, 0);
  // The area cleared is one pixel in from every edge of pane 0.
  r = plat::Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  if (std::unique_ptr<plat::Canvas> dc = Host().OpenCanvas(bar)) FillFace(*dc, r);
  Host().Invalidate(bar, true);
  Host().SetWindowText(bar, std::string());
}

}  // namespace

// ---- free functions ----

int32_t ReadDrawTiming() {
  if (!g_draw_timing) {
    // Read once; later calls return the cached value until ResetMessageState clears it.
    g_draw_timing = Env(u"Tarnwell").GetProfileInt(u"Message", u"DrawTiming", 100);
  }
  return *g_draw_timing;
}

void SetDrawTiming(int32_t ms) { g_draw_timing = ms; }

void ResetMessageState() {
  g_message_bar = 0;
  g_meter_bar = 0;
  g_draw_timing.reset();
  g_last_draw_tick = 0;
}

int IsDrawTime() {
  int32_t timing = ReadDrawTiming();
  uint32_t now = static_cast<uint32_t>(plat::GetClock().TickMs());
  // The unsigned difference is taken as signed 32-bit and then made positive, so a tick count that
  // wraps still gives the small gap: last 0xFFFFFFF0 and now 0x10 give 32. A clock that steps back
  // also counts as elapsed.
  int64_t diff = std::llabs(static_cast<int64_t>(static_cast<int32_t>(now - g_last_draw_tick)));
  // Below the timing nothing is updated, so g_last_draw_tick keeps marking the last draw.
  if (diff < timing) return 0;
  g_last_draw_tick = now;
  return 1;
}

int PumpMessage() {
  Host().Pump();
  return 1;
}

plat::UiHost* GetMainWnd() { return Host().HasMainWindow() ? &Host() : nullptr; }

// ---- Message ----

Message::Message(const Text& text, int32_t textColour, int32_t backColour) {
  // The bar and title are read only when there is a main window; without one, saved_caption_ stays
  // empty.
  if (GetMainWnd()) {
    g_message_bar = Host().FindStatusBar();
    saved_caption_ = FromUtf8(Host().GetTitle());
  }
  SetText(text, textColour, backColour);
}

Message::~Message() {
  // After this Erase percent_ is 0, so the second test fires only for output drawn with an empty
  // text, such as a bar started without a caption.
  if (!text_.empty()) Erase();
  if (!saved_caption_.empty() && percent_ > 0) Erase();
}

int Message::SetText(const Text& text, int32_t textColour, int32_t backColour) {
  // Only a non-empty text erases what was shown before; an empty text just stores the colours and
  // returns 1 without drawing.
  if (!text.empty()) Erase();
  text_ = text;
  text_colour_ = textColour;
  back_colour_ = backColour;
  if (text_.empty()) return 1;
  return Draw();
}

int Message::ShowInfo(const Text& text, uint32_t ms) {
  // The pause comes after drawing, so the text stays up while the thread sleeps for ms
  // milliseconds.
  int r = SetText(text, 0x0000FF, 0xFFFFFF);
  Host().Beep(plat::kMbIconInformation);
  plat::GetClock().SleepMs(ms);
  return r;
}

int Message::ShowAlert(const Text& text, uint32_t ms) {
  int r = SetText(text, 0xFFFFFF, 0x0000FF);
  Host().Beep(plat::kMbIconQuestion);
  plat::GetClock().SleepMs(ms);
  return r;
}

int Message::Erase() {
  text_.clear();
  // -1 marks each colour as unset, which Draw reads as the button face and plain window text.
  text_colour_ = back_colour_ = bar_colour_ = -1;
  percent_ = total_ = current_ = 0;
  // Output that was never drawn needs no clearing; 0 reports that the main window has gone.
  if (!shown_) return 1;
  if (!GetMainWnd()) return 0;
  ClearOutput(g_message_bar, saved_caption_);
  return 1;
}

int Message::SetTotalMin(int32_t total, int32_t minimum, int32_t barColour) {
  minimum_total_ = minimum;
  return SetTotal(total, barColour);
}

int Message::StartMin(const Text& text, int32_t total, int32_t minimum, int32_t barColour) {
  minimum_total_ = minimum;
  return Start(text, total, barColour);
}

int Message::SetTotal(int32_t total, int32_t barColour) {
  // A new total restarts the count; a zero total turns the bar off and draws nothing.
  percent_ = current_ = 0;
  total_ = total;
  bar_colour_ = barColour;
  if (total_ == 0) return 1;
  return IsDrawTime() ? Draw() : 1;
}

int Message::Start(const Text& text, int32_t total, int32_t barColour) {
  text_ = text;
  text_colour_ = back_colour_ = -1;
  return SetTotal(total, barColour);
}

int Message::Show(int32_t position) {
  if (total_ == 0) return 0;
  // Totals below the minimum (1 unless a *Min call set it) are counted but never drawn, and still
  // answer 1.
  if (total_ < minimum_total_) return 1;
  if (percent_ >= 100) return 0;
  // 64-bit: (position + 1) * 100 overflows 32 bits above about 21 million.
  int64_t p = (static_cast<int64_t>(position) + 1) * 100 / total_;
  // Example: total 200 and position 49 give 50 * 100 / 200 = 25; when the percent matches the
  // stored one, the draw is skipped.
  if (p == percent_) return 1;
  // Positions past the total give more than 100; at most three hundreds are taken off, so total 10
  // and position 10 give 110, which is stored as 10.
  for (int i = 0; i < 3 && p > 100; ++i) p -= 100;
  percent_ = static_cast<int32_t>(p);
  return IsDrawTime() ? Draw() : 1;
}

int Message::SetTotalOnly(int32_t total) {
  // Changes the total without touching current_ or percent_ and without drawing; a zero or
  // negative total is refused with 0.
  if (total <= 0) return 0;
  total_ = total;
  return 1;
}

int Message::Step() {
  if (total_ == 0) return 0;
  // Counting past the total wraps to 0 and clears percent_, so a meter stepped more times than its
  // total starts again.
  if (current_ < total_) {
    ++current_;
  } else {
    current_ = 0;
    percent_ = 0;
  }
  // Skips Show when the next position's percent equals the stored one; Show itself also checks the
  // minimum and the 100% limit.
  if ((static_cast<int64_t>(current_) + 1) * 100 / total_ == percent_) return 1;
  return Show(current_);
}

double Message::Fraction() {
  if (total_ == 0) return 0.0;
  return static_cast<double>(current_) / static_cast<double>(total_);
}

int32_t Message::Current() { return current_; }
int32_t Message::Total() { return total_; }

Text Message::Line() const {
  // Example: text "Saving", current 3 and total 10 give "Saving  (3/10)  ".
  if (current_ > 0) return text_ + u"  (" + ToText(current_) + u"/" + ToText(total_) + u")  ";
  return text_ + u"  ";
}

int Message::Draw() {
  if (!GetMainWnd()) return 0;
  shown_ = 1;
  plat::WindowId bar = LiveBar(g_message_bar);
  if (bar == 0) {
    // In the title the bar grows by one block for each 5%, so other percentages only pump: 40%
    // adds 8 blocks, 100% the full 20.
    if (percent_ % 5 != 0) return PumpMessage();
    Text line = Line() + Text(static_cast<size_t>(percent_ > 0 ? percent_ / 5 : 0), u'\u25A0');
    Host().SetTitle(Utf8(saved_caption_ + u"   " + line));
    return PumpMessage();
  }
  // The bar text is set before the colour test, so uncoloured output without a total is this text
  // alone.
  Host().SetWindowText(bar, Utf8(text_));
  if (text_colour_ == -1 && back_colour_ == -1 && total_ == 0) return PumpMessage();
  plat::Rect r = DrawRect(bar);
  if (std::unique_ptr<plat::Canvas> dc = Host().OpenCanvas(bar)) {
    // The background is painted only at 0%; later draws paint over it without clearing.
    if (percent_ == 0) {
      if (back_colour_ == -1)
        FillFace(*dc, r);
      else
        DrawFrame(*dc, r, static_cast<uint32_t>(back_colour_), kEdgeRaised, 1, 1, 0, 0, true);
    }
    Text line = Line();
    // Without colours the line goes in as window text; with either colour set it is painted
    // instead, and an unset background takes the button face.
    if (text_colour_ == -1 && back_colour_ == -1) {
      Host().SetWindowText(bar, Utf8(line));
    } else {
      plat::Rect tr{r.left + 1, r.top + 1, r.right, r.bottom};
      uint32_t back = back_colour_ == -1 ? ButtonFace() : static_cast<uint32_t>(back_colour_);
      dc->DrawText(Utf8(line), tr, text_colour_, back,
                   plat::kDtSingleLine | plat::kDtVCenter | plat::kDtExternalLeading);
    }
    if (total_ != 0) {
      plat::Rect half = RightHalf(r);
      if (percent_ == 0) {
        FillFace(*dc, half);
      } else {
        // The filled width is the half's width times the percentage: a half 200 wide at 25% fills
        // 50.
        half.right = half.left + static_cast<int32_t>(static_cast<float>(half.Width()) * percent_ / 100.0f);
        DrawFrame(*dc, half, static_cast<uint32_t>(bar_colour_), kEdgeRaised, 1, 1, 100, 100, false);
      }
    }
  }
  return PumpMessage();
}

// ---- MessageMFC ----

MessageMFC::MessageMFC(const ::Text& caption, uint32_t steps) : MessageBase(caption, steps) {
  // The title is saved only when there is no meter bar, because only then does Print write into
  // the title.
  if (LiveBar(g_meter_bar) == 0 && GetMainWnd()) saved_caption_ = FromUtf8(Host().GetTitle());
}

MessageMFC::~MessageMFC() { Reset(); }

bool MessageMFC::Reset() {
  if (IsShown()) {
    ClearOutput(g_meter_bar, saved_caption_);
    ClearLastPrintTime();
  }
  ClearCounts();
  // Each Reset restores the constructor's default colour, so a colour set by Start3 lasts until
  // the next Reset.
  bar_colour_ = 0x008000;
  return true;
}

bool MessageMFC::Print() {
  // The output place is chosen on every print: the bar when one is live, otherwise the title.
  if (LiveBar(g_meter_bar) == 0)
    ShowText();
  else
    ShowBar();
  return true;
}

bool MessageMFC::Start3(const ::Text& caption, uint32_t total, uint32_t barColour) {
  SetMessage(caption);
  SetTotal(total);
  SetBarColour(barColour);
  return true;
}

bool MessageMFC::SetBarColour(uint32_t colour) {
  bar_colour_ = colour;
  return true;
}

uint32_t MessageMFC::GetBarColour() { return bar_colour_; }

bool MessageMFC::ShowText() {
  if (!GetMainWnd()) return false;
  // The saved title comes first and the meter text follows, so ClearOutput can restore the plain
  // title.
  Host().SetTitle(Utf8(saved_caption_ + u"    " + Caption() + u"  " + GlobalText() + u"  " + GlobalBar(25) + u"  "));
  PumpMessage();
  SetShown(true);
  return true;
}

bool MessageMFC::ShowBar() {
  plat::WindowId bar = LiveBar(g_meter_bar);
  if (!GetMainWnd() || bar == 0) return false;
  ::Text text = Caption() + u"  " + GlobalText() + u"  ";
  plat::Rect r = DrawRect(bar);
  std::unique_ptr<plat::Canvas> dc = Host().OpenCanvas(bar);
  // The pane is cleared only at count 0; later prints paint over what is already there.
  if (dc && Current() == 0) FillFace(*dc, r);
  Host().SetWindowText(bar, Utf8(text));
  // Totals of 2 or less show only the text.
  if (dc && Total() > 2) {
    plat::Rect half = RightHalf(r);
    if (Current() == 0) {
      FillFace(*dc, half);
    } else {
      // The filled part of the bar, in the right half of the pane.
      half.top += 3;
      half.bottom -= 4;
      // A negative width is clamped to 0 before scaling, and a result with no width draws nothing.
      half.right = half.left + static_cast<int32_t>(GlobalScaled(static_cast<uint32_t>(std::max(half.Width(), 0))));
      if (half.Width() > 0) DrawFrame(*dc, half, bar_colour_, kEdgeRaised, 1, 1, 100, 100, false);
    }
  }
  // The canvas is released before PumpMessage lets the window repaint.
  dc.reset();
  PumpMessage();
  SetShown(true);
  return true;
}

namespace {

// Adapts Message to the StatusProgress interface; each object owns its own Message, whose
// destructor erases what it drew.
class WindowStatusProgress : public StatusProgress {
 public:
  void Start(const Text& text, int32_t total, int32_t barColour) override { message_.Start(text, total, barColour); }
  void Step() override { message_.Step(); }

 private:
  Message message_;
};

std::unique_ptr<StatusProgress> MakeWindowStatusProgress() { return std::make_unique<WindowStatusProgress>(); }

}  // namespace

// After this call, the library's status progress for list work is a WindowStatusProgress.
void InstallWindowStatusProgress() { SetStatusProgressFactory(&MakeWindowStatusProgress); }

#endif
