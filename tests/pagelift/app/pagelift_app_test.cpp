/*
 * Checks the start-up of the program. StartPagelift saves the arguments and installs the profile
 * app, a meter factory that makes MessageMFC, and MakeThumbnail as the thumbnail maker.
 * InitInstance then runs the main dialog through the dialog runner, which can be replaced. A
 * function-pointer runner cannot capture state, so RecordingRunner reports into the globals g_seen
 * and g_app. TearDown resets every hook that start-up sets, plus the notes already said and the
 * locale. Without that, one test's wiring would carry over into the next.
 */
#include "pagelift/app/pagelift_app.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/window_messages/message.h"
#include "pagelift/app/main_dialog.h"
#include "pagelift/app/thumb_links.h"
#include "platform/dialog.h"
#include "platform/ui_host.h"
#include "tests/support/env_var.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

// What the runner saw of the main dialog.
struct Seen {
  int runs = 0;
  std::string className;
  bool mainWindow = false;
  bool appHadWindow = false;
};
Seen g_seen;
CPageliftApp* g_app = nullptr;

// Returning kIdCancel closes the dialog at once. appHadWindow records whether the profile marked a
// main window while the dialog was running.
int RecordingRunner(const plat::DialogTemplate& dialog, plat::DialogHandler&) {
  ++g_seen.runs;
  g_seen.className = dialog.className;
  g_seen.mainWindow = dialog.mainWindow;
  g_seen.appHadWindow = g_app && g_app->profile.hasMainWindow;
  return plat::kIdCancel;
}

// The program's start-up wires the library to the window, and the
// application runs the main dialog as the main window until it closes.
class PageliftAppTest : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  ScopedLogSink restoreSink{nullptr};
  // setlocale applies to the whole process, so the locale is saved when the fixture is built and
  // put back in TearDown.
  std::string locale = std::setlocale(LC_ALL, nullptr);
  void TearDown() override {
    std::setlocale(LC_ALL, locale.c_str());
    SetProfileApp(nullptr);
    SetMeterFactory(nullptr);
    SetThumbnailMaker(nullptr);
    SetNoteSink(nullptr);
    ForgetNotesSaid();
    plat::SetDialogRunner(nullptr);
    SetSavedArguments({});
    g_app = nullptr;
    g_seen = Seen();
  }
};

TEST_F(PageliftAppTest, StartWiresTheServicesAndRunsTheMainDialog) {
  CPageliftApp app;
  g_app = &app;
  char program[] = "/opt/tarnwell/pagelift";
  char argument[] = "x.htm";
  char* argv[] = {program, argument};
  StartPagelift(2, argv, app);
  EXPECT_EQ(GetSavedArguments(), (TextList{u"/opt/tarnwell/pagelift", u"x.htm"}));
  EXPECT_EQ(GetProfileApp(), &app.profile);
  EXPECT_TRUE(app.profile.registryKey.empty());
  // After start-up, meters come out as MessageMFC objects.
  EXPECT_NE(dynamic_cast<MessageMFC*>(MakeMeter(u"caption ...", 20).get()), nullptr);
  EXPECT_EQ(GetThumbnailMaker(), &MakeThumbnail);

  plat::SetDialogRunner(&RecordingRunner);
  // InitInstance returns false because the program ends when the dialog closes.
  EXPECT_FALSE(app.InitInstance());  // the program ends with the dialog
  EXPECT_TRUE(app.Opened());
  EXPECT_EQ(g_seen.runs, 1);
  EXPECT_EQ(g_seen.className, "CPageliftDlg");
  EXPECT_TRUE(g_seen.mainWindow);
  EXPECT_TRUE(g_seen.appHadWindow);
  // hasMainWindow is true only while the dialog runs. It is false again afterwards.
  EXPECT_FALSE(app.profile.hasMainWindow);
}

// The program has no console: a work folder the library could not use is said
// in a box once a run, and on the error stream before there is a window.
TEST_F(PageliftAppTest, AWorkFolderThatCannotBeUsedIsSaidInABoxOnceARun) {
  CPageliftApp app;
  std::string program = TextToUtf8(GetModulePath());  // so get_arv says nothing
  char* argv[] = {program.data()};
  StartPagelift(1, argv, app);
  // Clears any notes said during start-up, so that the box count below only sees the work-folder
  // note.
  ForgetNotesSaid();
  scratch.Write("blocked", "a file, not a folder");
  // TMPDIR names a plain file, so the work folder cannot be made below it.
  testsupport::EnvVar tmp("TMPDIR", scratch.Join("blocked").c_str());
  const std::string fallback = scratch.Join("docs") + "/Temp/Temp/Tarnwell.tmp/" + TextToUtf8(GetFileTitle(GetModulePath())) + "/";
  const std::string note =
      "the work folder cannot be made (not a folder: " + scratch.Join("blocked") + "); using " + fallback + " instead";
  {
    testsupport::RecordingUiHost host;
    host.main_window = true;
    plat::ScopedUiHost scoped(&host);
    EXPECT_EQ(TextToUtf8(GetDateFolder()).rfind(fallback, 0), 0u);
    // Further calls say nothing more, so exactly one box is expected for the whole run.
    GetWorkFolder();
    GetDateFolder();
    const std::vector<std::string> boxes = host.Only("box ");
    ASSERT_EQ(boxes.size(), 1u);
    // The box record holds the note and the flags kMbOk | kMbIconWarning, separated by '|'.
    EXPECT_NE(boxes[0].find("|" + note + "|" + std::to_string(plat::kMbOk | plat::kMbIconWarning)), std::string::npos)
        << boxes[0];
  }
  ForgetNotesSaid();
  testing::internal::CaptureStderr();
  GetWorkFolder();
  // Once the notes are forgotten and no UI host is in place, the same note goes to the error
  // stream with the "pagelift: " prefix.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pagelift: " + note + "\n");
}

TEST_F(PageliftAppTest, NoWindowIsReported) {
  CPageliftApp app;
  // With no runner set, InitInstance writes "no window can be opened" to the error stream and
  // Opened stays false.
  plat::SetDialogRunner(nullptr);
  testing::internal::CaptureStderr();
  app.InitInstance();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app.Opened());
  EXPECT_NE(err.find("no window can be opened"), std::string::npos) << err;
}

}  // namespace
