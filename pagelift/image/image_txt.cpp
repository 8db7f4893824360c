/*
 * Reads and writes pictures as lines of text. ReadHeader takes at most kHeaderBytes of the file
 * and parses only its first kHeaderLines lines for the sizes. SerializeFormat either loads every
 * line or writes what WriteText builds. ReadText parses content with a byte order mark as wide
 * Text and everything else as plain chars. Both kinds then go through ReadLines, which follows the
 * marker lines, collects values, sets the sizes and checks them against the pixel budget.
 */
#include "pagelift/image/image_txt.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "lib/files/file_io.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kTxtExt[] = {TX("txt")};
constexpr ImageFormatTraits kTraits{kTxtExt, kTxtExt, false, ImageFormatTraits::Foreign::kProbeThenLoad};
constexpr size_t kHeaderLines = 10;
constexpr uint64_t kHeaderBytes = 65536;

template <typename CharT>
bool StartsWith(std::basic_string_view<CharT> line, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= line.size() || line[i] != static_cast<CharT>(prefix[i])) return false;
  return true;
}

// Blanks, an optional sign and decimal digits, up to the first other
// character; 0 when there are no digits. Saturates far beyond 32 bits.
template <typename CharT>
int64_t Decimal(std::basic_string_view<CharT> s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  // The cap at INT64_MAX / 16 keeps v * 10 + 9 below INT64_MAX, so longer digit runs stick at the
  // cap instead of overflowing.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT64_MAX / 16);
  return negative ? -v : v;
}

// Blanks, an optional "0x" and hexadecimal digits, up to the first other
// character; the low 32 bits.
template <typename CharT>
uint32_t Hexadecimal(std::basic_string_view<CharT> s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
  uint32_t v = 0;
  for (; i < s.size(); ++i) {
    const CharT c = s[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return v;
}

bool HasByteOrderMark(const Bytes& b) {
  // These are the UTF-16 little-endian, UTF-16 big-endian and UTF-8 byte order marks.
  return (b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) ||
         (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF);
}

}  // namespace

ImageTXT& ImageTXT::operator=(const ImageTXT& other) {
  // Clear runs before the base assignment, so assigning an object to itself would wipe the source;
  // the check skips that case.
  if (this != &other) {
    Clear();
    ImageRoot::operator=(other);
  }
  return *this;
}

const ImageFormatTraits& ImageTXT::Traits() const { return kTraits; }

int ImageTXT::ReadText(const Bytes& content, size_t maxLines, bool headerOnly, uint64_t fileLength) {
  // 0 means the content is the whole file.
  if (fileLength == 0) fileLength = content.size();
  if (!HasByteOrderMark(content))
    return ReadLines(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), maxLines,
                     headerOnly, fileLength);
  const Text text = ReadTextArchive(content, false);
  return ReadLines(std::basic_string_view<Char>(text), maxLines, headerOnly, fileLength);
}

template <typename CharT>
int ImageTXT::ReadLines(std::basic_string_view<CharT> text, size_t maxLines, bool headerOnly, uint64_t fileLength) {
  // A NUL character: the file is no text (a picture of another format).
  if (text.find(CharT(0)) != std::basic_string_view<CharT>::npos) return 0;
  enum class Mode { kData, kWidth, kHeight } mode = Mode::kData;
  int64_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool anyLine = false;
  Message message(kTextReading);
  message.SetTotal(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)), -1);
  size_t pos = 0;
  // Empty lines also count against maxLines, because continue still advances n.
  for (size_t n = 0; n < maxLines && pos < text.size(); ++n) {
    size_t end = text.find(CharT('\n'), pos);
    if (end == std::basic_string_view<CharT>::npos) end = text.size();
    std::basic_string_view<CharT> line = text.substr(pos, end - pos);
    // At the last line, end equals text.size(), so pos moves past the end and the loop stops.
    pos = end + 1;
    if (!line.empty() && line.back() == CharT('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    anyLine = true;
    if (line[0] == CharT(';')) {
      // Any other ';' line returns to data mode. ";Data" also drops values collected before it.
      mode = StartsWith(line, ";Width") ? Mode::kWidth : StartsWith(line, ";Height") ? Mode::kHeight : Mode::kData;
      if (StartsWith(line, ";Data")) pixels.clear();
    } else if (mode == Mode::kWidth) {
      width = Decimal(line);
    } else if (mode == Mode::kHeight) {
      height = Decimal(line);
    } else if (!headerOnly) {
      const int64_t v = Decimal(line);
      // A line that reads 0 in decimal is read again as hexadecimal: "ff" gives 255 and "0x10"
      // gives 16. A negative number wraps, so "-1" becomes 0xFFFFFFFF, which is how WriteText
      // prints that value.
      pixels.push_back(v != 0 ? static_cast<uint32_t>(v) : Hexadecimal(line));
    } else {
      pixels.push_back(0);  // only counted
    }
    if ((n & 0xFFFF) == 0) message.Show(static_cast<int32_t>(std::min<size_t>(pos, INT32_MAX)));
  }
  if (!anyLine) return 0;
  // A file of data lines with no sizes becomes one row, as wide as the number of values.
  if (width == 0 && height == 0 && !pixels.empty()) {
    width = static_cast<int64_t>(pixels.size());
    height = 1;
  }
  // The stored size is clamped, but the range check below uses the unclamped value, so an
  // out-of-range size still fails.
  SetWidth(static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)));
  SetHeight(static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX)));
  SetBitCount(32);
  // Each pixel line takes two bytes at least ("0" and its line end).
  const uint64_t held = headerOnly ? (fileLength + 1) / 2 : pixels.size();
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX ||
      !FitsPixelBudget(static_cast<uint64_t>(width), static_cast<uint64_t>(height), held))
    return 0;
  // A header read stops here and keeps no pixels.
  if (headerOnly) return 1;
  m_Pixels = std::move(pixels);
  return UpdateBitmapInfo() ? 1 : 0;
}

int ImageTXT::ReadHeader(ImageArchive& ar) {
  if (ar.IsStoring() || ar.GetLength() == 0) return 0;
  // These are the bytes left from the current position. The min keeps the subtraction from
  // wrapping when the position lies past the length.
  const uint64_t length = ar.GetLength() - std::min(ar.GetLength(), ar.GetPosition());
  // Ten lines of sizes and markers stand in the first few kilobytes.
  const Bytes content = ar.ReadRest(kHeaderBytes);
  SetWidth(0);
  SetHeight(0);
  if (!ReadText(content, kHeaderLines, true, length)) return 0;
  m_InfoText = InfoLine(ar.GetLength());
  return 1;
}

Bytes ImageTXT::WriteText() {
  const int64_t count = GetPixelCount();
  // The header carries exactly the markers ReadLines looks for.
  std::string head = ";Width\r\n" + std::to_string(GetWidth()) + "\r\n;Height\r\n" + std::to_string(GetHeight()) +
                     "\r\n;Data\r\n";
  Bytes out(head.begin(), head.end());
  Message message(kTextWriting);
  message.SetTotal(static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX)), -1);
  try {
    // Each line is usually 14 bytes: ten characters and two line ends. Only the 11-character value
    // -2147483648 takes 15. If the reservation fails, the empty result makes SerializeFormat
    // report failure.
    out.reserve(out.size() + static_cast<size_t>(std::max<int64_t>(count, 0)) * 14);
  } catch (const std::bad_alloc&) {
    return Bytes();
  }
  char line[32];
  for (int64_t i = 0; i < count; ++i) {
    // The value is printed as a signed 32-bit number, so 0xFFFFFFFF becomes "-1" and reads back
    // unchanged.
    const int n = std::snprintf(line, sizeof line, "%10d\r\n\r\n", static_cast<int32_t>(GetPixel(i)));
    out.insert(out.end(), line, line + n);
    if ((i & 0xFFFF) == 0xFFFF) message.Show(static_cast<int32_t>(i));
  }
  return out;
}

int ImageTXT::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) {
    const Bytes text = WriteText();
    // The header alone is never empty, so an empty result means only that WriteText failed.
    return !text.empty() && ar.Write(text.data(), text.size()) ? 1 : 0;
  }
  Clear();
  Bytes content;
  if (!ReadFormatBytes(ar, content)) return CannotRead();
  // With SIZE_MAX as the limit, every line of the content is read.
  if (!ReadText(content, SIZE_MAX, false)) return CannotRead();
  m_LoadResult = 1;
  return 1;
}
