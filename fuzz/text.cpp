// Text decoding and the code-page conversions, in the build this target is
// linked with (code page 932 or UTF-16): the input is read as a file's bytes
// and as text in each encoding.
//
// Promises kept: decoded text ends at its first zero; UTF-8 and UTF-16 turn
// into each other and back unchanged where both are well formed; a character
// converted to code page 932 comes back as itself or as "_"; code page 932
// text converted to UTF-16 and back reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "lib/text/encoding.h"
#include "platform/text_codec.h"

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
  return 0;
}
