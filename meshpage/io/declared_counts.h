// What a model file declares it holds (a count, a length) against what it
// really holds, said once when it holds less: a file cut short, or one whose
// counts outrun their lists. The readers keep what is there; this says what
// is not.
//
//   DeclaredCounts counts;
//   counts.Add("triangles", headerCount, recordsThere);
//   counts.Tell(path);
//   // "meshpage: 400000 of 980000 triangles read, the file ends before the rest: <path>"
//
// Each kind ("vertices", "faces") sums the lists of that kind in a file, so
// the line gives the file's totals: how many of the declared entries are
// there (entries beyond a list's count add nothing). A kind is said only when
// it falls short; kinds come in the order of their first Add (an Add of 0 of
// 0 fixes the order), "a and b", "a, b and c". The line ends "the file ends
// before the rest" when every shortfall lies at the end of the file, else
// "the file holds fewer than it declares".
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"

// A count as a file declares it: its value, or only that it is beyond 64
// bits (the value is then UINT64_MAX, which serves as a bound).
struct DeclaredCount {
  uint64_t value = 0;
  bool beyond = false;

  DeclaredCount() = default;
  DeclaredCount(uint64_t n) : value(n) {}  // NOLINT: any count converts

  // Sums and products stay beyond once they pass 64 bits.
  DeclaredCount& operator+=(const DeclaredCount& other);
  friend DeclaredCount operator*(const DeclaredCount& a, const DeclaredCount& b);
  bool operator==(const DeclaredCount&) const = default;
  // Whether the count is more than n.
  bool Exceeds(uint64_t n) const { return beyond || value > n; }
  // "4000000000", or "more than 18446744073709551615".
  Text Said() const;
};

// The count a decimal text declares, read as the readers read a count: C
// white space, a "+", then digits, however many. A minus sign or no digit
// declares nothing (0): a negative count holds no entries.
DeclaredCount ReadDeclaredCount(std::string_view text);

class DeclaredCounts {
 public:
  // Where a list or length falls short: at the end of the file (the file
  // was cut), or inside it (the list's chunk or block ends first).
  enum class Where { kFileEnd, kInside };

  // One list of a kind (a string literal in the plural: it is kept as a
  // view) that declares `declared` entries of which the file holds `held`;
  // said in the singular when one is declared ("0 of 1 triangle").
  void Add(std::string_view what, const DeclaredCount& declared, uint64_t held, Where where = Where::kFileEnd);
  // Another tally's kinds added to this one's, in its order.
  void Add(const DeclaredCounts& other);

  // Some kind holds fewer than it declares.
  bool Short() const;
  // "2 of 3 vertices and 0 of 2 faces": the kinds that fall short; empty when none.
  Text Shortfall() const;
  // "meshpage: <Shortfall> read, <where>: <path>" on the error stream and in
  // the debug dump, once per line while a referenced-files scope lives (the
  // same file may reach its reader twice); nothing when nothing falls short.
  // While the conversion holds the readers' left-out lines it holds this one
  // too (TellLeftOutOf): a file from which nothing is drawn gives it in its
  // one line.
  void Tell(const Text& path) const;

 private:
  struct Kind {
    std::string_view what;
    DeclaredCount declared;
    uint64_t held = 0;
  };
  std::vector<Kind> kinds_;
  bool inside_ = false;  // a shortfall lies inside the file
};
