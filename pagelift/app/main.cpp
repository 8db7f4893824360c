// pagelift: uploads dropped files with an index page to a web server.
#include "pagelift/app/pagelift_app.h"
#include "platform/dialog_fltk.h"

int main(int argc, char** argv) {
  plat::UseFltkDialogs();
  return PageliftMain(argc, argv);
}
