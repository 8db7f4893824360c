// Decoding text files whatever their encoding, and the byte forms that files
// and the wire need.
//
// DecodeText is what readers call: byte-order mark first, else a content test
// that tells ASCII, Shift_JIS and UTF-8 apart. The result is the build's Text
// (code page 932 in the narrow build, where characters it cannot hold become
// "_"). Nothing here reports an error.
#pragma once
#include <span>

#include "lib/text/text.h"

// Encoding codes; shared with content sniffing of model files.
enum EncodingCode : unsigned {
  kEncUndecided = 0,  // decoded as code page 932
  kEncUtf8 = 8,
  kEncUtf16LE = 16,
  kEncUtf16BE = 17,
  kEncUtf32LE = 32,
  kEncUtf32BE = 33,
  kEncAscii = 65,     // only ASCII seen; decoded as code page 932
  kEncShiftJis = 74,  // decoded as code page 932
};

// The whole decoding; the caller's buffer is unchanged.
Text DecodeText(const Bytes& bytes);
#if TW_NARROW
// The text DecodeText makes of the bytes when it is a part of them and need
// not be copied: single-byte text that no conversion changes (no mark or a
// UTF-8 mark, and UTF-8 only while all it holds is ASCII), up to the first
// zero byte. False when decoding changes the bytes.
bool DecodedInPlace(const Bytes& bytes, std::string_view& text);
#endif
// Byte-order-mark test with the content test as fallback. Strips the mark and
// appends a zero terminator in the width of the code unit.
unsigned DetectEncoding(Bytes& bytes);
// The content test alone: 65, 74, 8 or 0.
unsigned GuessEncoding(const Bytes& bytes);

// The little-endian 16-bit units of a buffer; a final odd byte is not a unit.
std::u16string Utf16LeUnits(std::span<const uint8_t> bytes);
Bytes SwapBytes16(const Bytes& bytes);
Bytes SwapBytes32(const Bytes& bytes);
// Keeps every 2-byte unit (at even offsets) that is not zero; UTF-32 code
// points above U+FFFF become surrogate pairs.
Bytes DropZeroUnits(const Bytes& bytes);

// One buffer of the named encoding into the build's text; each stops at its
// first zero unit.
Text FromUtf8(std::string_view utf8);
Text FromUtf16(std::u16string_view utf16);
Text FromCp932(std::string_view cp932);

// Conversions; each reads its input up to the first zero unit.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);
// Characters code page 932 cannot hold become "_".
std::string Utf16ToCp932(std::u16string_view utf16);
std::u16string Cp932ToUtf16(std::string_view cp932);

std::string TextToUtf8(const Text& text);
#if !TW_NARROW
std::string TextToCp932(const Text& text);
// The encoding named by an XML declaration in the first 10 lines: 8, 16, 74, or 0.
unsigned XmlDeclEncoding(const Text& text);
#endif

// The bytes of a string without terminator; a UTF-16 string gives UTF-16LE bytes.
Bytes ToBytes(const std::string& s);
Bytes ToBytes(const std::u16string& s);

// A copy of a zero-terminated buffer up to its terminator.
std::u16string CStrToString(const char16_t* s);
std::string CStrToString(const char* s);
