// Text decoding and the code-page conversions, in the build this target is
// linked with (code page 932 or UTF-16): the input is read as a file's bytes
// and as text in each encoding.
//
// Promises kept: decoded text ends at its first zero; UTF-8 and UTF-16 turn
// into each other and back unchanged where both are well formed; a character
// converted to code page 932 comes back as itself or as "_"; code page 932
// text converted to UTF-16 and back reads the same. In the code page 932
// build the text is also cut into lines: each line ends at CR LF, LF or a lone
// CR; blocks of lines of any size hold the same lines; the text with its line
// ends mixed gives the same lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "lib/text/encoding.h"
#include "platform/text_codec.h"
#if TW_NARROW
#include "fuzz/support/line_ends.h"
#include "meshpage/io/text_file.h"
#endif

namespace {

using fuzzsupport::Check;

std::u16string Units(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return units;
}

bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// No unpaired surrogate.
bool WellFormed(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (!IsSurrogate(s[i])) continue;
    if (s[i] > 0xDBFF || i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
    ++i;
  }
  return true;
}

void Utf8AndUtf16(std::string_view bytes, std::u16string_view units) {
  const std::u16string wide = plat::Utf8ToUtf16(bytes);
  // U+FFFD marks a malformed sequence, unless the text holds one itself.
  if (wide.find(u'\uFFFD') == std::u16string::npos)
    Check(plat::Utf16ToUtf8(wide) == bytes, "well-formed UTF-8 comes back from UTF-16 unchanged");
  if (WellFormed(units))
    Check(plat::Utf8ToUtf16(plat::Utf16ToUtf8(units)) == units, "well-formed UTF-16 comes back from UTF-8 unchanged");
}

void CodePage932(std::string_view bytes, std::u16string_view units) {
  // Character by character (a pair is one character, which code page 932 never holds).
  for (size_t i = 0; i < units.size() && i < 64; ++i) {
    if (IsSurrogate(units[i]) || units[i] == 0) continue;
    const std::u16string one(1, units[i]);
    const std::string cp = plat::Utf16ToCp932(one, '_');
    Check(cp == "_" || plat::Cp932ToUtf16(cp) == one, "a character comes back from code page 932 as itself or as _");
  }
  const std::u16string wide = plat::Cp932ToUtf16(bytes);
  if (wide.find(u'\uFFFD') == std::u16string::npos)
    Check(plat::Cp932ToUtf16(plat::Utf16ToCp932(wide, '_')) == wide, "code page 932 text comes back from UTF-16");
  std::string out;
  plat::Utf8ToCp932Exact(bytes, out);
  plat::Cp932ToUtf8Exact(bytes, out);
}

#if TW_NARROW
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::string_view line;
  for (LineCursor c(text); c.Next(line);) lines.push_back(line);
  return lines;
}

// A line end is CR LF, LF or a lone CR (one not followed by LF).
bool OneLineEnd(std::string_view text, size_t from, size_t to) {
  const std::string_view end = text.substr(from, to - from);
  if (end == "\r") return to >= text.size() || text[to] != '\n';
  return end == "\r\n" || end == "\n";
}

void Lines(std::string_view text, std::string_view choices) {
  const std::vector<std::string_view> lines = LinesOf(text);
  // The lines and one line end after each (but perhaps the last) make the text.
  size_t at = 0;
  for (const std::string_view line : lines) {
    const size_t begin = static_cast<size_t>(line.data() - text.data());
    Check(begin == 0 || OneLineEnd(text, at, begin), "lines stand one line end apart");
    at = begin + line.size();
  }
  Check(at == text.size() || OneLineEnd(text, at, text.size()), "the last line ends the text or one line end does");
  // From the start or a later line start, in blocks of a few bytes.
  const size_t bytes = 1 + (choices.empty() ? 0 : static_cast<unsigned char>(choices[0]) % 64);
  const size_t skip = lines.empty() || choices.size() < 2 ? 0 : static_cast<unsigned char>(choices[1]) % lines.size();
  const size_t from = skip == 0 ? 0 : static_cast<size_t>(lines[skip].data() - text.data());
  std::vector<std::string_view> inBlocks;
  for (const LineBlock& block : CutLineBlocks(text, bytes, from)) {
    Check(block.firstLine == inBlocks.size(), "a block's first line is the number of lines before it");
    std::string_view line;
    for (LineCursor c = LineCursor::Slice(text, block); c.Next(line);) inBlocks.push_back(line);
    Check(inBlocks.size() - block.firstLine == block.lines, "a block holds the lines it counts");
  }
  Check(std::vector<std::string_view>(lines.begin() + static_cast<std::ptrdiff_t>(skip), lines.end()) == inBlocks,
        "blocks of lines hold the text's lines");
  Check(LinesOf(fuzzsupport::MixLineEnds(text, choices)) == lines, "a text with its line ends mixed has the same lines");
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzzsupport::AsText(data, size);
  const Bytes file(data, data + size);
  const std::u16string units = Units(bytes);

  const Text text = DecodeText(file);
  Check(text.find(Char(0)) == Text::npos, "decoded text ends at its first zero");
  Bytes detected = file;
  DetectEncoding(detected);
  GuessEncoding(file);
  SwapBytes16(file);
  SwapBytes32(file);
  DropZeroUnits(file);

  Check(FromUtf8(bytes).find(Char(0)) == Text::npos, "UTF-8 text ends at its first zero");
  Check(FromUtf16(units).find(Char(0)) == Text::npos, "UTF-16 text ends at its first zero");
  Check(FromCp932(bytes).find(Char(0)) == Text::npos, "code page 932 text ends at its first zero");
  TextToUtf8(text);
#if !TW_NARROW
  TextToCp932(text);
  XmlDeclEncoding(text);
#else
  std::string_view inPlace;
  if (DecodedInPlace(file, inPlace)) {
    const char* begin = reinterpret_cast<const char*>(file.data());
    Check(inPlace == text, "text left in place is the decoded text");
    Check(inPlace.empty() || (inPlace.data() >= begin && inPlace.data() + inPlace.size() <= begin + file.size()),
          "text left in place lies in the bytes");
  }
#endif

  Utf8AndUtf16(bytes, units);
  CodePage932(bytes, units);
#if TW_NARROW
  Lines(text, bytes);
#endif
  return 0;
}
