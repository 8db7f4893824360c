// Dialog windows with FLTK 1.3 on X11: the runner behind plat::RunDialog.
//
//   plat::UseFltkDialogs();                 // once, at program start
//   plat::RunDialog(dialogTemplate, logic);
//
// A template's controls become FLTK widgets placed by dialog units of the
// template's font (9 points at the desktop's resolution, "Xft.dpi" or 96).
// When the template's font is not installed, the best installed font for
// Japanese text of the same pitch takes its place (platform/font_choice.h). The program's main window
// is also the UI host (message boxes, beeps, the title as status text,
// the clipboard) while it is open. Files dropped from a file manager arrive
// as the drop's text (file URIs, one a line).
#pragma once

namespace plat {

// Makes RunDialog open FLTK windows.
void UseFltkDialogs();

}  // namespace plat
