#include "platform/ui_host.h"

#include <cstdio>

namespace plat {

int UiHost::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  switch (type & 0xF) {
    case kMbYesNo:
    case kMbYesNoCancel:
      return kIdYes;
    default:
      return kIdOk;
  }
}

void UiHost::Beep(unsigned) {}

namespace {
UiHost g_headless;
UiHost* g_host = &g_headless;
}  // namespace

UiHost& GetUiHost() { return *g_host; }

UiHost* SetUiHost(UiHost* host) {
  UiHost* prev = g_host;
  g_host = host ? host : &g_headless;
  return prev == &g_headless ? nullptr : prev;
}

}  // namespace plat
