#include "meshpage/io/parse_helpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "tests/support/locale.h"

namespace {

TEST(ParseHelpersTest, TokensFollowTheLibraryCut) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> tokens;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"a b", {"a", "b"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"usemtl \"my paint\" x", {"usemtl", "\"my paint\"", "x"}},
      {"'a b'c d", {"'a b'c", "d"}},       // a quoted run goes on to the next separator
      {"x \"never closed y", {"x", "\"never closed y"}},
      {"1#2 3\r\n", {"1#2", "3"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> got;
    std::string_view rest = c.text, token;
    while (NextToken(rest, kBlankSet, token)) got.push_back(token);
    EXPECT_EQ(got, c.tokens) << c.text;
  }
}

TEST(ParseHelpersTest, DoublesReadAsTheRuntimeReadsDecimalText) {
  struct Case {
    std::string_view text;
    double value;
  } cases[] = {
      {"1.5", 1.5},       {"  -2.25xyz", -2.25}, {"+3", 3},        {".5", 0.5},   {"5.", 5.0},
      {"1e3", 1000},      {"1e", 1},             {"1#", 1},        {"abc", 0},    {"", 0},
      {"-", 0},           {"+-5", 0},            {"0x10", 0},      {"inf", 0},    {"nan", 0},
      {"\"1\"", 0},       {"1,5", 1},            {"\v7", 7},       {"-0", -0.0},  {"1e-400", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDouble(c.text), c.value) << c.text;
  EXPECT_EQ(ReadDouble("1e400"), HUGE_VAL);
  EXPECT_EQ(ReadDouble("-1e400"), -HUGE_VAL);
  EXPECT_EQ(ReadDouble("0.001e312"), HUGE_VAL);
  EXPECT_EQ(ReadDouble("100000000000000000000000e-350"), 0.0);
  EXPECT_TRUE(std::signbit(ReadDouble("-1e-400")));
}

// Model files write numbers with a point whatever the user's locale: under
// one with a decimal comma they read the same.
TEST(ParseHelpersTest, NumbersIgnoreTheLocale) {
  testsupport::ScopedLocale german;
  ASSERT_TRUE(german.ok()) << german.missing();
  ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
  const struct {
    std::string_view text;
    double value;
  } cases[] = {{"1.25", 1.25}, {"1,25", 1.0}, {"-2.5e3", -2500}, {".5", 0.5}, {"1e400", HUGE_VAL}};
  for (const auto& c : cases) {
    EXPECT_EQ(TextToDouble(c.text), c.value) << c.text;
    EXPECT_EQ(ReadDouble(c.text), c.value) << c.text;
  }
  EXPECT_EQ(ParseVec3d("1.5 -2.25 3e-1", " "), Vec3d(1.5, -2.25, 0.3));
  EXPECT_EQ(ParseDoubleList("0.5,1.5", ","), (std::vector<double>{0.5, 1.5}));
}

TEST(ParseHelpersTest, IntegersSaturateAtThe32BitRange) {
  struct Case {
    std::string_view text;
    int32_t value;
  } cases[] = {
      {"12", 12},
      {" -4", -4},
      {"+7", 7},
      {"5.9", 5},
      {"12/3", 12},
      {"x", 0},
      {"", 0},
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<int32_t>::max()},
      {"99999999999999999999999", std::numeric_limits<int32_t>::max()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-2147483649", std::numeric_limits<int32_t>::min()},
      {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInt32(c.text), c.value) << c.text;
}

TEST(ParseHelpersTest, HexIntegers) {
  struct Case {
    std::string_view text;
    int32_t value;
  } cases[] = {
      {"0x10", 16},
      {"0X1f", 31},
      {"14", 20},
      {" -0x24", -36},
      {"+aB", 171},
      {"0x", 0},
      {"0xg", 0},
      {"0x14 rest", 20},
      {"g", 0},
      {"", 0},
      {"0x7fffffff", 2147483647},
      {"0x80000000", std::numeric_limits<int32_t>::max()},
      {"-0x80000000", std::numeric_limits<int32_t>::min()},
      {"0xffffffffffffffffffff", std::numeric_limits<int32_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadHexInt32(c.text), c.value) << c.text;
}

TEST(ParseHelpersTest, VectorParsers) {
  EXPECT_EQ(ParseVec3d("1 2", kBlankSeparators), Vec3d(0, 0, 0));
  EXPECT_EQ(ParseVec3d("1,2,3", kCommaSeparators), Vec3d(1, 2, 3));
  EXPECT_EQ(ParseVec3d("1 x 3", kBlankSeparators), Vec3d(1, 0, 3));
  EXPECT_EQ(ParseVec3d("1 2 3 4", kBlankSeparators), Vec3d(1, 2, 3));
  EXPECT_EQ(ParseVec3d("0    0    1# 31", kBlankSeparators), Vec3d(0, 0, 1));
  EXPECT_EQ(ParseVec2d("0.5", kBlankSeparators), Vec2d(0, 0));
  EXPECT_EQ(ParseVec2d("0.5\t0.25 9", kBlankSeparators), Vec2d(0.5, 0.25));

  const auto v3 = ParseVec3dList("1 2 3 4 5 6 7", kBlankSeparators);
  ASSERT_EQ(v3.size(), 2u);
  EXPECT_EQ(v3[1], Vec3d(4, 5, 6));
  const auto v2 = ParseVec2dList("1, 2, 3, 4, 5", kCommaSeparators);
  ASSERT_EQ(v2.size(), 2u);
  EXPECT_EQ(v2[1], Vec2d(3, 4));
  EXPECT_EQ(ParseIntList("3 -4 5.9", kBlankSeparators), (std::vector<int32_t>{3, -4, 5}));
  EXPECT_EQ(ParseDoubleList("1.5,,x, -2", kCommaSeparators), (std::vector<double>{1.5, 0, -2}));
}

TEST(ParseHelpersTest, StripQuotes) {
  struct Case {
    Text in, out;
  } cases[] = {
      {"'\"abc\"'", "abc"},
      {"\"\"abc\"\"", "abc"},
      {"'abc\"", "'abc\""},
      {"\"", "\""},
      {"\"\"\"\"\"\"", "\"\""},  // the pass bound stops early on text made of quotes
      {"", ""},
      {"abc", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;
  // A text that ends in a double-byte character does not end in a quote.
  const Text dbcs = "\"\x95\x5C";
  EXPECT_EQ(StripQuotes(dbcs), dbcs);
  // A quote that is the second byte of a double-byte character ends nothing.
  EXPECT_EQ(StripQuotes("\"\"\x82\"\""), "\"\x82\"");
}

// Hostile names in model files: deep nesting and long runs of quotes are
// taken apart in one walk (one copy per pass took minutes on a megabyte).
TEST(ParseHelpersTest, StripQuotesOnLongQuoteRuns) {
  const size_t depth = 400000;
  Text nested;
  for (size_t i = 0; i < depth; ++i) nested += i % 2 ? '\'' : '"';
  nested += "name";
  for (size_t i = depth; i-- > 0;) nested += i % 2 ? '\'' : '"';
  // The passes stop once their number reaches the length left: after
  // 266668 of them here (3 x 266668 >= 800004).
  EXPECT_EQ(StripQuotes(nested), nested.substr(266668, nested.size() - 2 * 266668));
  EXPECT_EQ(StripQuotes("\"'\"'abc'\"'\""), "abc");
  // Text made of quotes likewise stops after a third of its length in passes.
  EXPECT_EQ(StripQuotes(Text(3 * depth, '"')), Text(depth, '"'));
}

TEST(ParseHelpersTest, ReplaceAll) {
  EXPECT_EQ(ReplaceAll("x%Tag%y", "%tag%", "1"), "x1y");
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("abcabc", "abc", ""), "");
  // The exact match is taken first, even when a match in other case stands before it.
  EXPECT_EQ(ReplaceAll("a%T%b%t%c", "%t%", "[%t%]"), "a%T%b[%t%]c");
  EXPECT_EQ(ReplaceAll("", "a", "b"), "");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

}  // namespace
