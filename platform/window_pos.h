// What the settings store asks of a window when it saves and restores window
// positions: its rectangle, placement and class name, and the screen's work
// area. The program's window layer implements it; tests use a fake. No
// toolkit is needed to compile against it.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct WinPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WinPoint&) const = default;
};

struct WinRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool operator==(const WinRect&) const = default;
};

// Show states and placement flags with the Windows values.
enum : uint32_t {
  kSwShowNormal = 1,
  kSwShowMinimized = 2,
  kSwShowMaximized = 3,
  kSwRestore = 9,
  kWpfRestoreToMaximized = 2,
};

struct WindowPlacement {
  uint32_t flags = 0;
  uint32_t showCmd = kSwShowNormal;
  WinPoint minPosition;
  WinPoint maxPosition;
  WinRect normalPosition;
  bool operator==(const WindowPlacement&) const = default;
};

class WindowPos {
 public:
  virtual ~WindowPos() = default;
  // False when the object has no real window behind it.
  virtual bool HasHandle() const = 0;
  virtual bool IsIconic() const = 0;
  // The window rectangle in screen coordinates.
  virtual WinRect GetWindowRect() const = 0;
  virtual WindowPlacement GetPlacement() const = 0;
  virtual void SetPlacement(const WindowPlacement& placement) = 0;
  virtual void MoveWindow(const WinRect& rect, bool repaint) = 0;
  // The window's class name (the run-time class of the dialog), UTF-8.
  virtual std::string ClassName() const = 0;
  // The desktop's work area and the border sizes of the screen it is on.
  virtual WinRect WorkArea() const = 0;
  virtual int32_t BorderWidth() const = 0;
  virtual int32_t BorderHeight() const = 0;
};

}  // namespace plat
