// What the library asks of a window system: message boxes, beeps, the main
// window's title, its status bar (text, pane rectangle, a canvas to draw on,
// repaint) and pumping. Texts cross this boundary as UTF-8; colours are
// COLORREF values (red in the low byte) unless a name says ARGB.
//
// The default host is headless: a message box prints its caption and text on
// the standard error stream and answers with its default button; there is no
// main window and no status bar. pagelift's window installs its own host;
// tests install a recording one. Pumping lets the window repaint and never
// dispatches input.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Message box styles and answers, with the values the library's callers use.
enum : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// System colour indexes the library asks for.
enum : int { kColorHighlight = 13, kColorBtnFace = 15 };

// Text drawing flags (single line, vertically centred, external leading).
enum : unsigned { kDtVCenter = 0x4, kDtSingleLine = 0x20, kDtExternalLeading = 0x200 };

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A fill for the anti-aliased calls: one colour, or a linear gradient from
// (x1, y1) to (x2, y2) that repeats beyond its ends. Colours are ARGB.
struct Brush {
  bool gradient = false;
  uint32_t argb1 = 0, argb2 = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Brush&) const = default;
};

// Something to draw on (a window's client area or a memory picture). The
// defaults draw nothing, so a host implements what it can show.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // Plain shapes, integer coordinates, solid colour, no outline.
  virtual void FillRect(const Rect& r, uint32_t colour) {}
  virtual void FillPolygon(const std::vector<Point>& points, uint32_t colour) {}
  virtual void FillEllipse(const Rect& r, uint32_t colour) {}
  // Rounded rectangle with corner ellipses of ew x eh.
  virtual void FillRoundRect(const Rect& r, uint32_t colour, int32_t ew, int32_t eh) {}
  // Anti-aliased shapes in floating-point coordinates.
  virtual void SetAntiAlias(bool on) {}
  virtual void FillRectF(float x, float y, float w, float h, const Brush& brush) {}
  // A pie of the ellipse in (x, y, w, h) from start degrees over sweep degrees (clockwise).
  virtual void FillPieF(float x, float y, float w, float h, float start, float sweep, const Brush& brush) {}
  // One line of text in r; textColour -1 keeps the canvas's colour.
  virtual void DrawText(const std::string& text, const Rect& r, int32_t textColour, uint32_t background,
                        unsigned flags) {}
  // A block of r.Width() x r.Height() pixels 0xAARRGGBB, rows top-down: copied,
  // or with blend laid over what is there by each pixel's alpha.
  virtual void DrawBitmap(const Rect& r, const std::vector<uint32_t>& pixels, bool blend) {}
};

// A window the host knows; 0 is none.
using WindowId = uint64_t;
// The client area of the program's main window, where the host has one.
constexpr WindowId kMainWindow = 1;

class UiHost {
 public:
  virtual ~UiHost() = default;
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type);
  virtual void Beep(unsigned type);

  // The main window.
  virtual bool HasMainWindow();
  virtual std::string GetTitle();
  virtual void SetTitle(const std::string& title);
  // Lets the window repaint once; never dispatches input.
  virtual void Pump();
  virtual uint32_t SysColor(int index);

  // The main window's status bar; 0 when it has none.
  virtual WindowId FindStatusBar();
  // False for a window that has gone (a handle kept across its life).
  virtual bool IsWindow(WindowId window);
  virtual void SetWindowText(WindowId window, const std::string& text);
  // Pane rectangle in the window's client coordinates; empty when unknown.
  virtual Rect GetPaneRect(WindowId window, int pane);
  virtual Rect GetClientRect(WindowId window);
  // A canvas on the window until it is released (destroyed); null when none.
  virtual std::unique_ptr<Canvas> OpenCanvas(WindowId window);
  virtual void Invalidate(WindowId window, bool erase);
  // Puts a picture (pixels 0xAARRGGBB, rows top-down) on the clipboard; false
  // when there is no clipboard (the headless host).
  virtual bool SetClipboardBitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);
  // Puts a text (UTF-8) on the clipboard; false when there is no clipboard.
  virtual bool SetClipboardText(const std::string& text);
};

UiHost& GetUiHost();
// Installs a host (nullptr restores the headless one); returns the previous one.
UiHost* SetUiHost(UiHost* host);

// Installs a host for the life of a scope (tests).
class ScopedUiHost {
 public:
  explicit ScopedUiHost(UiHost* host) : prev_(SetUiHost(host)) {}
  ~ScopedUiHost() { SetUiHost(prev_); }
  ScopedUiHost(const ScopedUiHost&) = delete;
  ScopedUiHost& operator=(const ScopedUiHost&) = delete;

 private:
  UiHost* prev_;
};

}  // namespace plat
