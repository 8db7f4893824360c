/*
 * Tests text-encoding detection and decoding. DetectEncoding looks for a byte order mark, strips
 * it and appends a terminator; without a complete mark it falls back to GuessEncoding, a content
 * test that weighs UTF-8 forms against Shift_JIS lead and trail pairs. DecodeText joins the two
 * and converts to Text, going through code page 932 when the result is undecided. Further tests
 * cover byte swapping, UTF-32 to UTF-16 units, conversions that stop at the first zero unit, the
 * XML declaration scan in the wide build and in-place decoding in the narrow build.
 */
#include "lib/text/encoding.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Builds bytes from integer literals; the cast keeps each value's low eight bits.
Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Builds bytes from a string view. A view made from a plain literal ends at its first zero byte,
// so an embedded zero survives only when the length is given.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct DetectCase {
  const char* name;
  Bytes input;
  unsigned code;
  Bytes after;  // mark removed, terminator appended
};

TEST(DetectEncoding, MarksAndFallbackToContentTest) {
  // The four-byte UTF-32 LE mark is checked before the two-byte UTF-16 LE mark it starts with. The
  // terminator is as wide as one unit: four zero bytes for UTF-32, two for UTF-16 and one
  // otherwise. Bytes that only begin like a mark go to the content test.
  const DetectCase cases[] = {
      {"utf32le mark wins over utf16le with U+0000", B({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}), kEncUtf32LE,
       B({0x41, 0, 0, 0, 0, 0, 0, 0})},
      {"two-byte utf16le mark alone", B({0xFF, 0xFE}), kEncUtf16LE, B({0, 0})},
      {"utf16le mark", B({0xFF, 0xFE, 0x61, 0}), kEncUtf16LE, B({0x61, 0, 0, 0})},
      {"single 0xFF is no mark", B({0xFF}), kEncAscii, B({0xFF, 0})},
      {"utf32be mark", B({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41}), kEncUtf32BE, B({0, 0, 0, 0x41, 0, 0, 0, 0})},
      {"00 00 00 41 goes to the content test", B({0, 0, 0, 0x41}), kEncAscii, B({0, 0, 0, 0x41, 0})},
      {"utf8 mark", B({0xEF, 0xBB, 0xBF, 0x61}), kEncUtf8, B({0x61, 0})},
      {"utf8 mark alone", B({0xEF, 0xBB, 0xBF}), kEncUtf8, B({0})},
      {"utf16be mark", B({0xFE, 0xFF, 0, 0x61}), kEncUtf16BE, B({0, 0x61, 0, 0})},
      {"EF without BB BF", B({0xEF, 0xBB, 0x61}), kEncUndecided, B({0xEF, 0xBB, 0x61, 0})},
      {"FF followed by something else", B({0xFF, 0x41}), kEncUndecided, B({0xFF, 0x41, 0})},
      {"empty buffer", B({}), kEncAscii, B({0})},
  };
  for (const DetectCase& c : cases) {
    Bytes buffer = c.input;
    // DetectEncoding edits its buffer in place, so each case works on its own copy.
    EXPECT_EQ(DetectEncoding(buffer), c.code) << c.name;
    EXPECT_EQ(buffer, c.after) << c.name;
  }
}

struct GuessCase {
  const char* name;
  Bytes input;
  unsigned code;
};

TEST(GuessEncoding, ContentTest) {
  // A final lone high byte is never taken as a lead, so the text stays ASCII. UTF-8 forms of up to
  // six bytes count as good without any overlong check. A stray continuation byte, an FE byte, a
  // cut-off form or a half-width katakana run leaves the result undecided.
  const GuessCase cases[] = {
      {"empty", B({}), kEncAscii},
      {"one high byte", B({0x82}), kEncAscii},
      {"ascii", B("plain text"), kEncAscii},
      {"last byte never looked at as a lead", B("abc\x82"), kEncAscii},
      {"utf8 a", B("\xE3\x81\x82"), kEncUtf8},
      {"shift_jis a", B("\x82\xA0"), kEncShiftJis},
      {"lead E0-FC with letter trail", B("\xE0\x41"), kEncShiftJis},
      {"lead E0-FC with utf8-shaped trail", B("\xE8\xA1\xA8"), kEncUtf8},
      {"lead byte then ascii counts for nothing", B("\xC3" "A"), kEncUndecided},
      {"lead byte then ascii does not spoil utf8", B("\xC3" "A" "\xE3\x81\x82"), kEncUtf8},
      {"stray continuation makes it undecided", B("\x80" "A" "\xE3\x81\x82"), kEncUndecided},
      {"half-width katakana run", B("\xB1\xB2\xB3"), kEncUndecided},
      {"FE is never utf8", B("\xFE\x41"), kEncUndecided},
      {"overlong form counts as good", B("\xC0\x80"), kEncUtf8},
      {"six-byte form counts as good", B("\xFC\x80\x80\x80\x80\x80"), kEncUtf8},
      {"truncated three-byte form", B("a\xE3\x81"), kEncUndecided},
      // Longer texts, whose plain part is checked eight bytes at a time.
      {"long ascii", B("v 1.5 2.5 3.5\r\nf 1 2 3\r\n\t# zero\x7F"), kEncAscii},
      {"utf8 after seventeen ascii bytes", B("0123456789abcdefg\xE3\x81\x82"), kEncUtf8},
      {"shift_jis inside the second word", B("012345678\x82\xA0xyz0123456"), kEncShiftJis},
      {"high byte last of a long text", B("0123456789abcdef\x82"), kEncAscii},
  };
  for (const GuessCase& c : cases) EXPECT_EQ(GuessEncoding(c.input), c.code) << c.name;
}

TEST(ByteOrder, Swaps) {
  // SwapBytes16 swaps each full pair and keeps an odd last byte. SwapBytes32 reverses each full
  // group of four, and an input shorter than four passes unchanged.
  EXPECT_EQ(SwapBytes16(B({1, 2, 3, 4, 5})), B({2, 1, 4, 3, 5}));
  EXPECT_EQ(SwapBytes16(B({})), B({}));
  EXPECT_EQ(SwapBytes32(B({1, 2, 3, 4, 5, 6})), B({4, 3, 2, 1, 5, 6}));
  EXPECT_EQ(SwapBytes32(B({1, 2, 3})), B({1, 2, 3}));
}

TEST(ByteOrder, DropZeroUnitsDecodesUtf32ByCodePoint) {
  // "a", U+0000 (dropped), U+3042, U+1F600 (a surrogate pair), and two bytes of a truncated unit.
  const Bytes utf32 = B({0x61, 0, 0, 0, 0, 0, 0, 0, 0x42, 0x30, 0, 0, 0x00, 0xF6, 0x01, 0x00, 0x62, 0});
  // Each four-byte unit turns into one or two UTF-16 LE units. Zero units are dropped, code points
  // above the BMP become surrogate pairs, and the trailing incomplete unit is ignored.
  EXPECT_EQ(DropZeroUnits(utf32), B({0x61, 0, 0x42, 0x30, 0x3D, 0xD8, 0x00, 0xDE}));
  // Beyond U+10FFFF is no character.
  EXPECT_EQ(DropZeroUnits(B({0, 0, 0x11, 0})), B({0xFD, 0xFF}));
}

TEST(ByteOrder, Utf16LeUnitsDropAnOddLastByte) {
  // Pairs are read little-endian with no surrogate check, so a lone high surrogate survives and an
  // odd last byte is dropped. Unlike in DropZeroUnits, a zero unit is kept.
  EXPECT_EQ(Utf16LeUnits(B({0x61, 0, 0x42, 0x30, 0x3D, 0xD8, 0x00})), std::u16string(u"a\u3042\xD83D"));
  EXPECT_EQ(Utf16LeUnits(B({0, 0, 0x7A})), std::u16string(1, u'\0'));
  EXPECT_EQ(Utf16LeUnits(B({0x7A})), std::u16string());
}

struct DecodeCase {
  const char* name;
  Bytes input;
  Text text;
};

TEST(DecodeText, EveryEncoding) {
  // Decoded text ends at the first zero unit, and a cut last unit is padded with zero bytes. In
  // UTF-32, zero units are dropped instead of ending the text. Undecided bytes are read as code
  // page 932.
  const DecodeCase cases[] = {
      {"empty", B({}), TX("")},
      {"utf16le mark alone", B({0xFF, 0xFE}), TX("")},
      {"ascii", B("abc"), TX("abc")},
      {"shift_jis without mark", B("\x82\xA0\x95\x5C"), TX("あ表")},
      {"utf8 without mark", B("\xE3\x81\x82\xE8\xA1\xA8"), TX("あ表")},
      {"utf8 with mark", B("\xEF\xBB\xBF" "a\xE3\x81\x82"), TX("aあ")},
      {"utf16le", B({0xFF, 0xFE, 0x61, 0, 0x42, 0x30}), TX("aあ")},
      {"utf16be", B({0xFE, 0xFF, 0, 0x61, 0x30, 0x42}), TX("aあ")},
      {"utf16 cut at a zero unit", B({0xFF, 0xFE, 0x61, 0, 0, 0, 0x62, 0}), TX("a")},
      {"utf16 cut last unit completed with zeros", B({0xFF, 0xFE, 0x61, 0, 0x62}), TX("ab")},
      {"utf32 cut last unit completed with zeros", B({0xFF, 0xFE, 0, 0, 0x61, 0, 0, 0, 0x62, 0}), TX("ab")},
      {"utf32le", B({0xFF, 0xFE, 0, 0, 0x61, 0, 0, 0, 0x42, 0x30, 0, 0}), TX("aあ")},
      {"utf32be", B({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x61, 0, 0, 0x30, 0x42}), TX("aあ")},
      {"utf32 loses U+0000 and keeps the rest", B({0xFF, 0xFE, 0, 0, 0x61, 0, 0, 0, 0, 0, 0, 0, 0x62, 0, 0, 0}),
       TX("ab")},
      {"utf8 cut at a zero byte", B({0xEF, 0xBB, 0xBF, 0x61, 0, 0x62}), TX("a")},
      {"undecided goes through code page 932", B("\xB1" "A"), TX("ｱA")},
  };
  for (const DecodeCase& c : cases) {
    const Bytes before = c.input;
    EXPECT_EQ(DecodeText(c.input), c.text) << c.name;
    EXPECT_EQ(c.input, before) << c.name;
  }
}

// A mark counts only when all its bytes are there: a file cut inside one is
// read by the content test, and decoding never starts past its end.
TEST(DecodeText, MarkLongerThanTheBufferIsNoMark) {
  const Bytes cases[] = {B({0xFE}), B({0, 0, 0xFE}), B({0, 0}), B({0xEF, 0xBB}), B({0xFE, 0x41})};
  for (const Bytes& input : cases) {
    Bytes buffer = input;
    // No mark is taken, so the buffer only gains one zero byte, and the decoded text equals the
    // code page 932 reading of the same bytes.
    EXPECT_EQ(DetectEncoding(buffer), GuessEncoding(input));
    Bytes terminated = input;
    terminated.push_back(0);
    EXPECT_EQ(buffer, terminated);
    EXPECT_EQ(DecodeText(input), FromCp932(std::string_view(reinterpret_cast<const char*>(input.data()), input.size())));
  }
}

TEST(DecodeText, CharactersOutsideCodePage932) {
  // In the narrow build, each character code page 932 lacks becomes an underscore, including the
  // code point above the BMP; the wide build keeps them all.
  const Bytes utf8 = B("caf\xC3\xA9 \xE3\x81\x82");
  const Bytes utf32 = B({0xFF, 0xFE, 0, 0, 0x00, 0xF6, 0x01, 0x00, 0x61, 0, 0, 0});
#if TW_NARROW
  EXPECT_EQ(DecodeText(utf8), "caf_ \x82\xA0");
  EXPECT_EQ(DecodeText(utf32), "_a");
  // The yen sign has no form of its own: 0x5C would read as a backslash.
  EXPECT_EQ(DecodeText(B("..\xC2\xA5x")), ".._x");
#else
  EXPECT_EQ(DecodeText(utf8), u"caf\u00E9 \u3042");
  EXPECT_EQ(DecodeText(utf32), u"\U0001F600a");
#endif
}

TEST(Conversions, StopAtFirstZeroUnit) {
  // Each conversion stops at the first zero unit even though the view's length covers the rest, so
  // three-unit inputs give one character.
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(u"a\0b", 3)), "a");
  EXPECT_EQ(Utf8ToUtf16(std::string_view("a\0b", 3)), u"a");
  EXPECT_EQ(Utf16ToCp932(std::u16string_view(u"a\0b", 3)), "a");
  EXPECT_EQ(Cp932ToUtf16(std::string_view("a\0b", 3)), u"a");
  EXPECT_EQ(FromUtf8(std::string_view("a\0b", 3)), TX("a"));
  EXPECT_EQ(FromUtf16(std::u16string_view(u"a\0b", 3)), TX("a"));
  EXPECT_EQ(FromCp932(std::string_view("a\0b", 3)), TX("a"));
}

TEST(Conversions, BetweenUtf8Utf16AndCodePage932) {
  EXPECT_EQ(Utf16ToUtf8(u"a\u3042\U0001F600"), "a\xE3\x81\x82\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("a\xE3\x81\x82\xF0\x9F\x98\x80"), u"a\u3042\U0001F600");
  // Each character code page 932 lacks becomes one underscore, and a surrogate pair counts as one
  // character; the backslash passes unchanged both ways.
  EXPECT_EQ(Utf16ToCp932(u"\u8868\\\u00E9\U0001F600"), "\x95\x5C\\__");
  EXPECT_EQ(Cp932ToUtf16("\x95\x5C\\\xB1"), u"\u8868\\\uFF71");
  EXPECT_EQ(FromUtf8("\xE8\xA1\xA8"), TX("表"));
  EXPECT_EQ(FromUtf16(u"\u8868"), TX("表"));
  EXPECT_EQ(FromCp932("\x95\x5C"), TX("表"));
  EXPECT_EQ(TextToUtf8(TX("表\\a")), "\xE8\xA1\xA8\\a");
#if TW_NARROW
  EXPECT_EQ(FromUtf16(u"\u00E9"), "_");
#else
  EXPECT_EQ(TextToCp932(u"\u8868\u00E9"), "\x95\x5C_");
#endif
}

TEST(Conversions, ByteForms) {
  // Narrow strings are copied byte for byte and UTF-16 strings as little-endian pairs.
  EXPECT_EQ(ToBytes(std::string("a\xFF")), B({0x61, 0xFF}));
  EXPECT_EQ(ToBytes(std::u16string(u"a\u3042")), B({0x61, 0, 0x42, 0x30}));
  EXPECT_EQ(ToBytes(std::u16string()), B({}));
  const char16_t wide[] = {u'a', u'b', 0, u'c'};
  // CStrToString stops at the first zero, and a null pointer gives an empty string.
  EXPECT_EQ(CStrToString(wide), u"ab");
  const char narrow[] = {'a', 0, 'c', 0};
  EXPECT_EQ(CStrToString(narrow), "a");
  EXPECT_EQ(CStrToString(static_cast<const char*>(nullptr)), "");
}

#if !TW_NARROW
struct XmlCase {
  const char* name;
  Text text;
  unsigned code;
};

// Builds the given number of lines, each ended by CR LF, to push the declaration down to a known
// line.
Text Lines(int count, const Text& line = u"<!-- -->") {
  Text out;
  for (int i = 0; i < count; ++i) out += line + u"\r\n";
  return out;
}

TEST(XmlDeclEncoding, NamedEncodings) {
  // Lowercase xml must come before encoding on one line, and the name must start within 20
  // characters of the equals sign, or of the line start when there is no equals sign. Names are
  // matched in any case. Only the first ten lines count, split at CR LF, and the first line with a
  // declaration decides.
  const XmlCase cases[] = {
      {"utf-8", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>", kEncUtf8},
      {"lower case in single quotes", u"<?xml version='1.0' encoding='utf-8'?>", kEncUtf8},
      {"utf-16", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", kEncUtf16LE},
      {"shift_jis", u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", kEncShiftJis},
      {"shift_jis lower case", u"<?xml encoding=\"shift_jis\"?>", kEncShiftJis},
      {"unknown name", u"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>", kEncUndecided},
      {"no declaration", u"<a>text</a>", kEncUndecided},
      {"capital XML", u"<?XML version=\"1.0\" encoding=\"UTF-8\"?>", kEncUndecided},
      {"encoding before xml", u"encoding=\"UTF-8\" xml", kEncUndecided},
      {"no '=': 20 characters from the line start", u"xml encoding UTF-8", kEncUtf8},
      {"value beyond 20 characters", u"<?xml encoding=                    \"UTF-8\"?>", kEncUndecided},
      {"declaration on line 10", Lines(9) + u"<?xml encoding=\"UTF-8\"?>", kEncUtf8},
      {"declaration on line 11", Lines(10) + u"<?xml encoding=\"UTF-8\"?>", kEncUndecided},
      {"empty lines count as lines", Lines(9, u"") + u"<?xml encoding=\"UTF-8\"?>", kEncUtf8},
      {"ten empty lines before it", Lines(10, u"") + u"<?xml encoding=\"UTF-8\"?>", kEncUndecided},
      {"LF alone does not end a line", u"a\n<?xml encoding=\"UTF-16\"?>", kEncUtf16LE},
      {"first declaration line decides", u"<?xml encoding=\"EUC\"?>\r\n<?xml encoding=\"UTF-8\"?>", kEncUndecided},
  };
  for (const XmlCase& c : cases) EXPECT_EQ(XmlDeclEncoding(c.text), c.code) << c.name;
}
#endif

#if TW_NARROW
struct InPlaceCase {
  const char* name;
  Bytes input;
  bool inPlace;
};

// Where the text is a part of the bytes it is exactly what DecodeText makes
// of them; every other input is left to DecodeText.
TEST(DecodedInPlace, AgreesWithDecodeText) {
  // Input decodes in place when it needs no conversion: no mark, or a UTF-8 mark with only ASCII
  // before the first zero byte, including Shift_JIS and undecided bytes. Any UTF-16 or UTF-32
  // mark, and UTF-8 with non-ASCII content, is left to DecodeText.
  const InPlaceCase cases[] = {
      {"empty", B({}), true},
      {"one byte", B("a"), true},
      {"one high byte", B({0x82}), true},
      {"ascii", B("solid x\r\n"), true},
      {"ascii cut at a zero byte", B({0x61, 0, 0x62}), true},
      {"zero byte first", B({0, 0x61}), true},
      {"shift_jis", B("\x82\xA0\x95\x5C"), true},
      {"undecided", B("\xB1" "A"), true},
      {"utf8 mark and ascii", B("\xEF\xBB\xBF" "abc"), true},
      {"utf8 mark alone", B({0xEF, 0xBB, 0xBF}), true},
      {"utf8 mark, ascii, zero, then non-ascii", B("\xEF\xBB\xBF" "ab\0\xE3\x81\x82"), true},
      {"utf8 without mark, non-ascii after a zero byte", B(std::string_view("ab\0\xE3\x81\x82", 6)), true},
      {"utf8 mark and non-ascii", B("\xEF\xBB\xBF" "a\xE3\x81\x82"), false},
      {"utf8 without mark", B("x\xE3\x81\x82\xE8\xA1\xA8"), false},
      {"utf8 yen sign", B("..\xC2\xA5x"), false},
      {"utf8 mark cut short", B({0xEF, 0xBB}), true},
      {"utf16le mark alone", B({0xFF, 0xFE}), false},
      {"utf16le", B({0xFF, 0xFE, 0x61, 0, 0x42, 0x30}), false},
      {"utf16le odd length", B({0xFF, 0xFE, 0x61, 0, 0x62}), false},
      {"utf16be", B({0xFE, 0xFF, 0, 0x61, 0x30, 0x42}), false},
      {"utf16be odd length", B({0xFE, 0xFF, 0, 0x61, 0}), false},
      {"utf32le", B({0xFF, 0xFE, 0, 0, 0x61, 0, 0, 0}), false},
      {"utf32be", B({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x61}), false},
      {"FE alone is no mark", B({0xFE}), true},
      {"00 00 FE is no mark", B({0, 0, 0xFE}), true},
  };
  for (const InPlaceCase& c : cases) {
    // Starts as a nonempty view, so a call that returns true without setting the text fails the
    // comparison below.
    std::string_view text = "unset";
    const bool inPlace = DecodedInPlace(c.input, text);
    EXPECT_EQ(inPlace, c.inPlace) << c.name;
    if (!inPlace) continue;
    EXPECT_EQ(Text(text), DecodeText(c.input)) << c.name;
    const char* begin = reinterpret_cast<const char*>(c.input.data());
    // The view must lie within the input's own bytes, which is what in place means; an empty view
    // may point anywhere.
    EXPECT_TRUE(text.empty() || (text.data() >= begin && text.data() + text.size() <= begin + c.input.size()))
        << c.name;
  }
  // Every ASCII character stays itself, with and without a UTF-8 mark.
  Bytes ascii;
  // Takes all 127 nonzero ASCII characters, so no zero byte cuts the text short.
  for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<uint8_t>(c));
  for (const Bytes& prefix : {B({}), B({0xEF, 0xBB, 0xBF})}) {
    Bytes input = prefix;
    input.insert(input.end(), ascii.begin(), ascii.end());
    std::string_view text;
    ASSERT_TRUE(DecodedInPlace(input, text));
    EXPECT_EQ(Text(text), DecodeText(input));
    EXPECT_EQ(Text(text), std::string(ascii.begin(), ascii.end()));
  }
}
#endif

}  // namespace
