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

// Model files write numbers with a point whatever the user's locale: under
// one with a decimal comma the lists read the same.
TEST(ParseHelpersTest, NumbersIgnoreTheLocale) {
  testsupport::ScopedLocale german;
  ASSERT_TRUE(german.ok()) << german.missing();
  ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
  EXPECT_EQ(ParseVec3d("1.5 -2.25 3e-1", " "), Vec3d(1.5, -2.25, 0.3));
  EXPECT_EQ(ParseDoubleList("0.5,1.5", ","), (std::vector<double>{0.5, 1.5}));
}

// The first N tokens only: the rest of the line is never cut, missing
// tokens read as empty, and a reader's own cut (here one that keeps empty
// fields) takes NextToken's place.
TEST(ParseHelpersTest, FirstTokensOfALine) {
  const FirstTokens<3> t("  loc 1 \"a b\" 4 5", kBlankSet);
  EXPECT_EQ(t.count, 3u);
  EXPECT_EQ(t[0], "loc");
  EXPECT_EQ(t[2], "\"a b\"");
  EXPECT_EQ(t[3], "");
  const FirstTokens<3> few("x", kBlankSet);
  EXPECT_EQ(few.count, 1u);
  EXPECT_EQ(few[1], "");
  EXPECT_EQ(FirstTokens<2>("", kBlankSet).count, 0u);

  size_t cuts = 0;
  auto fields = [&cuts](std::string_view& rest, std::string_view& field) {
    ++cuts;
    if (rest.empty()) return false;
    const size_t comma = rest.find(',');
    field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return true;
  };
  const FirstTokens<3> f("a,,c,d,e", fields);
  EXPECT_EQ(f.count, 3u);
  EXPECT_EQ(f[1], "");
  EXPECT_EQ(f[2], "c");
  EXPECT_EQ(cuts, 3u);  // "d" and "e" are never cut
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

// In the coordinate form a token that holds no number is NaN (its vertex is
// left out); one that begins with a number reads as in the plain form.
TEST(ParseHelpersTest, CoordinatesThatAreNoNumbersAreNaN) {
  const auto nan = [](const Vec3d& v) { return std::isnan(v.x) + 2 * std::isnan(v.y) + 4 * std::isnan(v.z); };
  const struct {
    const char* text;
    int nanMask;  // x 1, y 2, z 4
    Vec3d plain;  // as the plain form reads it
  } cases[] = {
      {"1 2 3", 0, {1, 2, 3}},
      {"1.5abc -2e1x .5", 0, {1.5, -20, 0.5}},
      {"nan 2 3", 1, {0, 2, 3}},
      {"1 -nan inf", 6, {1, 0, 0}},
      {"-inf blah a", 7, {0, 0, 0}},
      {"1 2 '3'", 4, {1, 2, 0}},
      {"1e999 2 3", 0, {HUGE_VAL, 2, 3}},
      {"1 2", 0, {0, 0, 0}},  // fewer than three tokens: no coordinates at all, as before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Vec3d point = ParseVec3d(c.text, kBlankSeparators, DecimalForms::kCoordinate);
    EXPECT_EQ(nan(point), c.nanMask);
    const Vec3d plain = ParseVec3d(c.text, kBlankSeparators);
    EXPECT_EQ(plain, c.plain);
    const double got[3] = {point.x, point.y, point.z}, want[3] = {plain.x, plain.y, plain.z};
    for (int k = 0; k < 3; ++k)
      if (!(c.nanMask >> k & 1)) {
        EXPECT_EQ(got[k], want[k]) << k;
      }
    const std::vector<Vec3d> list = ParseVec3dList(c.text, kBlankSeparators, DecimalForms::kCoordinate);
    if (!list.empty()) {
      EXPECT_EQ(nan(list[0]), c.nanMask);
    }
  }
  const std::vector<double> d = ParseDoubleList("1,nan,,x", kCommaSeparators, DecimalForms::kCoordinate);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], 1);
  EXPECT_TRUE(std::isnan(d[1]) && std::isnan(d[2]));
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
