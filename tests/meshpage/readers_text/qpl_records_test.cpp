#include "meshpage/readers_text/qpl_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/recording_meters.h"
#include "tests/support/scratch.h"

namespace {

// A record in short: "d2,0 k6,0 net3,3" or "d0,0 k0,0 P2 L2" (degrees, knot
// counts, the net's row lengths, the elements' kinds and point counts).
std::string Describe(const BSP& r) {
  std::string s = "d" + std::to_string(r.degreeU) + "," + std::to_string(r.degreeV) + " k" +
                  std::to_string(r.knotsU.size()) + "," + std::to_string(r.knotsV.size());
  if (!r.net.empty()) {
    s += " net";
    for (size_t i = 0; i < r.net.size(); ++i) s += (i ? "," : "") + std::to_string(r.net[i].size());
  }
  for (const PlfElement& e : r.elements) s += std::string(" ") + e.kind + std::to_string(e.points.size());
  return s;
}

std::vector<std::string> Describe(const std::vector<BSP>& records) {
  std::vector<std::string> out;
  for (const BSP& r : records) out.push_back(Describe(r));
  return out;
}

Vec4d P4(double x, double y, double z, double w = 1) { return Vec4d(x, y, z, w); }

// ---- Lines and fields ----

TEST(QplLine, Classes) {
  struct Case {
    char c, expected;
  } cases[] = {{'0', 'p'},  {'9', 'p'},  {'+', 'p'}, {'-', 'p'}, {'P', 'P'}, {'L', 'L'},  {'F', 'F'},    {'C', 'C'},
               {'M', 'M'},  {'T', 'T'},  {'#', 'n'}, {'/', 'n'}, {' ', ' '}, {'\t', ' '}, {'\n', ' '},   {'\v', ' '},
               {'\f', ' '}, {'\r', ' '}, {'.', 'n'}, {'p', 'n'}, {'l', 'n'}, {'"', 'n'},  {'\x81', 'n'}, {'\0', 'n'}};
  for (const Case& c : cases) EXPECT_EQ(ClassifyQplLine(c.c), c.expected) << int(c.c);

  struct LineCase {
    const char* line;
    char expected;
  } lines[] = {{"1,2,3", 'p'},  {"  \t-1,2,3", 'p'}, {" M,2,2", 'M'}, {"", 'n'},      {" \t ", 'n'},
               {".5,1,2", 'n'}, {"p", 'n'},          {"l 1 2", 'n'},  {"# C,3", 'n'}, {"Cx", 'C'}};
  for (const LineCase& t : lines) EXPECT_EQ(ClassifyQplText(t.line), t.expected) << t.line;
}

TEST(QplLine, Points) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* line;
    Vec4d expected;
  } cases[] = {
      {"1,2,3", P4(1, 2, 3)},
      {"1,2,3,0.5", P4(1, 2, 3, 0.5)},
      {"1,2,3,4,5", P4(1, 2, 3, 4)},  // the fifth is ignored
      {"1;2\r3", P4(1, 2, 3)},        // any of the four separators
      {"1 2 3", P4(1, 0, 0)},         // blanks do not separate: one field
      // Empty fields count; a coordinate field that holds no number is NaN.
      {",2,,4", P4(kNaN, 2, kNaN, 4)},
      {"1,\"2,3\",4", P4(1, kNaN, 4)},  // a quoted field runs to its quote
      {"  -1.5e1 ,x, 2", P4(-15, kNaN, 2)},
      {"-nan,inf,-inf,a", P4(kNaN, kNaN, kNaN, 0)},  // a weight that holds no number reads as 0
      {"7", P4(7, 0, 0)},
      {"1,2,3,", P4(1, 2, 3)},  // a separator at the end opens no field
      {"1e999,-1e999,5", P4(HUGE_VAL, -HUGE_VAL, 5)},
  };
  for (const Case& c : cases) EXPECT_TRUE(testsupport::SameCoordinates(ParseQplPoint(c.line), c.expected)) << c.line;
}

TEST(QplLine, Degrees) {
  struct Case {
    const char* line;
    std::pair<int32_t, int32_t> expected;
  } cases[] = {
      {"M,3,3", {3, 3}},
      {"M,3", {3, 0}},
      {"M", {0, 0}},
      {" M, 4 ,5x", {4, 5}},
      {"M,-2,y", {-2, 0}},
      {"L,3,3", {0, 0}},
      {"M,,2", {0, 2}},
      {"M 3 3", {0, 0}},
      {"M,99999999999,-99999999999", {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseQplDegrees(c.line), c.expected) << c.line;
}

TEST(QplLine, Knots) {
  struct Case {
    const char* line;
    std::vector<KnotVector> expected;
  } cases[] = {
      {"T,0 0 0 1 1 1,0 0 1 1", {{0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}}},
      {"T,\"0 0 1 1\",'0 1'", {{0, 0, 1, 1}, {0, 1}}},
      {"T,\"0 0.5;1\"", {{0, 0.5}}},  // the quote holds the ";", the number stops at it
      {"T,,0 1", {{0, 1}}},           // an empty U field: the V list comes first
      {"T,\t0\t2 ,", {{0, 2}}},
      {"T", {}},
      {"T,x y", {{0, 0}}},
      {"M,0 1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseQplKnots(c.line), c.expected) << c.line;
}

TEST(QplLine, KnotsSetOnARecord) {
  BSP r;
  r.SetKnots({{0, 1}, {2, 3}});
  r.SetKnots({{5, 6}});  // V stays
  EXPECT_EQ(r.knotsU.Values(), (KnotVector{5, 6}));
  EXPECT_EQ(r.knotsV.Values(), (KnotVector{2, 3}));
  r.degreeU = std::numeric_limits<int32_t>::max();
  r.degreeV = -1;
  EXPECT_EQ(r.GetOrders(), (std::pair<int64_t, int64_t>{int64_t{1} << 31, 0}));
  r.Clear();
  EXPECT_EQ(Describe(r), "d0,0 k0,0");
}

// ---- Point runs and records inside ----

// The window gives the lines LineCursor cuts, in any order of asking: ahead,
// one back (what the record reader does), and further back.
TEST(QplLineWindow, SameLinesInAnyOrder) {
  for (const std::string text : {"F\r\n0,0,0\r\n\r\n1,2,3\r\nM,2,0\r\nlast",  // cut at CR LF pairs
                                 "F\n0,0,0\n\n\"quoted\nline\" rest\r1,2,3\rM,2,0\n\nlast\n"}) {
    QplLines all;
    std::string_view line;
    for (LineCursor cursor(text); cursor.Next(line);) all.push_back(line);
    ASSERT_GE(all.size(), 6u) << text;
    const std::vector<std::vector<size_t>> orders = {
        {0, 1, 2, 3, 4, 5},           // ahead
        {0, 1, 0, 1, 2, 1, 3, 5, 4},  // one back
        {2, 2, 5, 0, 4, 1, 3},        // further back: cut over from the top
        {5, 4, 3, 2, 1, 0},
    };
    for (const std::vector<size_t>& order : orders) {
      QplLineWindow window(text);
      EXPECT_EQ(window.size(), all.size());
      for (size_t i : order) EXPECT_EQ(window[i], all[i]) << i;
    }
  }
  EXPECT_EQ(QplLineWindow("").size(), 0u);
}

TEST(QplPoints, RunsAndCounts) {
  const std::vector<std::string> text = {"1,1,1", "2,2,2", "", "3,3,3", "# c", "4,4,4", "L", "5,5,5"};
  const QplLines lines(text.begin(), text.end());
  struct Case {
    size_t start;
    int64_t count;
    size_t points, end;
  } cases[] = {
      {0, -1, 2, 2},  // one run: the blank line ends it
      {3, -1, 1, 4},  // the comment ends it
      {0, 3, 3, 3},   // counted: blank lines skipped, left on the last point
      {0, 4, 4, 5},   // and comment lines
      {0, 9, 4, 6},   // at most to the record line, left on it
      {0, -5, 4, 6},  // a count that is never reached
      {2, -1, 0, 2},  // nothing at a blank line
      {6, 3, 0, 6},   // nothing at a record line
      {7, 3, 1, 8},   // up to the end
      {8, 3, 0, 8},
  };
  for (const Case& c : cases) {
    size_t i = c.start;
    EXPECT_EQ(ReadQplPoints(lines, i, c.count).size(), c.points) << c.start << " " << c.count;
    EXPECT_EQ(i, c.end) << c.start << " " << c.count;
  }
}

TEST(QplPoints, PlfRecordRuns) {
  const std::vector<std::string> text = {"F extra text", "1,1,1", "2,2,2", "", "# c", "3,3,3", "M,2,2", "4,4,4"};
  const QplLines lines(text.begin(), text.end());
  size_t i = 1;
  const PLF elements = ReadPlfRecord(lines, i, 'F');
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].kind, 'F');
  EXPECT_EQ(elements[0].points, (std::vector<Vec4d>{P4(1, 1, 1), P4(2, 2, 2)}));
  EXPECT_EQ(elements[1].points, (std::vector<Vec4d>{P4(3, 3, 3)}));
  EXPECT_EQ(i, 6u);
  i = 6;
  EXPECT_TRUE(ReadPlfRecord(lines, i, 'L').empty());
  EXPECT_EQ(i, 6u);
}

// ---- Whole files ----

struct FileCase {
  const char* what;
  std::string text;
  std::vector<std::string> records;
};

void ExpectRecords(const FileCase& c) { EXPECT_EQ(Describe(ReadQplRecords(c.text)), c.records) << c.what; }

TEST(QplRecords, ListedCases) {
  const FileCase cases[] = {
      {"only comments and blanks", "# head\n\n  \n/ note\nabc\n", {}},
      {"a blank-separated line counts one point", "1 2 3\n4,5,6\n7,8,9\n", {"d0,0 k0,0 net1", "d0,0 k0,0 P1 L1"}},
      {"points before any degrees", "1,2,3\n4,5,6\n", {"d0,0 k0,0 P2 L2"}},
      {"two curves share degree and knots",
       "M,2,0\nT,0 0 0 1 1 1\n1,0,0\n2,0,0\n3,0,0\n\n4,0,0\n5,0,0\n6,0,0\n",
       {"d2,0 k6,0 net3", "d2,0 k6,0 net3"}},
      {"a P, L or F record drops the rows pending",
       "M,2,2\nT,0 0 0 1 1 1,0 0 0 1 1 1\n1,0,0\n2,0,0\n\n3,0,0\n4,0,0\n\n5,0,0\n6,0,0\nF\n0,0,0\n1,0,0\n0,1,0\n",
       {"d2,2 k6,6 F3"}},
      {"a net of three rows of two, with a comment",
       "C,3,2\n1,1,1\n2,2,2\n# c\n3,3,3\n4,4,4\n5,5,5\n6,6,6\n",
       {"d2,2 k0,0 net2,2,2"}},
      {"a single row of four",
       "C,4\n1,1,1\n2,2,2\n3,3,3\n4,4,4\n5,5,5\n6,6,6\n",
       {"d0,0 k0,0 net4", "d0,0 k0,0 P2 L2"}},
      {"lines that look like points but are comments", ".5,1,2\np\nl\n1,2,3\n", {"d0,0 k0,0 P1 L1"}},
      {"a count line of two fields reads as C,1,2", "1,2\n1,2,3,4,5\n6,7,8\n", {"d2,2 k0,0 net2"}},
      {"points after a T line without M", "T,0 1\n1,2,3\n", {"d0,0 k2,0 P1 L1"}},
      {"a surface ends at the next M",
       "M,1,1\n1,0,0\n2,0,0\n\n3,0,0\n4,0,0\nM,2,0\n1,1,1\n2,2,2\n3,3,3\n",
       {"d1,1 k0,0 net2,2", "d2,0 k0,0 net3"}},
      {"degrees without rows give nothing", "M,3,3\nT,0 1\n", {}},
      {"a count of zero does nothing", "C,0,5\n1,1,1\n", {"d0,0 k0,0 P1 L1"}},
      {"an empty F record changes nothing",
       "M,2,0\nF\n# none\nT,0 0 0 1 1 1\n1,1,1\n2,2,2\n3,3,3\n",
       {"d2,0 k6,0 net3"}},
      {"an F record takes the runs after blank lines", "M,2,0\nF\n\n1,1,1\n", {"d2,0 k0,0 F1"}},
  };
  for (const FileCase& c : cases) ExpectRecords(c);
}

TEST(QplRecords, PointValuesAndOrder) {
  const std::vector<BSP> records =
      ReadQplRecords("C,2,2\n1,2,3,0.5\n4,5,6\n\n7,8,9\n10,11,12,2\n1,2\n1,2,3,4,5\n6,7,8\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].net, (PointGrid{{P4(1, 2, 3, 0.5), P4(4, 5, 6)}, {P4(7, 8, 9), P4(10, 11, 12, 2)}}));
  EXPECT_EQ(records[1].net, (PointGrid{{P4(1, 2, 3, 4), P4(6, 7, 8)}}));
}

TEST(QplRecords, CurvesShareTheirKnotVector) {
  // One T line stays in force for every curve after it; the records point at
  // one copy of the knots, so a long vector and many curves cost no more.
  std::string text = "M,3,0\nT,";
  for (int i = 0; i < 20000; ++i) text += i < 4 ? "0 " : std::to_string(i) + " ";
  text += "\n";
  for (int c = 0; c < 3000; ++c) text += "0,0,0\n1,1,1\n2,0,0\n3,1,1\n\n";
  const std::vector<BSP> records = ReadQplRecords(text);
  ASSERT_EQ(records.size(), 3000u);
  for (const BSP& r : records) EXPECT_EQ(&r.knotsU.Values(), &records[0].knotsU.Values());
  EXPECT_EQ(records[0].knotsU.size(), 20000u);
}

TEST(QplRecords, CountBlocksEndingEarlyLeaveTheRecordLine) {
  // A row that stops at a record line left that line to be skipped, and the
  // record after a short block was lost; it is read as a record now.
  const FileCase cases[] = {
      {"a short single row, then F", "C,5\n1,1,1\n2,2,2\nF\n0,0,0\n1,0,0\n0,1,0\n", {"d0,0 k0,0 net2", "d0,0 k0,0 F3"}},
      {"a short single row, then M", "C,5\n1,1,1\nM,2,0\n1,1,1\n2,2,2\n3,3,3\n", {"d0,0 k0,0 net1", "d2,0 k0,0 net3"}},
      {"a short row of a net, then L", "C,2,3\n1,1,1\n2,2,2\nL\n5,5,5\n6,6,6\n", {"d2,2 k0,0 net2", "d0,0 k0,0 L2"}},
      {"a short row of a net, then M",
       "C,2,3\n1,1,1\n3,3,3\n4,4,4\n1,1,1\nM,3,0\n1,1,1\n2,2,2\n3,3,3\n4,4,4\n",
       {"d2,2 k0,0 net3,1", "d3,0 k0,0 net4"}},
      {"P where a row would begin", "C,3,2\n0,0,0\n1,0,0\nP\n5,5,5\n6,6,6\n", {"d2,2 k0,0 net2", "d0,0 k0,0 P2"}},
      {"C where a row would begin", "C,3,2\n0,0,0\n1,0,0\nC,2\n5,5,5\n6,6,6\n", {"d2,2 k0,0 net2", "d0,0 k0,0 net2"}},
      {"M and T where a row would begin still set the net's degrees and knots",
       "C,2,2\nM,3,3\nT,0 0 1 1,0 0 1 1\n1,1,1\n2,2,2\n3,3,3\n4,4,4\n",
       {"d3,3 k4,4 net2,2"}},
      {"a complete row goes on at the line after it",
       "C,2\n1,1,1\n2,2,2\nF\n0,0,0\n",
       {"d0,0 k0,0 net2", "d0,0 k0,0 F1"}},
  };
  for (const FileCase& c : cases) ExpectRecords(c);
}

TEST(QplRecords, CountsBeyondTheLines) {
  // Counts larger than the lines that follow stop at the end and keep what
  // was read; no count sizes anything before its points are there.
  const FileCase cases[] = {
      {"a row of two billion", "C,2000000000\n1,1,1\n2,2,2\n", {"d0,0 k0,0 net2"}},
      {"a net of two billion squared", "C,2000000000,2000000000\n1,1,1\n", {"d2,2 k0,0 net1"}},
      {"a count line of two billion", "2000000000\n1,1,1\n", {"d0,0 k0,0 net1"}},
      {"counts past the 32-bit range",
       "C,99999999999999999999,99999999999999999999\n1,1,1\n2,2,2\n",
       {"d2,2 k0,0 net2"}},
      {"negative counts read on to the next record line",
       "C,-3\n1,1,1\n\n2,2,2\nL\n3,3,3\n",
       {"d0,0 k0,0 net2", "d0,0 k0,0 L1"}},
      {"a negative row count reads no rows", "C,-3,2\n1,1,1\n", {"d0,0 k0,0 P1 L1"}},
      {"a count of -1 reads one run", "C,-1\n1,1,1\n\n2,2,2\n", {"d0,0 k0,0 net1", "d0,0 k0,0 P1 L1"}},
  };
  for (const FileCase& c : cases) ExpectRecords(c);
}

TEST(QplRecords, LineEndsAndEncodings) {
  testsupport::Scratch scratch;
  const std::string body = "M,1,0\n0,0,0\n1,1,1\n";
  std::string crlf, utf16;
  for (char c : body) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  utf16 = "\xFF\xFE";
  for (char c : crlf) {
    utf16 += c;
    utf16 += '\0';
  }
  auto records = [&](const char* name) {
    ModelSource source(scratch.Join(name));
    return qpl_To_BSP(source);
  };
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"lf.qpl", body},
                                    {"crlf.qpl", crlf},
                                    {"cr.qpl", "M,1,0\r0,0,0\r1,1,1\r"},
                                    {"utf16.qpl", utf16}}) {
    scratch.Write(name, bytes);
    EXPECT_EQ(Describe(records(name.c_str())), std::vector<std::string>{"d1,0 k0,0 net2"}) << name;
  }
  EXPECT_TRUE(records("missing.qpl").empty());
  scratch.Write("empty.qpl", "");
  EXPECT_TRUE(records("empty.qpl").empty());
}

TEST(QplRecords, MeterStepsOncePerTopLevelLine) {
  testsupport::RecordingMeters meters;
  // 9 lines: M, T, 2 point lines taken as one run (one step), blank, C and its
  // 2 lines (one step), a comment.
  ReadQplRecords("M,2,0\nT,0 0 1 1\n1,1,1\n2,2,2\n\nC,2\n1,1,1\n2,2,2\n# end\n");
  ASSERT_FALSE(meters.entries().empty());
  EXPECT_EQ(meters.entries()[0].caption, "qpl_To_BSP ...");
  EXPECT_EQ(meters.entries()[0].total, 9u);
  EXPECT_EQ(meters.entries()[0].steps, 6u);
}

}  // namespace
