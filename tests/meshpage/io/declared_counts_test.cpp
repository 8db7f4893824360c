#include "meshpage/io/declared_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshpage/io/referenced_files.h"
#include "tests/support/said_lines.h"

namespace {

using Where = DeclaredCounts::Where;

struct Add {
  const char* what;
  uint64_t declared, held;
  Where where = Where::kFileEnd;
};

DeclaredCounts Tally(const std::vector<Add>& adds) {
  DeclaredCounts counts;
  for (const Add& a : adds) counts.Add(a.what, a.declared, a.held, a.where);
  return counts;
}

// Kinds sum their lists (entries past a list's count add nothing), come in
// the order first added, and are said only when they fall short; the line
// ends by where the shortfalls lie.
TEST(DeclaredCountsTest, WhatIsSaid) {
  struct Case {
    const char* what;
    std::vector<Add> adds;
    const char* said;  // before ": m.x"; empty for nothing
  } cases[] = {
      {"nothing added", {}, ""},
      {"held whole", {{"faces", 3, 3}}, ""},
      {"more than declared", {{"faces", 3, 5}}, ""},
      {"one kind short", {{"triangles", 980000, 400000}},
       "400000 of 980000 triangles read, the file ends before the rest"},
      {"summed", {{"vertices", 4, 4}, {"vertices", 6, 2}}, "6 of 10 vertices read, the file ends before the rest"},
      {"a list's surplus does not hide another's shortfall",
       {{"vertices", 2, 9}, {"vertices", 6, 2}},
       "4 of 8 vertices read, the file ends before the rest"},
      {"two kinds", {{"vertices", 3, 2}, {"faces", 2, 0}},
       "2 of 3 vertices and 0 of 2 faces read, the file ends before the rest"},
      {"three kinds in the order first added",
       {{"objects", 0, 0}, {"vertices", 0, 0}, {"corners", 4, 1}, {"vertices", 8, 5}, {"objects", 2, 1}},
       "1 of 2 objects, 5 of 8 vertices and 1 of 4 corners read, the file ends before the rest"},
      {"a kind held whole is left out", {{"vertices", 3, 3}, {"faces", 2, 1}},
       "1 of 2 faces read, the file ends before the rest"},
      {"short inside", {{"faces", 5, 2, Where::kInside}}, "2 of 5 faces read, the file holds fewer than it declares"},
      {"inside and at the end", {{"faces", 5, 2, Where::kInside}, {"vertices", 3, 1}},
       "2 of 5 faces and 1 of 3 vertices read, the file holds fewer than it declares"},
      {"inside but held whole", {{"faces", 5, 5, Where::kInside}, {"vertices", 3, 1}},
       "1 of 3 vertices read, the file ends before the rest"},
      {"counts beyond 32 bits", {{"bytes", 1ull << 40, 7}},
       "7 of 1099511627776 bytes read, the file ends before the rest"},
      // The noun agrees with the count declared.
      {"one declared", {{"triangles", 1, 0}, {"vertices", 1, 0}, {"faces of material groups", 1, 0}},
       "0 of 1 triangle, 0 of 1 vertex and 0 of 1 face of material groups read, the file ends before the rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DeclaredCounts counts = Tally(c.adds);
    const std::string line = *c.said ? std::string(c.said) + ": m.x" : "";
    EXPECT_EQ(counts.Short(), !line.empty());
    EXPECT_EQ(testsupport::SaidBy([&] { counts.Tell("m.x"); }), testsupport::SaidOnce(line));
  }
}

// A tally joined into another adds its kinds, in its order, and where its
// shortfalls lie.
TEST(DeclaredCountsTest, TalliesJoin) {
  DeclaredCounts file = Tally({{"bytes", 0, 0}, {"vertices", 0, 0}, {"faces", 0, 0}});
  file.Add(Tally({{"faces", 2, 2}, {"vertices", 3, 1, Where::kInside}}));
  file.Add(Tally({{"texture coordinates", 4, 3}, {"faces", 2, 1}}));
  EXPECT_EQ(file.Shortfall(), "1 of 3 vertices, 3 of 4 faces and 3 of 4 texture coordinates");
  EXPECT_EQ(testsupport::SaidBy([&] { file.Tell("m.x"); }).stream,
            (std::vector<std::string>{"meshpage: 1 of 3 vertices, 3 of 4 faces and 3 of 4 texture coordinates read, "
                                      "the file holds fewer than it declares: m.x"}));
}

// A count is read as written, however many digits it has; one beyond 64
// bits is only known to be that, and so is a sum or a product past them.
TEST(DeclaredCountsTest, CountsAsWritten) {
  constexpr uint64_t kMax = UINT64_MAX;
  DeclaredCount beyond = kMax;
  beyond.beyond = true;
  struct Case {
    const char* text;
    DeclaredCount count;
  } cases[] = {
      {"2147483647", 2147483647}, {"2147483648", 2147483648}, {"4000000000", 4000000000},
      {"4294967295", 4294967295}, {"4294967296", 4294967296}, {"18446744073709551615", kMax},
      {"18446744073709551616", beyond}, {"99999999999999999999999999", beyond},
      {" \t+12 faces", 12}, {"0007", 7}, {"-3", 0}, {"-99999999999999999999", 0}, {"x", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDeclaredCount(c.text), c.count) << c.text;

  DeclaredCount sum = kMax - 1;
  EXPECT_EQ(sum += 1, DeclaredCount(kMax));
  EXPECT_EQ(sum += 1, beyond);
  EXPECT_EQ(DeclaredCount(1ull << 32) * DeclaredCount(1ull << 31), DeclaredCount(1ull << 63));
  EXPECT_EQ(DeclaredCount(1ull << 32) * DeclaredCount(1ull << 32), beyond);
  EXPECT_EQ(beyond * DeclaredCount(0), DeclaredCount(0));
  EXPECT_EQ(beyond.Said(), "more than 18446744073709551615");

  // Said so in the line, also where a sum passes 64 bits.
  DeclaredCounts counts;
  counts.Add("vertices", ReadDeclaredCount("99999999999999999999"), 3);
  counts.Add("faces", kMax, 1);
  counts.Add("faces", 2, 2);
  EXPECT_EQ(counts.Shortfall(),
            "3 of more than 18446744073709551615 vertices and 3 of more than 18446744073709551615 faces");
  DeclaredCounts whole;
  whole.Add("faces", ReadDeclaredCount("18446744073709551615"), kMax);
  EXPECT_FALSE(whole.Short());
}

// Reader selection may hand one file to the same reader twice: while its
// scope lives a line is said once; without one, every time.
TEST(DeclaredCountsTest, OnceWhileTheScopeLives) {
  const DeclaredCounts cut = Tally({{"faces", 2, 1}});
  const DeclaredCounts other = Tally({{"faces", 3, 1}});
  const std::string line = "1 of 2 faces read, the file ends before the rest: m.x";
  const testsupport::Said inScope = testsupport::SaidBy([&] {
    const ReferencedFilesScope scope;
    cut.Tell("m.x");
    cut.Tell("m.x");
    cut.Tell("n.x");
    other.Tell("m.x");
  });
  EXPECT_EQ(inScope.stream, (std::vector<std::string>{
                                "meshpage: " + line, "meshpage: 1 of 2 faces read, the file ends before the rest: n.x",
                                "meshpage: 1 of 3 faces read, the file ends before the rest: m.x"}));
  const testsupport::Said bare = testsupport::SaidBy([&] {
    cut.Tell("m.x");
    cut.Tell("m.x");
  });
  EXPECT_EQ(bare.stream, (std::vector<std::string>{"meshpage: " + line, "meshpage: " + line}));
  // A new scope says it again: the same file in the next conversion.
  EXPECT_EQ(testsupport::SaidBy([&] {
              const ReferencedFilesScope scope;
              cut.Tell("m.x");
            }),
            testsupport::SaidOnce(line));
}

}  // namespace
