/*
 * Tests the Text string helpers as table-driven cases: tokenizing and splitting, joining, quoting
 * and brackets, trimming, ASCII-only case handling, last-character lookup, character maps and
 * TextList copies. In narrow builds many cases check that the trail byte of a double-byte
 * character is never taken for a separator, quote, bracket or backslash. Wide-only helpers and
 * their expectations sit under !TW_NARROW.
 */
#include "lib/text/strings.h"

#include <gtest/gtest.h>

namespace {

// When whole is true, separators is one multi-character separator. Otherwise, each of its
// characters separates on its own.
struct TokenizeCase {
  const char* name;
  Text text;
  bool whole;
  Text separators;
  TextList tokens;
};

// A quote opening a token keeps the run up to its partner quote in that token, quotes included,
// and an unclosed quote takes the rest. Empty tokens between separators are kept, but an empty
// final rest is dropped. With no separators the whole text is one token.
TEST(Tokenize, QuotedRunsEmptyTokensAndRest) {
  const TokenizeCase cases[] = {
      {"quoted run stays whole", TX("a,'b,c',d"), false, TX(","), {TX("a"), TX("'b,c'"), TX("d")}},
      {"double quotes too", TX("\"x y\" z"), false, TX(" "), {TX("\"x y\""), TX("z")}},
      {"text after the closing quote", TX("'a,b'c,d"), false, TX(","), {TX("'a,b'c"), TX("d")}},
      {"quote inside a token is plain", TX("a'b,c"), false, TX(","), {TX("a'b"), TX("c")}},
      {"empty token kept", TX("a,,b"), false, TX(","), {TX("a"), TX(""), TX("b")}},
      {"empty rest dropped", TX("a,b,"), false, TX(","), {TX("a"), TX("b")}},
      {"leading separator", TX(",a"), false, TX(","), {TX(""), TX("a")}},
      {"unclosed quote is the rest", TX("a,'b,c"), false, TX(","), {TX("a"), TX("'b,c")}},
      {"empty text", TX(""), false, TX(","), {}},
      {"no separator", TX("abc"), false, TX(","), {TX("abc")}},
      {"any of a set", TX("a b\tc"), false, TX(" \t"), {TX("a"), TX("b"), TX("c")}},
      {"whole separator", TX("a::b:c::"), true, TX("::"), {TX("a"), TX("b:c")}},
      {"CR LF as a set", TX("a\r\nb"), false, TX("\r\n"), {TX("a"), TX(""), TX("b")}},
      {"no separators at all", TX("a,b"), false, TX(""), {TX("a,b")}},
      {"empty whole separator", TX("a,b"), true, TX(""), {TX("a,b")}},
      {"double-byte character before a backslash", TX("表\\ソ\\a"), false, TX("\\"), {TX("表"), TX("ソ"), TX("a")}},
      {"double-byte character before a bar", TX("ポ|a"), false, TX("|"), {TX("ポ"), TX("a")}},
      {"whole separator after a double-byte character", TX("ポ|ポ||a"), true, TX("||"), {TX("ポ|ポ"), TX("a")}},
  };
  for (const TokenizeCase& c : cases) EXPECT_EQ(Tokenize(c.text, c.whole, c.separators), c.tokens) << c.name;
}

// SplitLines with true splits only at CR LF pairs, so lone LFs stay inside a line. With false, CR
// LF and LF both split. A final break adds no empty line. SplitTokens drops every empty token, so
// runs of separators count as one.
TEST(Tokenize, SplitForms) {
  EXPECT_EQ(Split(TX("a;b"), TX(';')), (TextList{TX("a"), TX("b")}));
  EXPECT_EQ(Split(TX("a;b,c"), TX(";,")), (TextList{TX("a"), TX("b"), TX("c")}));
  EXPECT_EQ(SplitLines(TX("a\r\nb\r\n"), true), (TextList{TX("a"), TX("b")}));
  EXPECT_EQ(SplitLines(TX("a\r\n\r\nb"), true), (TextList{TX("a"), TX(""), TX("b")}));
  EXPECT_EQ(SplitLines(TX("a\n\nb"), true), (TextList{TX("a\n\nb")}));
  EXPECT_EQ(SplitLines(TX("a\n\nb"), false), (TextList{TX("a"), TX(""), TX("b")}));
  EXPECT_EQ(SplitLines(TX(""), true), TextList{});
  EXPECT_EQ(SplitTokens(TX("  a \t b  "), TX(" \t")), (TextList{TX("a"), TX("b")}));
  EXPECT_EQ(SplitTokens(TX(""), TX(" ")), TextList{});
  EXPECT_EQ(SplitTokens(TX("   "), TX(" ")), TextList{});
}

// Join keeps empty entries, so "a", "" and "c" yield two separators in a row. JoinLines ends every
// line with CR LF and gives one CR LF for an empty list.
TEST(Join, SeparatorsAndLines) {
  const TextList list = {TX("a"), TX(""), TX("c")};
  EXPECT_EQ(Join(list, TX(", ")), TX("a, , c"));
  EXPECT_EQ(Join(list, TX('/')), TX("a//c"));
  EXPECT_EQ(Join(TextList{}, TX(",")), TX(""));
  EXPECT_EQ(Join(TextList{TX("x")}, TX(",")), TX("x"));
  EXPECT_EQ(JoinLines(TextList{}), TX("\r\n"));
  EXPECT_EQ(JoinLines(TextList{TX("a"), TX("b")}), TX("a\r\nb\r\n"));
}

// Entries have lengths i % 7, so there are many empty ones. The round trip through Split holds
// because the first, empty entry gives a kept leading empty token and the last entry, 999 % 7 = 5
// characters long, is not an empty rest that Split would drop.
TEST(Join, ManyEntriesGiveThePlainJoin) {
  TextList list;
  Text expected;
  for (int i = 0; i < 1000; ++i) {
    list.push_back(Text(static_cast<size_t>(i % 7), TX('x')));
    if (i > 0) expected += TX(";");
    expected += list.back();
  }
  EXPECT_EQ(Join(list, TX(";")), expected);
  EXPECT_EQ(Split(Join(list, TX(";")), TX(';')), list);
}

#if !TW_NARROW
// SplitQuoted replaces the list's contents, while SplitAtText appends to them and "----" gives one
// empty token between its halves. JoinTerminated appends each entry with the separator only when
// it does not already end with it, and an empty entry adds nothing: "x" + "a/" + "b/".
TEST(Join, MfcForms) {
  TextList out = {u"old"};
  EXPECT_TRUE(SplitQuoted(u"a,'b,c'", u",", out));
  EXPECT_EQ(out, (TextList{u"a", u"'b,c'"}));

  out = {u"old"};
  EXPECT_TRUE(SplitAtText(u"a--b----c--", out, u"--"));
  EXPECT_EQ(out, (TextList{u"old", u"a", u"b", u"", u"c"}));
  out.clear();
  EXPECT_TRUE(SplitAtText(u"a--b", out, u"--"));
  EXPECT_EQ(out, (TextList{u"a", u"b"}));

  Text joined = u"x";
  JoinTerminated({u"a", u"b/", u""}, joined, u"/");
  EXPECT_EQ(joined, u"xa/b/");
}
#endif

struct QuoteCase {
  const char* name;
  Text text;
  bool quoted;
  Text unquoted;
};

// A text counts as quoted only when it is at least two characters long and starts and ends with
// the same single or double quote. Unquote removes exactly one pair.
TEST(Quoting, QuotesAndBrackets) {
  const QuoteCase cases[] = {
      {"double quotes", TX("\"abc\""), true, TX("abc")},
      {"single quotes", TX("'a b'"), true, TX("a b")},
      {"quotes differ", TX("\"abc'"), false, TX("\"abc'")},
      {"two double quotes", TX("\"\""), true, TX("")},
      {"one quote", TX("\""), false, TX("\"")},
      {"other character", TX("`a`"), false, TX("`a`")},
      {"one pair only", TX("\"\"x\"\""), true, TX("\"x\"")},
      {"empty", TX(""), false, TX("")},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(IsQuoted(c.text), c.quoted) << c.name;
    EXPECT_EQ(Unquote(c.text), c.unquoted) << c.name;
  }
  EXPECT_EQ(Quote(TX("a b"), TX('"')), TX("\"a b\""));
  EXPECT_EQ(Quote(TX(""), TX('\'')), TX("''"));

  // Bracket closes an opening bracket with its partner and uses any other character on both sides.
  // IsBracketed accepts only real bracket pairs, so "*x*" is false.
  EXPECT_EQ(Bracket(TX("x"), TX('(')), TX("(x)"));
  EXPECT_EQ(Bracket(TX("x"), TX('<')), TX("<x>"));
  EXPECT_EQ(Bracket(TX("x"), TX('[')), TX("[x]"));
  EXPECT_EQ(Bracket(TX("x"), TX('{')), TX("{x}"));
  EXPECT_EQ(Bracket(TX("x"), TX('*')), TX("*x*"));
  EXPECT_TRUE(IsBracketed(TX("(x)")));
  EXPECT_TRUE(IsBracketed(TX("[]")));
  EXPECT_TRUE(IsBracketed(TX("{表}")));
  EXPECT_FALSE(IsBracketed(TX("(x]")));
  EXPECT_FALSE(IsBracketed(TX("(")));
  EXPECT_FALSE(IsBracketed(TX("*x*")));
  // The once column strips one outer matching pair and the all column repeats until none is left.
  // A mismatched outer pair, as in "([2)]", or a last character that is not a bracket stops it at
  // once.
  struct StripCase {
    Text text, once, all;
  };
  const StripCase strips[] = {
      {TX("(2)"), TX("2"), TX("2")},
      {TX("((2))"), TX("(2)"), TX("2")},
      {TX("([{<2>}])"), TX("[{<2>}]"), TX("2")},
      {TX("(2]"), TX("(2]"), TX("(2]")},
      {TX("([2)]"), TX("([2)]"), TX("([2)]")},
      {TX("(())"), TX("()"), TX("")},
      {TX("()x"), TX("()x"), TX("()x")},
      {TX("("), TX("("), TX("(")},
      {TX(""), TX(""), TX("")},
      {TX("{表}"), TX("表"), TX("表")},
  };
  for (const StripCase& c : strips) {
    EXPECT_EQ(StripBracketPair(c.text), c.once) << "case " << (&c - strips);
    EXPECT_EQ(StripBracketPairs(c.text), c.all) << "case " << (&c - strips);
  }
  // Deep nesting stays linear: a million pairs are stripped at once.
  EXPECT_EQ(StripBracketPairs(Text(1000000, TX('(')) + TX("x") + Text(1000000, TX(')'))), TX("x"));
#if TW_NARROW
  // 0x95 0x5D is one character; its trail byte is not the closing bracket.
  EXPECT_FALSE(IsBracketed("[\x95]"));
  // The outer pair is stripped, but the inner one ends in the trail byte, so it stays.
  EXPECT_EQ(StripBracketPairs("[[\x95]]"), "[\x95]");
  EXPECT_EQ(StripBracketPairs("[\x95]"), "[\x95]");
#else
  // Quotes are added for a blank, comma or tab; a semicolon needs none.
  EXPECT_EQ(QuoteIfNeeded(u"a b"), u"\"a b\"");
  EXPECT_EQ(QuoteIfNeeded(u"a,b"), u"\"a,b\"");
  EXPECT_EQ(QuoteIfNeeded(u"a\tb"), u"\"a\tb\"");
  EXPECT_EQ(QuoteIfNeeded(u"a;b"), u"a;b");
#endif
}

// BetweenBrackets starts at the first opening bracket, counts nested pairs to find its partner and
// ignores closers before it. No opener or no partner gives empty text. When both sides use the
// same character, the next occurrence closes.
TEST(Quoting, TextBetweenBrackets) {
  const struct {
    const char* name;
    Text text;
    Char open;
    Text inner;
  } cases[] = {
      {"round", TX("Linux 6.1 (Debian 12)"), TX('('), TX("Debian 12")},
      {"first pair", TX("a<b>c<d>"), TX('<'), TX("b")},
      {"nested pair", TX("{a{b}c}d}"), TX('{'), TX("a{b}c")},
      {"partner before the opening one", TX("x)(y)"), TX('('), TX("y")},
      {"empty inside", TX("[]"), TX('['), TX("")},
      {"no opening bracket", TX("plain"), TX('('), TX("")},
      {"no partner", TX("(open"), TX('('), TX("")},
      {"same character on both sides", TX("*a*b*"), TX('*'), TX("a")},
#if TW_NARROW
      // 0x95 0x5D is one character; its trail byte is not the closing bracket.
      {"double-byte trail byte", "[\x95]x]", '[', "\x95]x"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(BetweenBrackets(c.text, c.open), c.inner) << c.name;
}

// c of 0 means trimming white space; any other value trims that character only.
struct TrimCase {
  const char* name;
  Text text;
  Char c;
  Text left;
  Text right;
};

// White space here includes tab, CR, LF, vertical tab and form feed on both sides. In narrow
// builds a backslash that is a trail byte is never trimmed.
TEST(Trimming, LeftRightAndBoth) {
  const TrimCase cases[] = {
      {"white space", TX(" \t\r\n a b \v\f"), 0, TX("a b \v\f"), TX(" \t\r\n a b")},
      {"a character", TX("xxaxbxx"), TX('x'), TX("axbxx"), TX("xxaxb")},
      {"only removable", TX("   "), 0, TX(""), TX("")},
      {"empty", TX(""), 0, TX(""), TX("")},
      {"double-byte trail byte is no backslash", TX("\\表"), TX('\\'), TX("表"), TX("\\表")},
      {"backslashes after a double-byte character", TX("表\\\\"), TX('\\'), TX("表\\\\"), TX("表")},
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(TrimLeft(c.text, c.c), c.left) << c.name;
    EXPECT_EQ(TrimRight(c.text, c.c), c.right) << c.name;
  }
  EXPECT_EQ(Trim(TX("  a b  ")), TX("a b"));
  EXPECT_EQ(Trim(TX("\t\t")), TX(""));
  EXPECT_EQ(Trim(TX("xxaxbxx"), TX('x')), TX("axb"));
  EXPECT_EQ(Trim(TX(" a "), 0), TX("a"));
  EXPECT_EQ(Trim(TX("\\表\\"), TX('\\')), TX("表"));
#if !TW_NARROW
  // The wide Trim also removes the ideographic, no-break and em spaces.
  EXPECT_EQ(Trim(u"\u3000\u00A0a\u2003"), u"a");
#endif
}

// Only ASCII A-Z are lowered, both in ToLower and in EqualsNoCase.
TEST(Case, LowerAndCompare) {
  EXPECT_EQ(ToLower(TX("ABC xyZ 09@[")), TX("abc xyz 09@["));
  // ア is 0x83 0x41 in code page 932: its trail byte must not become 'a'.
  EXPECT_EQ(ToLower(TX("アA表")), TX("アa表"));
#if !TW_NARROW
  EXPECT_EQ(ToLower(u"\u00C4\uFF21"), u"\u00C4\uFF21");  // A-Z only
#endif
  EXPECT_TRUE(EqualsNoCase(TX("Abc.OBJ"), TX("aBC.obj")));
  EXPECT_TRUE(EqualsNoCase(TX(""), TX("")));
  EXPECT_FALSE(EqualsNoCase(TX("a"), TX("b")));
  // Unequal: lowering must not change a trail byte, so the two texts stay different.
  EXPECT_FALSE(EqualsNoCase(TX("ア"), TX("\x83" "a")));
}

#if !TW_NARROW
// FindNoCase returns the index of the first match from the start offset, or -1 when there is none
// or the offset is past the end.
TEST(Case, FindNoCase) {
  EXPECT_EQ(FindNoCase(u"Hello World", u"WORLD"), 6);
  EXPECT_EQ(FindNoCase(u"aA", u"A"), 1);  // as written first
  EXPECT_EQ(FindNoCase(u"abcABC", u"abc", 1), 3);
  EXPECT_EQ(FindNoCase(u"abc", u"x"), -1);
  EXPECT_EQ(FindNoCase(u"abc", u"a", 10), -1);
}
#endif

// An empty text gives 0. In narrow builds the last character of a double-byte pair is reported by
// its lead byte, and a lone lead byte at the end is returned as itself.
TEST(LastChar, DoubleByteCharactersStayWhole) {
  EXPECT_EQ(LastChar(TX("abc")), TX('c'));
  EXPECT_EQ(LastChar(TX("")), Char(0));
#if TW_NARROW
  EXPECT_EQ(LastChar("a\x95\x5C"), '\x95');  // 表: its trail byte is not a backslash
  EXPECT_EQ(LastChar("\x95\x5C\\"), '\\');
  EXPECT_EQ(LastChar("a\x95"), '\x95');  // a lone lead byte at the end
  EXPECT_EQ(LastChar("\x95\x5C\x95"), '\x95');
#else
  EXPECT_EQ(LastChar(u"a\u8868"), u'\u8868');
#endif
}

// Letters and digits stay; every other code unit maps to exactly one character, so the output has
// the input's length.
TEST(CharacterMaps, SafeName) {
  EXPECT_EQ(ToSafeName(TX("a b/c.txt")), TX("a_bfc.txt"));
  EXPECT_EQ(ToSafeName(TX(" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")), TX("_123456789abc-.fabcdef0bcde_0bcde"));
  EXPECT_EQ(ToSafeName(TX("AZaz09")), TX("AZaz09"));
  EXPECT_EQ(ToSafeName(Text{TX('\t'), TX('\n'), TX('\r'), Char(0x7F), Char(0), Char(0x1F)}), TX("9a-e_f"));
#if TW_NARROW
  EXPECT_EQ(ToSafeName("\x82\xA0"), "2_");  // byte by byte
#else
  EXPECT_EQ(ToSafeName(u"\u3042"), u"B");
#endif
}

TEST(CharacterMaps, LineBreaksAndUnsafeCharacters) {
  // A CR LF pair becomes the whole replacement, a lone LF its last character and a lone CR its
  // first: "a\r\nb\nc\rd" with "<>" gives "a<>b>c<d". An empty replacement removes the breaks.
  EXPECT_EQ(ReplaceLineBreaks(TX("a\r\nb\nc\rd"), TX("<>")), TX("a<>b>c<d"));
  EXPECT_EQ(ReplaceLineBreaks(TX("a\r\nb"), TX(" ")), TX("a b"));
  EXPECT_EQ(ReplaceLineBreaks(TX("a\r\nb"), TX("")), TX("ab"));
#if !TW_NARROW
  // Each listed ASCII character is replaced one for one, while letters and non-ASCII characters
  // stay.
  EXPECT_EQ(ReplaceUnsafeChars(u"\t\n\r\",;| /:?\\#%*<>az\u3042"), u"......._____--x()az\u3042");
#endif
}

// All four return new lists. Sorting compares code units, so the empty text comes first and "B"
// precedes "a". SortUnique also drops the repeated "a".
TEST(TextLists, CopiesSortedReversedUnique) {
  const TextList list = {TX("b"), TX(""), TX("a"), TX("B"), TX("a")};
  EXPECT_EQ(DropEmpty(list), (TextList{TX("b"), TX("a"), TX("B"), TX("a")}));
  EXPECT_EQ(Sorted(list), (TextList{TX(""), TX("B"), TX("a"), TX("a"), TX("b")}));
  EXPECT_EQ(Reversed(list), (TextList{TX("a"), TX("B"), TX("a"), TX(""), TX("b")}));
  EXPECT_EQ(SortUnique(list), (TextList{TX(""), TX("B"), TX("a"), TX("b")}));
  // Code units compare unsigned: a double-byte character sorts after ASCII.
  EXPECT_EQ(Sorted(TextList{TX("表"), TX("z")}), (TextList{TX("z"), TX("表")}));
}

}  // namespace
