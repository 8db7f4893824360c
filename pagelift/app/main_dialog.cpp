/*
 * Holds the main dialog's logic and the text of the upload messages. OnInitDialog adds the About
 * item, sets the icon, writes default upload settings, fills the address box and lays out the
 * controls. OnDropFiles merges dropped files into m_FileList, OnUpload runs UploadDriver over that
 * list and reports the result, and OnOpenBrowser opens the address. m_Url and the address box are
 * synchronised only through UpdateData, whose flag decides which side is copied to the other. The
 * free functions compose the message text from an UploadResult and maintain the list box.
 */
#include "pagelift/app/main_dialog.h"

#if !TW_NARROW
#include <algorithm>
#include <cstdio>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log/dbg_dump.h"
#include "lib/settings/ini.h"
#include "lib/shell/s_exec.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "pagelift/app/about_dialog.h"
#include "pagelift/app/dropped_files.h"
#include "pagelift/app/program_icon.h"
#include "pagelift/app/upload_driver.h"
#include "pagelift/app/upload_settings.h"
#include "platform/fs.h"

plat::DialogTemplate MakeMainDialogTemplate() {
  using namespace plat;
  // Every visible button gets this style; the OK entry has style 0 without kCtlVisible, and its x
  // of 274 equals the template's width.
  const unsigned button = kCtlVisible | kCtlTabStop;
  using K = ControlKind;
  return DialogTemplate{
      .caption = "html などのアップロード",
      .fontFace = "ＭＳ ゴシック",
      .pointSize = 9,
      .cx = 274,
      .cy = 201,
      .sizable = true,
      .minimizeBox = true,
      .acceptFiles = true,
      .mainWindow = true,
      .className = "CPageliftDlg",
      .controls = {
          {kIdcOk, K::kDefaultButton, "OK", 274, 0, 37, 14, 0, {}},  // hidden, right of the client area
          {kIdcQuit, K::kPushButton, "終了(&Q)", 0, 0, 38, 14, button, {}},
          {kIdcListClear, K::kPushButton, "リストのクリア(&C)", 40, 0, 77, 14, button, {}},
          {kIdcUpload, K::kPushButton, "アップロード(&U)", 119, 0, 72, 14, button, {}},
          {kIdcOpenBrowser, K::kPushButton, "ブラウザで開く(&O)", 194, 0, 77, 14, button, {}},
          {kIdcUrl, K::kEdit, "", 6, 15, 225, 12,
           kCtlVisible | kCtlBorder | kCtlTabStop | kCtlReadOnly | kCtlAutoHScroll, {}},
          {kIdcList, K::kListBox, "", 5, 28, 154, 141, kCtlVisible | kCtlBorder | kCtlHScroll | kCtlVScroll, {}},
      }};
}

Text LoadAboutMenuText() { return u"ﾊﾞｰｼﾞｮﾝ情報(&A)..."; }

CPageliftDlg::CPageliftDlg() : m_hIcon(MakeProgramIcon(32)) {}

bool CPageliftDlg::OnInitDialog(plat::DialogWindow& window) {
  UpdateData(window, false);
  const Text about = LoadAboutMenuText();
  // Without a window menu, or with an empty text, no item is added; otherwise a separator (id 0,
  // empty text) comes before the item.
  if (window.HasSystemMenu() && !about.empty()) {
    window.AppendSystemMenu(0, std::string());
    window.AppendSystemMenu(kIdmAbout, TextToUtf8(about));
  }
  window.SetIcon(m_hIcon, true);
  window.SetIcon(m_hIcon, false);

  // First start: the server and the script path a fresh installation posts to.
  const Text ini = GetUploadIniPath();
  // written starts true when the folder exists or could be made. Each write is done before it is
  // combined with written, so a failed step does not skip the later writes.
  bool written = FolderExists(GetFolder(ini)) || CreateFolder(GetFolder(ini));
  written = WriteIniIfAbsent(ini, kUploadSection, u"server", DefaultUploadServer()) && written;
  written = WriteIniIfAbsent(ini, kUploadSection, u"php_fn", kFirstScriptPath) && written;
  if (!written)
    std::fprintf(stderr, "pagelift: the upload settings could not be written to %s\n", TextToUtf8(ini).c_str());

  m_Url = GetResultUrl();
  UpdateData(window, false);
  Layout(window);
  return true;
}

void CPageliftDlg::OnCommand(plat::DialogWindow& window, int id) {
  switch (id) {
    case kIdcListClear: OnListClear(window); break;
    case kIdcUpload: OnUpload(window); break;
    case kIdcOpenBrowser: OnOpenBrowser(window); break;
    default: plat::DialogHandler::OnCommand(window, id); break;
  }
}

void CPageliftDlg::OnSysCommand(plat::DialogWindow& window, unsigned id) {
  // The low four bits are masked off before the comparison with kIdmAbout; any other system
  // command returns here without action.
  if ((id & 0xFFF0) != kIdmAbout) return;
  CAboutDlg about;
  window.RunModal(MakeAboutDialogTemplate(), about);
}

void CPageliftDlg::OnSize(plat::DialogWindow& window) { Layout(window); }

void CPageliftDlg::Layout(plat::DialogWindow& window) {
  const plat::Rect c = window.GetClientRect();
  if (window.HasControl(kIdcUrl)) {
    const plat::Rect r = window.GetControlRect(kIdcUrl);
    // The right edge c.left + 1 + c.Width() - 2 lies one pixel inside the client area; e.g. a
    // client from 0 to 400 gives 1 to 399. Top and height stay as they are.
    window.MoveControl(kIdcUrl, plat::Rect{c.left + 1, r.top, c.left + 1 + c.Width() - 2, r.top + r.Height()});
  }
  if (window.HasControl(kIdcList)) {
    const plat::Rect r = window.GetControlRect(kIdcList);
    window.MoveControl(kIdcList, plat::Rect{c.left + 1, r.top, c.left + 1 + c.Width() - 2, c.bottom - 1});
  }
}

void CPageliftDlg::OnDropFiles(plat::DialogWindow& window, const std::string& dropped) {
  const TextList files = GetDroppedFiles(dropped);
  // Appending and then calling SortUnique keeps each path once when a file is dropped again; the
  // list box is then rebuilt with one MakeFileLine per path.
  m_FileList.insert(m_FileList.end(), files.begin(), files.end());
  m_FileList = SortUnique(m_FileList);
  window.ListReset(kIdcList);
  for (const Text& path : m_FileList) window.ListAdd(kIdcList, plat::OsNameText(MakeFileLine(path)));
  SetListHorizontalExtent(&window, kIdcList);
}

void CPageliftDlg::OnListClear(plat::DialogWindow& window) {
  m_FileList.clear();
  ResetListBox(m_FileList, &window, kIdcList);
}

void CPageliftDlg::OnUpload(plat::DialogWindow& window) {
  window.SetWaitCursor(true);
  // The page is named after the user with ".htm" appended; the three empty texts go to
  // UploadDriver as they are.
  const Text page = GetSafeUserName() + u".htm";
  const UploadResult result = UploadDriver(m_FileList, page, u"", u"", u"");
  // The address is where the page is meant to be, shown whatever happened;
  // without a page, the folder of the files, so that no page that is not
  // there (or an older one of the same name) passes for this upload's.
  const Text address = result.pageNotWritten.empty() ? GetResultUrl() + page : GetResultUrl();
  CopyTextToClipboard(address);
  m_Url = address;
  UpdateData(window, false);
  window.SetWaitCursor(false);
  // The program has no console: what the user must know is said here.
  const Text message = UploadMessageText(result, GetResultUrl(), GetServer());
  // Done, but not all as the user meant: files on another server, folders left out.
  const bool warn = !result.receivedThere.empty() || !result.foldersLeftOut.empty();
  // Failure wins over warning, and warning over information; e.g. a successful upload with folders
  // left out gets the warning icon.
  const unsigned icon = !result.ok ? plat::kMbIconError : warn ? plat::kMbIconWarning : plat::kMbIconInformation;
  if (!message.empty()) MessageBoxLog(message, plat::kMbOk | icon);
}

void CPageliftDlg::OnOpenBrowser(plat::DialogWindow& window) {
  // The box is read into m_Url first, so whatever the box holds is what opens.
  UpdateData(window, true);
  S_Exec exec;
  exec.SetVerb(u"open");
  exec.SetFile(m_Url);
  exec.Execute();  // reports a failure itself
}

void CPageliftDlg::UpdateData(plat::DialogWindow& window, bool save) {
  if (save)
    m_Url = FromUtf8(window.GetControlText(kIdcUrl));
  else
    window.SetControlText(kIdcUrl, TextToUtf8(m_Url));
}

namespace {

// OS names as the user knows them (a '\\' in a name as it is).
Text Shown(const Text& text) { return FromUtf8(plat::OsNameText(text)); }

Text CountText(size_t n) { return ToRadixStringSigned(static_cast<int32_t>(n), 10); }

// The first kFailureNames lines, each after a line end, then how many more.
Text CutLines(const TextList& lines) {
  Text text;
  // E.g. 25 lines show the first 20 and then "... and 5 more"; 20 lines or fewer are all shown
  // with no tail.
  const size_t shownLines = std::min(lines.size(), kFailureNames);
  for (size_t i = 0; i < shownLines; ++i) text += u"\n" + Shown(lines[i]);
  if (shownLines < lines.size()) text += u"\n... and " + CountText(lines.size() - shownLines) + u" more";
  return text;
}

// A blank line, the heading with the count, and the lines, cut.
Text ListText(const Text& heading, const TextList& lines) {
  if (lines.empty()) return Text();
  // E.g. "Not delivered" with 3 lines gives a blank line, "Not delivered (3):", and the three
  // lines, each after a line end.
  return u"\n\n" + heading + u" (" + CountText(lines.size()) + u"):" + CutLines(lines);
}

// The shown address with the scheme and server replaced by the origin.
Text MovedAddress(const Text& shown, const Text& server, const Text& origin) {
  const size_t at = shown.find(u"//" + server);
  return at == Text::npos ? origin + u"/" : origin + shown.substr(at + 2 + server.size());
}

}  // namespace

Text UploadFailureText(const UploadResult& result) {
  Text text = u"The upload failed.";
  if (!result.unreachable.empty()) text += u"\nThe server " + Shown(result.unreachable) + u" could not be reached.";
  if (!result.pageNotWritten.empty())
    text += u"\n" + Shown(result.pageNotWritten) +
            u"\nThe address shown is the folder the files go to; no page there lists them.";
  // why is left out when it repeats the page line already added above.
  if (!result.why.empty() && result.why != result.pageNotWritten) text += u"\n" + Shown(result.why);
  return text + ListText(u"Not delivered", result.notDelivered) +
         ListText(u"Sent without the index page", result.sent);
}

Text UploadMessageText(const UploadResult& result, const Text& shownFolder, const Text& server) {
  // A successful upload starts with an empty text and folder lines follow without a heading. "The
  // upload is done." is put in front only when something else is said, and with nothing to say the
  // result is empty, so OnUpload shows no box.
  Text text = result.ok ? Text() : UploadFailureText(result);
  if (!result.foldersLeftOut.empty()) text += u"\n" + CutLines(result.foldersLeftOut);
  if (!result.receivedThere.empty())
    text += ListText(u"Received by " + MovedAddress(shownFolder, server, result.receivedBy) +
                         u", the server without its port, not by the address shown",
                     result.receivedThere);
  text += ListText(u"File names", result.notes);
  if (text.empty()) return text;
  return result.ok ? u"The upload is done." + text : text;
}

Text MakeFileLine(const Text& path) {
  const F_Stat stat(path);
  return FormatTime(stat.MTime(), u"%Y/%m/%d %H:%M:%S") + u" " +
         SizeToText(static_cast<uint64_t>(stat.Size())) + u"バイト " + GetFileName(path);
}

bool SetListHorizontalExtent(plat::DialogWindow* window, int listId) {
  if (!window || !window->HasControl(listId)) return false;
  // widest starts at 0, so an empty list gets only the margins: two edge widths plus one vertical
  // scroll bar.
  int32_t widest = 0;
  const int count = window->ListCount(listId);
  for (int i = 0; i < count; ++i) {
    // Lines are trimmed before measuring, so leading or trailing blanks do not widen the extent.
    const Text line = Trim(FromUtf8(window->ListText(listId, i)));
    widest = std::max(widest, window->TextWidth(listId, TextToUtf8(line)));
  }
  window->ListSetHorizontalExtent(listId, widest + 2 * window->SystemMetric(plat::kSmCxEdge) +
                                              window->SystemMetric(plat::kSmCxVScroll));
  return true;
}

bool ResetListBox(const TextList& paths, plat::DialogWindow* window, int listId) {
  if (!window || !window->HasControl(listId)) return false;
  // Redraw is off while the box is refilled, so it is not repainted after each item.
  window->SetRedraw(listId, false);
  window->ListReset(listId);
  for (const Text& path : paths) window->ListAdd(listId, plat::OsNameText(path));
  window->SetRedraw(listId, true);
  SetListHorizontalExtent(window, listId);
  return true;
}

bool CopyTextToClipboard(const Text& text) { return plat::GetUiHost().SetClipboardText(TextToUtf8(text)); }
#endif
