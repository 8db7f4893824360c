// Drawing onto an FLTK window's client area, as a device context of a window
// draws: plain and anti-aliased shapes, brushes, text, pictures copied or
// laid over by their alpha. What is drawn stays until the window repaints
// that part. The UI host of the program's main window hands these out.
#pragma once
#include <memory>

#include "platform/ui_host.h"

class Fl_Window;

namespace plat {

// A canvas on the window, drawing text in the FLTK font number at size pixels.
std::unique_ptr<Canvas> MakeWindowCanvas(Fl_Window* window, int font, int size);

}  // namespace plat
