/*
 * Builds the about dialog's layout (the program icon, two text lines left empty and an OK button)
 * and, on initialization, fills those lines from the version data of the file at GetModulePath();
 * compiled only when TW_NARROW is zero or undefined.
 */
#include "pagelift/app/about_dialog.h"

#if !TW_NARROW
#include "lib/files/paths.h"
#include "lib/sysinfo/file_ver.h"
#include "lib/text/encoding.h"
#include "pagelift/app/program_icon.h"

plat::DialogTemplate MakeAboutDialogTemplate() {
  using namespace plat;
  using K = ControlKind;
  return DialogTemplate{
      .caption = "ﾊﾞｰｼﾞｮﾝ情報",
      .fontFace = "ＭＳ Ｐゴシック",
      .pointSize = 9,
      .cx = 235,
      .cy = 37,
      .className = "CAboutDlg",
      .controls = {
          {-1, K::kIcon, "", 7, 7, 21, 20, kCtlVisible, MakeProgramIcon(32)},
          {kIdcAboutVersion, K::kStatic, "", 35, 7, 168, 8, kCtlVisible | kCtlCentre | kCtlNoPrefix, {}},
          {kIdcAboutCopyright, K::kStatic, "", 35, 22, 168, 8, kCtlVisible, {}},
          {kIdOk, K::kDefaultButton, "OK", 208, 7, 20, 21, kCtlVisible | kCtlTabStop, {}},
      }};
}

bool CAboutDlg::OnInitDialog(plat::DialogWindow& window) {
  SetAboutText(window);
  return true;
}

bool SetAboutText(plat::DialogWindow& window) {
  FileVer version(GetModulePath());
  window.SetControlText(kIdcAboutCopyright, TextToUtf8(version.GetLegalCopyright()));
  window.SetControlText(kIdcAboutVersion,
                        TextToUtf8(version.GetFileDescription() + u"   Version " + version.GetFileVersion()));
  return true;
}
#endif
