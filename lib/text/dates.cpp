// Date texts: the compiler's date and time forms read into a broken-down
// time, and strftime formatting in the C time locale whatever the user's
// locale. Time values are 64-bit.
#include <iomanip>
#include <locale>
#include <sstream>

#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/clock.h"

namespace {

// The C library's unsigned base-10 conversion (32-bit unsigned long:
// blanks, an optional sign that negates, digits; saturates on overflow),
// cut to 16 bits.
int ParseField(const Text& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negate = false;
  if (i < text.size() && (text[i] == TX('+') || text[i] == TX('-'))) negate = text[i++] == TX('-');
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= TX('0') && text[i] <= TX('9'); ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - TX('0'));
    if (value > 0xFFFFFFFFu) {
      value = 0xFFFFFFFFu;
      negate = false;
      break;
    }
  }
  uint32_t result = static_cast<uint32_t>(value);
  if (negate) result = 0u - result;
  return static_cast<int>(result & 0xFFFF);
}

int NameIndex(const Text& name, const Char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (name == names[i]) return i;
  return 0;
}

const Text& At(const TextList& list, size_t i) {
  static const Text& kEmpty = *new Text;
  return i < list.size() ? list[i] : kEmpty;
}

void ReadTime(const Text& text, std::tm& tm) {
  const TextList parts = Split(text, TX(':'));
  tm.tm_hour = ParseField(At(parts, 0));
  tm.tm_min = ParseField(At(parts, 1));
  tm.tm_sec = ParseField(At(parts, 2));
}

// strftime under the classic "C" locale; bytes outside conversions are copied
// as they are, so the format may be UTF-8 or code page 932.
std::string FormatClassic(const std::tm& tm, const std::string& format) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&tm, format.c_str());
  return out.str();
}

}  // namespace

std::tm ParseDate(const Text& text, const Text& format) {
  static const Char* const kMonths[] = {TX("Jan"), TX("Feb"), TX("Mar"), TX("Apr"), TX("May"), TX("Jun"),
                                        TX("Jul"), TX("Aug"), TX("Sep"), TX("Oct"), TX("Nov"), TX("Dec")};
  static const Char* const kDays[] = {TX("Sun"), TX("Mon"), TX("Tue"), TX("Wed"), TX("Thu"), TX("Fri"), TX("Sat")};
  std::tm tm{};
  const TextList tokens = SplitTokens(text, TX(" \t\r\n"));
  Text fmt = format;
  if (tokens.size() == 1 && Split(tokens[0], TX(':')).size() == 3) fmt = TX("%H:%M:%S");
  else if (tokens.size() == 3) fmt = TX("%b %d %Y");

  auto year = [&](const Text& t) { return t.empty() ? 0 : ParseField(t) - 1900; };
  if (tokens.size() == 3 || fmt == TX("%b %d %Y")) {
    if (!tokens.empty()) tm.tm_mon = NameIndex(tokens[0], kMonths, 12);
    tm.tm_mday = ParseField(At(tokens, 1));
    tm.tm_year = year(At(tokens, 2));
  } else if (tokens.size() == 5 || fmt == TX("%a %b %d %H:%M:%S %Y")) {
    if (!tokens.empty()) tm.tm_wday = NameIndex(tokens[0], kDays, 7);
    tm.tm_mon = NameIndex(At(tokens, 1), kMonths, 12);
    tm.tm_mday = ParseField(At(tokens, 2));
    ReadTime(At(tokens, 3), tm);
    tm.tm_year = year(At(tokens, 4));
  } else if (tokens.size() == 1) {
    ReadTime(tokens[0], tm);
  }
  return tm;
}

Text ReformatDate(const Text& text, const Text& outFormat, const Text& inFormat) {
  return FormatTm(ParseDate(text, inFormat), outFormat);
}

// The result must fit a 256-unit buffer with its terminator; a longer one is
// empty, as is a format that produces nothing.
Text FormatTm(const std::tm& tm, const Text& format) {
  if (format.empty()) return Text();
#if TW_NARROW
  const Text text = FormatClassic(tm, format);
#else
  const Text text = FromUtf8(FormatClassic(tm, TextToUtf8(format)));
#endif
  return text.size() > 254 ? Text() : text;
}

Text FormatTime(int64_t time, const Text& format) {
  std::tm tm{};
  if (!plat::LocalTime(time, tm)) return Text();
  return FormatTm(tm, format);
}

Text FormatNow(const Text& format) { return FormatTime(plat::GetClock().Now(), format); }
