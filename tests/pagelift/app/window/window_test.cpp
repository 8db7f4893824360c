// The real pagelift window on an X display (run_window_test.sh starts Xvfb):
// two files are dropped through the window's drop handler, upload is pressed
// against the local receiving script, shapes and pictures are drawn onto the
// window through a device context, the window is resized, the About box is
// opened from the window's menu; screenshots go into the artefact folder
// (window.png, canvas.png, about.png).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/bitmap/device_context.h"
#include "lib/bitmap/memory_dc.h"
#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "pagelift/app/about_dialog.h"
#include "pagelift/app/main_dialog.h"
#include "pagelift/app/pagelift_app.h"
#include "pagelift/app/upload_settings.h"
#include "platform/dialog.h"
#include "platform/dialog_fltk.h"
#include "platform/font_choice.h"
#include "platform/image_codecs.h"
#include "tests/pagelift/app/drop_text.h"
#include "tests/pagelift/app/upload_fixture.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using uploadtest::U8;
namespace fs = uploadtest::fs;

uint32_t PixelAt(const plat::CodecPicture& picture, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(picture.width) || y >= static_cast<int>(picture.height)) return 0;
  return picture.pixels[static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)] & 0xFFFFFF;
}

// The share of pixels in the rectangle that differ from the button face.
double InkShare(const plat::CodecPicture& picture, const plat::Rect& r) {
  int ink = 0, all = 0;
  for (int y = r.top; y < r.bottom && y < static_cast<int>(picture.height); ++y)
    for (int x = r.left; x < r.right && x < static_cast<int>(picture.width); ++x) {
      const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)];
      const int lum = ((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255);
      ink += lum < 10 * 100;
      ++all;
    }
  return all ? static_cast<double>(ink) / all : 0;
}

plat::CodecPicture ReadPng(const std::string& path) {
  const std::string bytes = testsupport::ReadWholeFile(path);
  plat::CodecPicture picture;
  std::string why;
  plat::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1u << 24, picture, why);
  return picture;
}

class WindowTest : public uploadtest::UploadTest {
 protected:
  std::string artefacts = std::getenv("TW_WINDOW_ARTEFACTS") ? std::getenv("TW_WINDOW_ARTEFACTS") : ".";
  uploadtest::ReceivingServer server{Path("served"), "/Test/upload/up.php"};

  void SetUp() override {
    UploadTest::SetUp();
    ASSERT_GT(server.port(), 0);
    Ini({"server=" + server.server(), "php_fn=/Test/upload/up.php", "open_http=http", "name_to_7bit=0"});
    plat::UseFltkDialogs();
  }
  void TearDown() override {
    plat::SetDialogHook(nullptr);
    UploadTest::TearDown();
  }
};

TEST_F(WindowTest, DropUploadAndAboutInTheRealWindow) {
  bool japanese = false;
  plat::ChooseFontFamily(MakeMainDialogTemplate().fontFace, &japanese);
  EXPECT_TRUE(japanese) << "no font for the Japanese captions (fonts-ipafont-gothic)";

  const std::string a = TextToUtf8(Make("drop/a.txt", "alpha"));
  const std::string jp = TextToUtf8(Make(U8(u8"drop/写真 1.txt"), "beta"));
  const std::string windowShot = artefacts + "/window.png", aboutShot = artefacts + "/about.png",
                    canvasShot = artefacts + "/canvas.png";
  fs::remove(windowShot);
  fs::remove(aboutShot);

  std::vector<std::string> lines;
  std::string address, clipboard, version, copyright;
  plat::Rect client, url, list, upload, grownList;
  plat::WinRect grown;
  bool aboutShown = false;
  int copiedPicture = 0;
  bool canvasOpen = false;
  plat::SetDialogHook([&](plat::DialogWindow& window, const plat::DialogTemplate& dialog) {
    if (dialog.className == "CAboutDlg") {
      aboutShown = true;
      version = window.GetControlText(kIdcAboutVersion);
      copyright = window.GetControlText(kIdcAboutCopyright);
      EXPECT_TRUE(window.SaveScreenshot(aboutShot));
      window.Click(plat::kIdOk);
      return;
    }
    window.Drop(dialogtest::UriList({a, jp}));
    for (int i = 0; i < window.ListCount(kIdcList); ++i) lines.push_back(window.ListText(kIdcList, i));
    window.Click(kIdcUpload);
    address = window.GetControlText(kIdcUrl);
    clipboard = window.ReadClipboardText();
    client = window.GetClientRect();
    url = window.GetControlRect(kIdcUrl);
    list = window.GetControlRect(kIdcList);
    upload = window.GetControlRect(kIdcUpload);
    EXPECT_TRUE(window.SaveScreenshot(windowShot));
    // Drawing onto the window's client area through a device context, as the
    // image library draws: a solid block, a picture copied, a half-transparent fill.
    {
      WindowDC dc(plat::kMainWindow);
      canvasOpen = dc.IsOpen();
      dc.FillSolidRect({200, 150, 220, 170}, 0x00FF00);  // COLORREF: green
      MemoryDC picture;
      picture.Create(20, 20, 32);
      picture.GetDC().FillSolidRect({0, 0, 20, 20}, 0x0000FF);  // red
      picture.Draw(&dc, {230, 150, 250, 170}, kSrcCopy);
      copiedPicture = picture.CopyToClipboard(nullptr);
    }
    if (std::unique_ptr<plat::Canvas> canvas = plat::GetUiHost().OpenCanvas(plat::kMainWindow)) {
      plat::Brush halfBlue;
      halfBlue.argb1 = 0x800000FF;
      canvas->FillRectF(260, 150, 20, 20, halfBlue);
      plat::Brush black;
      black.argb1 = 0xFF000000;
      canvas->FillPieF(300, 150, 20, 20, 0, 90, black);  // from 3 o'clock clockwise to 6
      plat::Brush ramp;                                   // red to blue across 20 pixels, then again
      ramp.gradient = true;
      ramp.argb1 = 0xFFFF0000;
      ramp.argb2 = 0xFF0000FF;
      ramp.x1 = 330;
      ramp.x2 = 350;
      canvas->FillRectF(330, 150, 40, 20, ramp);
    }
    EXPECT_TRUE(window.SaveScreenshot(canvasShot));
    // A larger window: the list follows, through the window's own resizing.
    plat::WinRect r = window.GetWindowRect();
    r.right += 100;
    r.bottom += 50;
    window.MoveWindow(r, true);
    grown = window.GetWindowRect();
    grownList = window.GetControlRect(kIdcList);
    window.ChooseSystemMenu(kIdmAbout);
    window.Click(kIdcQuit);
  });

  std::string program = TextToUtf8(GetModulePath());
  char* argv[] = {program.data()};
  testing::internal::CaptureStdout();
  const int exitCode = PageliftMain(1, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(exitCode, 0) << "no window could be opened";

  // The list, sorted, each line ending in the file's name.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], EndsWith(" a.txt"));
  EXPECT_THAT(lines[1], EndsWith(U8(u8" 写真 1.txt")));
  // The files and the index page arrived; the address is shown and copied.
  const std::string page = TextToUtf8(GetSafeUserName()) + ".htm";
  EXPECT_EQ(testsupport::ReadWholeFile(Path("served") / "a.txt"), "alpha");
  EXPECT_EQ(testsupport::ReadWholeFile(Path("served") / U8(u8"写真 1.txt")), "beta");
  EXPECT_TRUE(fs::exists(Path("served") / page)) << out;
  EXPECT_EQ(address, "http://" + server.server() + "/Test/upload/data/" + page);
  EXPECT_EQ(clipboard, address);
  // The address box and the list span the window less 1 pixel each side.
  EXPECT_EQ(url.left, 1);
  EXPECT_EQ(url.right, client.right - 1);
  EXPECT_EQ(list.right, client.right - 1);
  EXPECT_EQ(list.bottom, client.bottom - 1);
  EXPECT_EQ(grown.Width(), client.Width() + 100);
  EXPECT_EQ(grownList.right, client.right + 100 - 1);
  EXPECT_EQ(grownList.bottom, client.bottom + 50 - 1);
  EXPECT_EQ(grownList.top, list.top);
  // The About box.
  EXPECT_TRUE(aboutShown);
  EXPECT_EQ(version, U8(u8"html などのアップロード   Version 1, 33, 2021, 12"));
  EXPECT_EQ(copyright, "Copyright (C) 2021 Tarnwell");

  // The screenshots hold the window at its size, with captions drawn on the buttons.
  const plat::CodecPicture shot = ReadPng(windowShot);
  EXPECT_EQ(static_cast<int>(shot.width), client.Width());
  EXPECT_EQ(static_cast<int>(shot.height), client.Height());
  EXPECT_GT(InkShare(shot, upload), 0.02) << "no caption on the upload button";
  EXPECT_GT(ReadPng(aboutShot).width, 0u);

  // What was drawn onto the window, over the list's white.
  EXPECT_TRUE(canvasOpen);
  const plat::CodecPicture drawn = ReadPng(canvasShot);
  EXPECT_EQ(PixelAt(drawn, 210, 160), 0x00FF00u);
  EXPECT_EQ(PixelAt(drawn, 240, 160), 0xFF0000u);
  EXPECT_EQ(PixelAt(drawn, 270, 160), 0x7F7FFFu);  // half blue over white
  EXPECT_EQ(PixelAt(drawn, 290, 160), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(drawn, 315, 165), 0x000000u);  // the pie's quarter
  EXPECT_EQ(PixelAt(drawn, 305, 155), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(drawn, 315, 155), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(drawn, 330, 160) & 0xF00000, 0xF00000u);  // the ramp starts red
  EXPECT_EQ(PixelAt(drawn, 349, 160) & 0x0000F0, 0x0000F0u);  // ends nearly blue
  EXPECT_EQ(PixelAt(drawn, 350, 160) & 0xF00000, 0xF00000u);  // and starts again
  EXPECT_EQ(copiedPicture, 1);
}

}  // namespace
