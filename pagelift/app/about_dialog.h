// pagelift's About box: the program icon, its description and version, and
// its copyright, as the program's version block gives them.
//
//   CAboutDlg about;
//   window.RunModal(MakeAboutDialogTemplate(), about);
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
#include "platform/dialog.h"

enum : int { kIdcAboutVersion = 1006, kIdcAboutCopyright = 1007 };

// "ﾊﾞｰｼﾞｮﾝ情報", 235 x 37 dialog units of a 9-point "ＭＳ Ｐゴシック".
plat::DialogTemplate MakeAboutDialogTemplate();

class CAboutDlg : public plat::DialogHandler {
 public:
  bool OnInitDialog(plat::DialogWindow& window) override;
};

// The version line "<FileDescription>   Version <FileVersion>" and the
// LegalCopyright of the running program's version block go into the box. True.
bool SetAboutText(plat::DialogWindow& window);
#endif
