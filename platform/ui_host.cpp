/*
 * Supplies a headless UiHost that prints message boxes to stderr and otherwise does nothing or
 * returns empty values. A global pointer lets GetUiHost reach either this host or one installed
 * with SetUiHost.
 */
#include "platform/ui_host.h"

#include <cstdio>

namespace plat {

int UiHost::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  // The low four bits choose the buttons; yes/no boxes answer yes and all others OK, without
  // waiting for input.
  switch (type & 0xF) {
    case kMbYesNo:
    case kMbYesNoCancel:
      return kIdYes;
    default:
      return kIdOk;
  }
}

void UiHost::Beep(unsigned) {}

bool UiHost::HasMainWindow() { return false; }
std::string UiHost::GetTitle() { return std::string(); }
void UiHost::SetTitle(const std::string&) {}
void UiHost::Pump() {}

// The classic Windows defaults.
uint32_t UiHost::SysColor(int index) {
  switch (index) {
    case kColorHighlight:
      return 0xD77800;
    case kColorBtnFace:
      return 0xF0F0F0;
    default:
      return 0xFFFFFF;
  }
}

WindowId UiHost::FindStatusBar() { return 0; }
bool UiHost::IsWindow(WindowId) { return false; }
void UiHost::SetWindowText(WindowId, const std::string&) {}
Rect UiHost::GetPaneRect(WindowId, int) { return Rect(); }
Rect UiHost::GetClientRect(WindowId) { return Rect(); }
std::unique_ptr<Canvas> UiHost::OpenCanvas(WindowId) { return nullptr; }
void UiHost::Invalidate(WindowId, bool) {}
bool UiHost::SetClipboardBitmap(int32_t, int32_t, const std::vector<uint32_t>&) { return false; }
bool UiHost::SetClipboardText(const std::string&) { return false; }

namespace {
UiHost g_headless;
UiHost* g_host = &g_headless;
}  // namespace

UiHost& GetUiHost() { return *g_host; }

UiHost* SetUiHost(UiHost* host) {
  UiHost* prev = g_host;
  // Passing null restores the headless host. The previous host is returned, or null when it was
  // the headless one, so passing the result back restores the earlier state.
  g_host = host ? host : &g_headless;
  return prev == &g_headless ? nullptr : prev;
}

}  // namespace plat
