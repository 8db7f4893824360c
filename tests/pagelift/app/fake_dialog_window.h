// A dialog window without a toolkit, for the dialogs' logic: controls are
// made from the template with fixed base units (6 x 12 pixels, a 9-point
// font of half-width 6), text is 7 pixels per character, and what the logic
// does to the window is kept for the test to look at.
//
//   FakeDialogWindow window(MakeMainDialogTemplate());
//   dlg.OnInitDialog(window);
//   dlg.OnDropFiles(window, "file:///tmp/a.png\r\n");
//   window.Lines(kIdcList) ...
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace dialogtest {

// Stands in for a real dialog window. It holds each control in the map, keyed by id, logs what the
// code under test does to it in calls, and answers size and metric queries with fixed numbers, so
// any layout a dialog computes can be checked exactly.
class FakeDialogWindow : public plat::DialogWindow {
 public:
  // The base units feed DialogUnitsToPixels for the client area and every control, and kCharWidth
  // feeds Width. Changing them changes every expected pixel value in the dialog tests.
  static constexpr int32_t kBaseX = 6, kBaseY = 12, kCharWidth = 7;

  // The state of one control: lines holds a list control's rows and extent its horizontal scroll
  // extent in pixels. Other kinds leave both empty.
  struct Control {
    plat::ControlKind kind = plat::ControlKind::kStatic;
    plat::Rect rect;
    std::string text;
    std::vector<std::string> lines;
    int32_t extent = 0;
  };

  // Control ids that repeat in the template share one map entry, so the later control's kind, rect
  // and text win.
  explicit FakeDialogWindow(const plat::DialogTemplate& dialog) : className_(dialog.className) {
    client = plat::DialogUnitsToPixels(0, 0, dialog.cx, dialog.cy, kBaseX, kBaseY);
    for (const plat::DialogControl& c : dialog.controls) {
      Control& control = controls[c.id];
      control.kind = c.kind;
      control.rect = plat::DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, kBaseX, kBaseY);
      control.text = c.text;
    }
  }

  // The window as it stands.
  plat::Rect client;
  std::map<int, Control> controls;
  // One string per call that has no state of its own to look at, in call order.
  std::vector<std::string> calls;  // "menu 16 <text>", "icon big 32x32", "wait on", "end 2", "modal <class>", ...
  bool ended = false;
  int result = 0;
  // The windows of the dialogs RunModal opened; each ends at once with this answer.
  std::vector<std::unique_ptr<FakeDialogWindow>> modals;
  // Sent as the command id to each modal handler's OnCommand right after its OnInitDialog.
  int modalAnswer = plat::kIdOk;

  // An unknown id gives an empty list rather than an error, as TextOf gives an empty string.
  std::vector<std::string> Lines(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? std::vector<std::string>() : it->second.lines;
  }
  std::string TextOf(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? std::string() : it->second.text;
  }
  // Counts UTF-8 lead bytes, which are those not of the form 10xxxxxx, so each code point is one
  // character: "ab" is 14 pixels and "写真" (6 bytes) is also 14.
  static int32_t Width(const std::string& text) {
    int32_t chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return chars * kCharWidth;
  }

  // ---- DialogWindow ----
  bool HasControl(int id) override { return controls.count(id) != 0; }
  plat::Rect GetClientRect() override { return client; }
  plat::Rect GetControlRect(int id) override { return Find(id) ? Find(id)->rect : plat::Rect(); }
  void MoveControl(int id, const plat::Rect& r) override {
    if (Control* c = Find(id)) c->rect = r;
  }
  void SetControlText(int id, const std::string& text) override {
    if (Control* c = Find(id)) c->text = text;
  }
  std::string GetControlText(int id) override { return Find(id) ? Find(id)->text : std::string(); }
  void ListReset(int id) override {
    if (Control* c = Find(id)) c->lines.clear();
  }
  // Returns the new row's index, as a list box does, or -1 when the id is unknown.
  int ListAdd(int id, const std::string& line) override {
    Control* c = Find(id);
    if (!c) return -1;
    c->lines.push_back(line);
    return static_cast<int>(c->lines.size()) - 1;
  }
  int ListCount(int id) override { return Find(id) ? static_cast<int>(Find(id)->lines.size()) : 0; }
  // An index outside the list gives an empty string.
  std::string ListText(int id, int index) override {
    Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->lines.size())) return std::string();
    return c->lines[static_cast<size_t>(index)];
  }
  void ListSetHorizontalExtent(int id, int32_t pixels) override {
    if (Control* c = Find(id)) c->extent = pixels;
  }
  int32_t ListHorizontalExtent(int id) override { return Find(id) ? Find(id)->extent : 0; }
  void SetRedraw(int id, bool on) override { calls.push_back("redraw " + std::to_string(id) + (on ? " on" : " off")); }
  int32_t TextWidth(int, const std::string& text) override { return Width(text); }
  // Only edge, scroll bar and icon sizes are fixed; every other index reads as 0.
  int32_t SystemMetric(int index) override {
    switch (index) {
      case plat::kSmCxEdge: return 2;
      case plat::kSmCxVScroll: return 17;
      case plat::kSmCxIcon:
      case plat::kSmCyIcon: return 32;
      default: return 0;
    }
  }
  void SetIcon(const plat::Picture& icon, bool big) override {
    calls.push_back(std::string("icon ") + (big ? "big " : "small ") + std::to_string(icon.width) + "x" +
                    std::to_string(icon.height));
  }
  bool hasSystemMenu = true;
  bool HasSystemMenu() override { return hasSystemMenu; }
  void AppendSystemMenu(unsigned id, const std::string& text) override {
    calls.push_back("menu " + std::to_string(id) + " " + text);
  }
  void SetWaitCursor(bool on) override { calls.push_back(on ? "wait on" : "wait off"); }
  void EndDialog(int r) override {
    ended = true;
    result = r;
    calls.push_back("end " + std::to_string(r));
  }
  // The child window is kept in modals so the test can inspect it after the call. The handler is
  // initialised and then given modalAnswer. The result is the handler's EndDialog value, or -1 if
  // it never ended the dialog.
  int RunModal(const plat::DialogTemplate& dialog, plat::DialogHandler& handler) override {
    calls.push_back("modal " + dialog.className);
    modals.push_back(std::make_unique<FakeDialogWindow>(dialog));
    FakeDialogWindow& window = *modals.back();
    handler.OnInitDialog(window);
    handler.OnCommand(window, modalAnswer);
    return window.ended ? window.result : -1;
  }
  // Input and capture calls do nothing here; screenshots always fail and the clipboard is always
  // empty.
  void Drop(const std::string&) override {}
  void Click(int) override {}
  void ChooseSystemMenu(unsigned) override {}
  bool SaveScreenshot(const std::string&) override { return false; }
  std::string ReadClipboardText() override { return std::string(); }

  // ---- WindowPos ----
  bool HasHandle() const override { return true; }
  bool IsIconic() const override { return false; }
  // With both border sizes 0, the window rect equals the client rect at the origin.
  plat::WinRect GetWindowRect() const override { return plat::WinRect{0, 0, client.right, client.bottom}; }
  plat::WindowPlacement GetPlacement() const override { return plat::WindowPlacement(); }
  void SetPlacement(const plat::WindowPlacement&) override {}
  void MoveWindow(const plat::WinRect&, bool) override {}
  std::string ClassName() const override { return className_; }
  plat::WinRect WorkArea() const override { return plat::WinRect{0, 0, 1920, 1080}; }
  int32_t BorderWidth() const override { return 0; }
  int32_t BorderHeight() const override { return 0; }

 private:
  // The pointer stays valid while the entry exists, since std::map does not move its elements when
  // others are added.
  Control* Find(int id) {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
  }
  std::string className_;
};

}  // namespace dialogtest
