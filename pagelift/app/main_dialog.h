// pagelift's main dialog: the whole user interface of the program.
//
// Files dropped onto the window are listed (sorted, each once) with their
// time, size and name; "アップロード(&U)" uploads them (UploadDriver), shows
// and copies the address of the uploaded page (of the files' folder when the
// page could not be written), and says in a message box what
// failed, which listed folders were left out, where files went that another
// server received, and which files went up under other names, if anything;
// "ブラウザで開く(&O)" opens that address; "リストのクリア(&C)" empties the
// list; "終了(&Q)", Esc and Enter on the hidden default button end the
// program. The window's own menu opens the About box.
//
// CPageliftDlg is the dialog's logic without a toolkit: it works on a
// plat::DialogWindow, which the program's window (platform/dialog_fltk.h)
// or a test's fake provides.
//
//   CPageliftDlg dlg;
//   plat::RunDialog(MakeMainDialogTemplate(), dlg);
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
#include "pagelift/app/upload_request.h"
#include "platform/dialog.h"

// Control ids of the main dialog.
enum : int {
  kIdcOk = 1,  // hidden default button (Enter)
  kIdcQuit = 2,
  kIdcListClear = 3,
  kIdcUrl = 1000,
  kIdcUpload = 1001,
  kIdcList = 1003,
  kIdcOpenBrowser = 1004,
};
// The About item of the window's menu.
constexpr unsigned kIdmAbout = 16;

// The main dialog: "html などのアップロード", 274 x 201 dialog units of a 9-point
// "ＭＳ ゴシック", sizable, accepts files.
plat::DialogTemplate MakeMainDialogTemplate();
// The About item's text, "ﾊﾞｰｼﾞｮﾝ情報(&A)...".
Text LoadAboutMenuText();

class CPageliftDlg : public plat::DialogHandler {
 public:
  CPageliftDlg();

  bool OnInitDialog(plat::DialogWindow& window) override;
  // 3: OnListClear, 1001: OnUpload, 1004: OnOpenBrowser; 1 and 2 end the dialog.
  void OnCommand(plat::DialogWindow& window, int id) override;
  // 16 to 31: the About box.
  void OnSysCommand(plat::DialogWindow& window, unsigned id) override;
  void OnSize(plat::DialogWindow& window) override;
  void OnDropFiles(plat::DialogWindow& window, const std::string& dropped) override;

  void OnListClear(plat::DialogWindow& window);
  void OnUpload(plat::DialogWindow& window);
  void OnOpenBrowser(plat::DialogWindow& window);
  // save: the address box into m_Url; otherwise m_Url into the box.
  void UpdateData(plat::DialogWindow& window, bool save);
  // The address box and the list take the client's width less 1 pixel on
  // each side, the list reaches to 1 pixel above the bottom; the buttons stay.
  void Layout(plat::DialogWindow& window);

  TextList m_FileList;  // full paths, sorted, each once
  Text m_Url;           // the address in the box
  plat::Picture m_hIcon;
};

// The message box text of a failed upload: the server that could not be
// reached, the index page that was not written (and that the address shown
// is then the files' folder), the first failure, the files not delivered
// and those sent without the page (the first kFailureNames of each, then how
// many more).
constexpr size_t kFailureNames = 20;
Text UploadFailureText(const UploadResult& result);
// The message box text after an upload, empty when there is nothing to say:
// UploadFailureText when it failed, the listed folders left out (their lines
// as on the error stream), the files that another address than the one shown
// received (the shown folder address shownFolder of the server text moved
// there), and the notes on file names (result.notes), each list cut as above.
Text UploadMessageText(const UploadResult& result, const Text& shownFolder, const Text& server);
// The line of a listed file: "%Y/%m/%d %H:%M:%S" modification time, a blank,
// SizeToText of its size, "バイト ", its file name.
Text MakeFileLine(const Text& path);
// The list's sideways extent: its widest line (trimmed) and the margins of
// a list with a vertical scroll bar. False without the list.
bool SetListHorizontalExtent(plat::DialogWindow* window, int listId);
// The list refilled with the bare paths. False without the list.
bool ResetListBox(const TextList& paths, plat::DialogWindow* window, int listId);
// True when the text was placed on the clipboard.
bool CopyTextToClipboard(const Text& text);
#endif
