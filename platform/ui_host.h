// What the library asks of a window system: message boxes and beeps (and,
// as they are added, status text, titles, repaint and pumping). Texts cross
// this boundary as UTF-8.
//
// The default host is headless: a message box prints its caption and text on
// the standard error stream and answers with its default button. pagelift's
// window installs its own host; tests install a recording one.
#pragma once
#include <string>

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

class UiHost {
 public:
  virtual ~UiHost() = default;
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type);
  virtual void Beep(unsigned type);
};

UiHost& GetUiHost();
// Installs a host (nullptr restores the headless one); returns the previous one.
UiHost* SetUiHost(UiHost* host);

}  // namespace plat
