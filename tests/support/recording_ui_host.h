// A UI host and a canvas for tests: every call is written down as one line
// of text, so a test can compare what was drawn and shown.
//
//   testsupport::RecordingUiHost host;  host.main_window = true;
//   plat::ScopedUiHost scoped(&host);
//   ... host.calls holds "title <text>", "pump", "beep 64", "text 1 <text>" ...
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui_host.h"

namespace testsupport {

// Formats left,top,right,bottom with no spaces: the default client rect below prints as
// "0,0,400,22".
inline std::string RectText(const plat::Rect& r) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return buf;
}

// At least six upper-case hex digits, zero-padded: 0x40 gives "000040", and a value with a nonzero
// top byte such as 0xFF112233 prints all eight digits.
inline std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", v);
  return buf;
}

// %g gives the shortest form, so 1.5f prints "1.5" and 2.0f prints "2".
inline std::string FloatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// A solid brush shows only argb1. A gradient shows both colours and both end points, e.g. "grad
// FF0000>00FF00 0,0-10,5".
inline std::string BrushText(const plat::Brush& b) {
  if (!b.gradient) return "solid " + Hex(b.argb1);
  return "grad " + Hex(b.argb1) + ">" + Hex(b.argb2) + " " + FloatText(b.x1) + "," + FloatText(b.y1) + "-" +
         FloatText(b.x2) + "," + FloatText(b.y2);
}

// Appends one text line per drawing call to the vector it was given. For canvases from
// RecordingUiHost::OpenCanvas that vector is the host's calls, so drawing lines interleave in
// order with the host's own lines.
class RecordingCanvas : public plat::Canvas {
 public:
  // A null out records nothing. Otherwise the vector must outlive the canvas, because Add writes
  // through the pointer up to and including destruction.
  explicit RecordingCanvas(std::vector<std::string>* out) : out_(out) {}
  void FillRect(const plat::Rect& r, uint32_t c) override { Add("rect " + RectText(r) + " " + Hex(c)); }
  void FillPolygon(const std::vector<plat::Point>& pts, uint32_t c) override {
    std::string s = "poly";
    for (const plat::Point& p : pts) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    Add(s + " " + Hex(c));
  }
  void FillEllipse(const plat::Rect& r, uint32_t c) override { Add("ellipse " + RectText(r) + " " + Hex(c)); }
  void FillRoundRect(const plat::Rect& r, uint32_t c, int32_t ew, int32_t eh) override {
    Add("round " + RectText(r) + " " + Hex(c) + " " + std::to_string(ew) + "x" + std::to_string(eh));
  }
  void SetAntiAlias(bool on) override { Add(on ? "aa on" : "aa off"); }
  void FillRectF(float x, float y, float w, float h, const plat::Brush& b) override {
    Add("rectf " + FloatText(x) + "," + FloatText(y) + " " + FloatText(w) + "x" + FloatText(h) + " " + BrushText(b));
  }
  void FillPieF(float x, float y, float w, float h, float start, float sweep, const plat::Brush& b) override {
    Add("pie " + FloatText(x) + "," + FloatText(y) + " " + FloatText(w) + "x" + FloatText(h) + " " +
        FloatText(start) + "+" + FloatText(sweep) + " " + BrushText(b));
  }
  // Any negative text colour prints as "-1" instead of hex. The flags print as six hex digits.
  void DrawText(const std::string& text, const plat::Rect& r, int32_t tc, uint32_t bk, unsigned flags) override {
    Add("drawtext " + RectText(r) + " " + (tc < 0 ? std::string("-1") : Hex(static_cast<uint32_t>(tc))) + " " +
        Hex(bk) + " " + Hex(flags) + " " + text);
  }
  // Every pixel is listed in order, so the line for a w by h bitmap carries w*h hex values after
  // the rect.
  void DrawBitmap(const plat::Rect& r, const std::vector<uint32_t>& pixels, bool blend) override {
    std::string s = std::string(blend ? "blend " : "bitmap ") + RectText(r);
    for (uint32_t v : pixels) s += " " + Hex(v);
    Add(s);
  }
  // The destructor records "release", so a test can see exactly where in the sequence the canvas
  // was dropped.
  ~RecordingCanvas() override { Add("release"); }

 private:
  void Add(const std::string& s) {
    if (out_) out_->push_back(s);
  }
  std::vector<std::string>* out_;
};

// The fields a test sets decide what the queries answer. HasMainWindow, GetTitle, FindStatusBar,
// IsWindow and the rect getters record nothing; every other override pushes one line to calls.
class RecordingUiHost : public plat::UiHost {
 public:
  // What the host has: set by the test.
  bool main_window = false;
  plat::WindowId status_bar = 0;  // 0: none
  bool status_alive = true;       // false: the status bar has gone
  plat::Rect pane;                // pane 0
  plat::Rect client{0, 0, 400, 22};
  std::string title;
  int answer = plat::kIdOk;

  std::vector<std::string> calls;

  // Records "box caption|text|type" and returns answer whatever the type asks for.
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    calls.push_back("box " + caption + "|" + text + "|" + std::to_string(type));
    return answer;
  }
  void Beep(unsigned type) override { calls.push_back("beep " + std::to_string(type)); }
  bool HasMainWindow() override { return main_window; }
  std::string GetTitle() override { return title; }
  // The title is stored as well as recorded, so a later GetTitle returns it.
  void SetTitle(const std::string& t) override {
    title = t;
    calls.push_back("title " + t);
  }
  void Pump() override { calls.push_back("pump"); }
  // Reports no status bar (0) when there is no main window or the bar has gone, even if status_bar
  // is set.
  plat::WindowId FindStatusBar() override { return main_window && status_alive ? status_bar : 0; }
  // Only the nonzero status_bar id, while it is alive, counts as a window.
  bool IsWindow(plat::WindowId w) override { return w != 0 && w == status_bar && status_alive; }
  void SetWindowText(plat::WindowId w, const std::string& t) override {
    calls.push_back("text " + std::to_string(w) + " " + t);
  }
  // The window id and pane index are ignored: every pane reports the same rect.
  plat::Rect GetPaneRect(plat::WindowId, int) override { return pane; }
  plat::Rect GetClientRect(plat::WindowId) override { return client; }
  // "canvas <id>" is recorded before any of the canvas's own lines. The host must outlive the
  // canvas it returns.
  std::unique_ptr<plat::Canvas> OpenCanvas(plat::WindowId w) override {
    calls.push_back("canvas " + std::to_string(w));
    return std::make_unique<RecordingCanvas>(&calls);
  }
  void Invalidate(plat::WindowId w, bool erase) override {
    calls.push_back("invalidate " + std::to_string(w) + (erase ? " erase" : ""));
  }
  bool clipboard = true;  // false: the host has no clipboard
  // The call is recorded even when clipboard is false, so a test sees the attempt as well as the
  // failure.
  bool SetClipboardBitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) override {
    std::string s = "clipboard " + std::to_string(width) + "x" + std::to_string(height);
    for (uint32_t v : pixels) s += " " + Hex(v);
    calls.push_back(s);
    return clipboard;
  }
  bool SetClipboardText(const std::string& text) override {
    calls.push_back("clipboard text " + text);
    return clipboard;
  }

  // Calls that start with a prefix.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    // An empty prefix matches every call. A call shorter than the prefix never matches.
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
};

}  // namespace testsupport
