// Dialog windows described by templates, as a dialog program builds them: a
// caption, a font, a size in dialog units and a list of controls by id. The
// program's logic is a DialogHandler (what the window reports) that works on a
// DialogWindow (what it may do to the window); neither needs a toolkit, so the
// logic is tested with a fake window. The toolkit's runner is installed by the
// program (platform/dialog_fltk.h); without one RunDialog opens nothing.
//
//   plat::DialogTemplate t = ...;          // caption, font, 274 x 201, controls
//   MyDialog logic;                         // a plat::DialogHandler
//   int result = plat::RunDialog(t, logic); // the value given to EndDialog
//
// Texts are UTF-8. Rectangles are pixels in the window's client coordinates.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui_host.h"
#include "platform/window_pos.h"

namespace plat {

enum class ControlKind {
  kPushButton,
  kDefaultButton,  // pressed by Enter when no other button has the focus
  kEdit,           // one line
  kListBox,
  kStatic,         // a line of text
  kIcon,           // the control's picture at its natural size
};

// Control styles.
enum : unsigned {
  kCtlVisible = 0x1,
  kCtlTabStop = 0x2,
  kCtlReadOnly = 0x4,
  kCtlBorder = 0x8,
  kCtlCentre = 0x10,    // text centred (statics)
  kCtlNoPrefix = 0x20,  // '&' is shown as it is (statics; buttons always underline)
  kCtlAutoHScroll = 0x40,
  kCtlHScroll = 0x80,
  kCtlVScroll = 0x100,
};

// Pixels 0xAARRGGBB, rows top-down.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

struct DialogControl {
  int id = 0;
  ControlKind kind = ControlKind::kStatic;
  std::string text;
  int32_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  unsigned style = kCtlVisible;
  Picture picture;  // kIcon
};

struct DialogTemplate {
  std::string caption;
  std::string fontFace;  // as the template names it; a font for its script is chosen when it is missing
  int32_t pointSize = 9;
  int32_t cx = 0, cy = 0;  // client area, dialog units
  bool sizable = false;
  bool minimizeBox = false;
  bool acceptFiles = false;
  bool mainWindow = false;  // the program's main window: the UI host while it is open
  std::string className;    // what WindowPos::ClassName answers
  std::vector<DialogControl> controls;
};

// System metrics the dialogs ask for, with the Windows numbers.
enum : int { kSmCxVScroll = 2, kSmCxIcon = 11, kSmCyIcon = 12, kSmCxEdge = 45 };

class DialogHandler;

// What a dialog's logic may do to its window. A control id that the window
// does not have is refused: false, empty, 0, or nothing done.
class DialogWindow : public WindowPos {
 public:
  ~DialogWindow() override = default;

  virtual bool HasControl(int id) = 0;
  virtual Rect GetClientRect() = 0;
  virtual Rect GetControlRect(int id) = 0;
  // A negative width or height is taken as 0.
  virtual void MoveControl(int id, const Rect& r) = 0;
  virtual void SetControlText(int id, const std::string& text) = 0;
  virtual std::string GetControlText(int id) = 0;

  // List boxes.
  virtual void ListReset(int id) = 0;
  // The new line's index, or -1.
  virtual int ListAdd(int id, const std::string& line) = 0;
  virtual int ListCount(int id) = 0;
  virtual std::string ListText(int id, int index) = 0;
  // The width the list scrolls over horizontally.
  virtual void ListSetHorizontalExtent(int id, int32_t pixels) = 0;
  virtual int32_t ListHorizontalExtent(int id) = 0;
  // Redrawing of a control off while it is refilled, then on again.
  virtual void SetRedraw(int id, bool on) = 0;
  // The text's width in the control's font.
  virtual int32_t TextWidth(int id, const std::string& text) = 0;

  virtual int32_t SystemMetric(int index) = 0;
  virtual void SetIcon(const Picture& icon, bool big) = 0;
  // The window's own menu (a separator for id 0); its commands come back
  // through DialogHandler::OnSysCommand.
  virtual bool HasSystemMenu() = 0;
  virtual void AppendSystemMenu(unsigned id, const std::string& text) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  virtual void EndDialog(int result) = 0;
  // A dialog owned by this one, run to its end; its EndDialog value.
  virtual int RunModal(const DialogTemplate& dialog, DialogHandler& handler) = 0;

  // What a user does, for tests that drive a real window: the same paths as
  // a drop from a file manager, a click on a button and a choice in the
  // window's menu.
  virtual void Drop(const std::string& dropped) = 0;
  virtual void Click(int id) = 0;
  virtual void ChooseSystemMenu(unsigned id) = 0;
  // The window's client area as a PNG file; false when it cannot be read or written.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // The text on the clipboard as this program can paste it; empty when none.
  virtual std::string ReadClipboardText() = 0;
};

// What the window reports; the defaults do what a dialog does by itself.
class DialogHandler {
 public:
  virtual ~DialogHandler() = default;
  // Once the window and its controls exist, before it is shown.
  virtual bool OnInitDialog(DialogWindow& window) { return true; }
  // A button, or 1 for Enter on no button and 2 for Esc or closing the window.
  virtual void OnCommand(DialogWindow& window, int id);
  virtual void OnSysCommand(DialogWindow& window, unsigned id) {}
  // After the window changed its size.
  virtual void OnSize(DialogWindow& window) {}
  // Files dropped onto the window: the text the drop carried (a list of
  // file URIs or paths, one a line).
  virtual void OnDropFiles(DialogWindow& window, const std::string& dropped) {}
};

// ---- Dialog units ----
// The horizontal base unit of a font whose 52 letters A-Z a-z measure
// alphabetWidth pixels; the vertical one is the font's height.
int32_t DialogBaseX(int32_t alphabetWidth);
// a x b / c rounded half away from zero (0 when c is 0).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// A rectangle in dialog units as pixels.
Rect DialogUnitsToPixels(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t baseX, int32_t baseY);
// A font size in points as pixels at dpi.
int32_t PointsToPixels(int32_t points, int32_t dpi);

// ---- Running ----
// Runs the dialog to its end: the window is built from the template,
// OnInitDialog runs, then the window is shown and its events go to the
// handler until EndDialog. The EndDialog value, or -1 when no window can be
// opened (no runner installed, or no display).
int RunDialog(const DialogTemplate& dialog, DialogHandler& handler);

using DialogRunner = int (*)(const DialogTemplate& dialog, DialogHandler& handler);
// Installs the toolkit's runner; returns the previous one.
DialogRunner SetDialogRunner(DialogRunner runner);

// Tests that drive a real window: called once each dialog is on the screen
// and drawn, inside its event loop (nullptr: none).
using DialogHook = std::function<void(DialogWindow& window, const DialogTemplate& dialog)>;
void SetDialogHook(DialogHook hook);
const DialogHook& GetDialogHook();

}  // namespace plat
