#include "pagelift/app/pagelift_app.h"

#include <clocale>
#include <cstdio>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log/dbg_dump.h"
#include "lib/log/tell_user.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/window_messages/message.h"
#include "pagelift/app/main_dialog.h"
#include "pagelift/app/thumb_links.h"
#include "pagelift/image/thumbnail_maker.h"
#include "platform/dialog.h"
#include "platform/fs.h"
#include "platform/signal_cleanup.h"
#include "platform/ui_host.h"

bool CPageliftApp::InitInstance() {
  CPageliftDlg dlg;
  profile.hasMainWindow = true;
  const int result = plat::RunDialog(MakeMainDialogTemplate(), dlg);
  profile.hasMainWindow = false;
  opened_ = result != -1;
  if (!opened_) std::fprintf(stderr, "pagelift: no window can be opened (is there a display? DISPLAY is not set or not reachable)\n");
  return false;
}

std::unique_ptr<MessageBase> MakeWindowMeter(const Text& caption, uint32_t total) {
  return std::make_unique<MessageMFC>(caption, total);
}

bool MakeThumbnail(const Text& source, int32_t size) { return EnsureThumbnail(source, GetThumbPath(source), size); }

void StartPagelift(int argc, char** argv, CPageliftApp& app) {
  // An interrupt or a logout takes the file being written with it; a write
  // past the file-size limit fails as a write.
  plat::InstallSignalCleanup();
  std::setlocale(LC_ALL, "");
  InstallDbgDump();
  // The program has no console: a folder the library could not use, and the
  // one it took, is said in a box (on the error stream before the window).
  SetNoteSink([](const std::string& line) {
    if (plat::GetUiHost().HasMainWindow())
      MessageBoxLog(FromUtf8(line), plat::kMbOk | plat::kMbIconWarning);
    else
      TellUserUtf8("pagelift", line);
  });
  TextList arguments;
  for (int i = 0; i < argc; ++i) {
    Text argument;
    if (plat::FromOsName(argv[i], argument))
      arguments.push_back(argument);
    else
      std::fprintf(stderr, "pagelift: an argument that is not UTF-8 text is left out: %s\n", argv[i]);
  }
  SetSavedArguments(arguments);
  app.profile.profileName = GetFileTitle(get_arv()) + u".INI";
  SetProfileApp(&app.profile);
  SetMeterFactory(&MakeWindowMeter);
  SetThumbnailMaker(&MakeThumbnail);
}

int PageliftMain(int argc, char** argv) {
  static CPageliftApp theApp;  // the settings store keeps a pointer to its profile
  StartPagelift(argc, argv, theApp);
  theApp.InitInstance();
  return theApp.Opened() ? 0 : 1;
}
