// The pagelift program: the library services it starts, and the application
// object that runs the main dialog until it closes.
//
//   int main(int argc, char** argv) {
//     plat::UseFltkDialogs();
//     return PageliftMain(argc, argv);
//   }
#pragma once
#include <cstdint>
#include <memory>

#include "lib/messages/message_base.h"
#include "lib/registry/product_key.h"
#include "lib/text/text.h"

class CPageliftApp {
 public:
  virtual ~CPageliftApp() = default;
  // Runs the main dialog to its end; false, so that the program then ends.
  // A dialog that cannot be opened is reported on the error stream.
  virtual bool InitInstance();
  // True once the main dialog was open.
  bool Opened() const { return opened_; }

  // What the settings store knows of the application: the profile
  // "<program>.INI" in the settings folder, no registry key.
  ProfileApp profile;

 private:
  bool opened_ = false;
};

// Starts the services (the signal handlers of platform/signal_cleanup.h,
// debug dump, saved arguments, the application object for the settings
// store, the window meter, the thumbnail maker), then runs the application.
// 0, or 1 when no window could be opened.
int PageliftMain(int argc, char** argv);
// The services alone; the application object must outlive them.
void StartPagelift(int argc, char** argv, CPageliftApp& app);

// The progress meter of library loops: MessageMFC in the main window.
std::unique_ptr<MessageBase> MakeWindowMeter(const Text& caption, uint32_t total);
// The index page's thumbnail maker: the image library's, at the page's thumbnail path.
bool MakeThumbnail(const Text& source, int32_t size);
