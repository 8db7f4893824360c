// The logged message box and the error beep of the wide program.
#include "lib/log/dbg_dump.h"

#if !TW_NARROW
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/window_messages/message.h"
#include "lib/text/encoding.h"
#include "platform/ui_host.h"

namespace {

const Char* IconLabel(unsigned icon) {
  switch (icon) {
    case 0x10: return u"Stop ";
    case 0x20: return u"(?)  ";
    case 0x30: return u"(!)  ";
    case 0x40: return u"(i)  ";
    default: return u"---- ";
  }
}

const Char* ButtonsLabel(unsigned buttons) {
  static const Char* const kLabels[] = {u"OK              ", u"OK Cancel       ", u"AbortRetryInore ",
                                        u"Yes No Cancel   ", u"Yes No          ", u"Retry Cancel    "};
  return buttons < 6 ? kLabels[buttons] : u"                ";
}

const Char* DefaultLabel(unsigned def) {
  switch (def) {
    case 0x000: return u"Button1  ";
    case 0x100: return u"Button2  ";
    case 0x200: return u"Button3  ";
    default: return u"Non  (1) ";
  }
}

const Char* AnswerLabel(int answer) {
  static const Char* const kLabels[] = {u"[OK]    \t", u"[CANCEL]\t", u"[Abort] \t", u"[Retry] \t",
                                        u"[Innore]\t", u"[Yes]   \t", u"[No]    \t"};
  return answer >= 1 && answer <= 7 ? kLabels[answer - 1] : u"Bug...  \t";
}

}  // namespace

int DefaultMessageBoxAnswer(unsigned flags) {
  // Rows: button sets 0..5; columns: no default flag, 0x100, 0x200, any other.
  static const int kAnswers[6][4] = {
      {1, 1, 1, 1},  // OK
      {1, 2, 1, 1},  // OK, Cancel
      {3, 4, 5, 3},  // Abort, Retry, Ignore
      {6, 7, 2, 6},  // Yes, No, Cancel
      {6, 7, 6, 6},  // Yes, No
      {4, 2, 4, 4},  // Retry, Cancel
  };
  const unsigned buttons = flags & 0xF;
  const unsigned def = flags & 0xF00;
  const int column = def == 0 ? 0 : def == 0x100 ? 1 : def == 0x200 ? 2 : 3;
  return buttons < 6 ? kAnswers[buttons][column] : 1;
}

int MessageBoxLog(const Text& text, unsigned flags, unsigned helpId) {
  int answer = DefaultMessageBoxAnswer(flags);
  if (plat::GetUiHost().HasMainWindow())
    answer = plat::GetUiHost().MessageBox(TextToUtf8(text), TextToUtf8(GetFileTitle(GetModulePath())), flags);
  const Text log = Text(IconLabel(flags & 0xF0)) + ButtonsLabel(flags & 0xF) + DefaultLabel(flags & 0xF00) +
                   AnswerLabel(answer) + u"\r\n" + text + u"\r\n";
  DbgLog(log);
  return answer;
}

int ErrorBeep(const Text& text, uint32_t ms) {
  // White on red, the question sound, the pause; the message goes with its scope.
  Message message;
  message.ShowAlert(text, ms);
  return 1;
}
#endif
