#include "meshpage/model/point_search.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <tuple>

#include "meshpage/model/parallel_blocks.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/meshpage/point_search_reference.h"

namespace {

TEST(FindPointTest, EmptyListAndZeroLimitFindNothing) {
  std::vector<Vec3d> list = {{1, 2, 3}};
  EXPECT_EQ(FindPoint(std::vector<Vec3d>{}, Vec3d(1, 2, 3), kNoLimit), -1);
  EXPECT_EQ(FindPoint(list, Vec3d(1, 2, 3), 0), -1);
  EXPECT_EQ(FindPoint(list, Vec3d(1, 2, 3), 1), 0);
}

TEST(FindPointTest, AlternatesFromBothEnds) {
  Vec3d a(1, 1, 1), b(2, 2, 2);
  std::vector<Vec3d> list = {a, b, a, b, a};
  EXPECT_EQ(FindPoint(list, a, kNoLimit), 0);  // index 0 before the last index
  EXPECT_EQ(FindPoint(list, b, kNoLimit), 1);  // 0, 4, then 1
  std::vector<Vec3d> back = {a, a, b, b};
  EXPECT_EQ(FindPoint(back, b, kNoLimit), 3);  // the last index before index 2
  std::vector<Vec3d> tail = {b, b, a, b};
  EXPECT_EQ(FindPoint(tail, a, kNoLimit), 2);
  EXPECT_EQ(FindPoint(tail, a, 1), -1);  // only entries 0 and 3 are looked at
  EXPECT_EQ(FindPoint(tail, a, 2), 2);
}

TEST(FindPointTest, ExactComparison) {
  std::vector<Vec3d> list = {{0, 0, 0}, {NAN, 0, 0}};
  EXPECT_EQ(FindPoint(list, Vec3d(-0.0, -0.0, 0), kNoLimit), 0);
  EXPECT_EQ(FindPoint(list, Vec3d(NAN, 0, 0), kNoLimit), -1);
  EXPECT_EQ(FindPoint(list, Vec3d(1e-300, 0, 0), kNoLimit), -1);
  std::vector<Vec2d> uv = {{0.5, 0.25}};
  EXPECT_EQ(FindPoint(uv, Vec2d(0.5, 0.25), kNoLimit), 0);
  EXPECT_EQ(FindPoint(uv, Vec2d(0.25, 0.5), kNoLimit), -1);
}

TEST(FindPointTest, FindOrAppend) {
  std::vector<Vec3d> list;
  EXPECT_EQ(FindOrAppendPoint(list, Vec3d(1, 0, 0), kNoLimit), 0);
  EXPECT_EQ(FindOrAppendPoint(list, Vec3d(2, 0, 0), kNoLimit), 1);
  EXPECT_EQ(FindOrAppendPoint(list, Vec3d(1, 0, 0), kNoLimit), 0);
  EXPECT_EQ(FindOrAppendPoint(list, Vec3d(1, 0, 0), 0), 2);  // limit 0 always appends
  EXPECT_EQ(list.size(), 3u);
  std::vector<Vec2d> uv;
  EXPECT_EQ(FindOrAppendPoint(uv, Vec2d(1, 0), kNoLimit), 0);
  EXPECT_EQ(FindOrAppendPoint(uv, Vec2d(1, 0), kNoLimit), 0);
}

Vec3d Make(double a, double b, double c, const Vec3d*) { return {a, b, c}; }
Vec2d Make(double a, double b, double, const Vec2d*) { return {a, b}; }

// Random pool values: few distinct numbers so values repeat, with -0.0 and NaN.
template <class P>
P RandomPoint(std::mt19937& rng) {
  static const double numbers[] = {0.0, -0.0, 1.0, 2.5, NAN};
  std::uniform_int_distribution<int> pick(0, 99);
  auto one = [&] {
    int r = pick(rng);
    return r < 3 ? numbers[4] : numbers[r % 4];
  };
  return Make(one(), one(), one(), static_cast<const P*>(nullptr));
}

uint32_t RandomLimit(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, 6);
  int r = pick(rng);
  return r == 6 ? kNoLimit : static_cast<uint32_t>(r);
}

// Runs the literal search and the index side by side on random operations:
// find-or-append with a fixed or a changing limit, plain find, and plain
// appends that leave duplicates anywhere in the list.
template <class P>
void CheckIndexMatchesLinear(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> opPick(0, 9), lengthPick(0, 120);
  const bool fixedLimit = seed % 2 == 0;
  const uint32_t sequenceLimit = RandomLimit(rng);
  std::vector<P> list;
  PointIndex<P> index;
  if (seed % 3 == 0) index.Reserve(8);
  int length = lengthPick(rng);
  for (int step = 0; step < length; ++step) {
    P p = RandomPoint<P>(rng);
    uint32_t limit = fixedLimit ? sequenceLimit : RandomLimit(rng);
    int op = opPick(rng);
    if (op < 6) {
      ASSERT_EQ(index.FindOrAppend(p, limit), FindOrAppendPoint(list, p, limit)) << "seed " << seed << " step " << step;
    } else if (op < 9) {
      ASSERT_EQ(index.Find(p, limit), FindPoint(list, p, limit)) << "seed " << seed << " step " << step;
    } else {
      list.push_back(p);
      ASSERT_EQ(index.Append(p), static_cast<int>(list.size()) - 1);
    }
    ASSERT_TRUE(SameBits(index.Points(), list)) << "seed " << seed << " step " << step;
  }
  // Every value against every limit on the final list, also for an index
  // built from the finished list.
  PointIndex<P> rebuilt(list);
  for (int k = 0; k < 20; ++k) {
    P p = RandomPoint<P>(rng);
    for (uint32_t limit : {0u, 1u, 2u, 3u, 4u, 5u, 60u, kNoLimit}) {
      ASSERT_EQ(index.Find(p, limit), FindPoint(list, p, limit)) << "seed " << seed << " limit " << limit;
      ASSERT_EQ(rebuilt.Find(p, limit), FindPoint(list, p, limit)) << "seed " << seed << " limit " << limit;
    }
  }
  std::vector<P> released = index.Release();
  ASSERT_TRUE(SameBits(released, list));
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_EQ(index.FindOrAppend(RandomPoint<P>(rng)), 0);
}

TEST(PointIndexTest, SameResultsAsLinearSearch3d) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    CheckIndexMatchesLinear<Vec3d>(seed);
    if (HasFatalFailure()) return;
  }
}

TEST(PointIndexTest, SameResultsAsLinearSearch2d) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    CheckIndexMatchesLinear<Vec2d>(seed);
    if (HasFatalFailure()) return;
  }
}

TEST(PointIndexTest, LongListsWithTheReaderLimit) {
  // Many distinct values with repeats far apart: the table grows and the
  // window of the first and last entries matters.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, 3000);
  for (uint32_t limit : {10u, 100u, kNoLimit}) {
    std::vector<Vec3d> list;
    PointIndex<Vec3d> index;
    for (int i = 0; i < 20000; ++i) {
      Vec3d p(pick(rng) * 0.25, i % 3 == 0 ? -0.0 : 0.0, 1);
      ASSERT_EQ(index.FindOrAppend(p, limit), FindOrAppendPoint(list, p, limit)) << i;
    }
    ASSERT_TRUE(SameBits(index.Points(), list));
  }
}

TEST(PointIndexTest, RepeatsAroundTheWindowOfTheLastEntries) {
  // The index keeps the first and last 16384 entries apart from the rest:
  // values that come back just inside, just outside and far outside that
  // window, searched with limits below, at and above it.
  std::vector<Vec3d> list;
  PointIndex<Vec3d> index;
  std::mt19937 rng(5);
  for (int i = 0; i < 60000; ++i) {
    const int period = i % 4 == 0 ? 16383 : i % 4 == 1 ? 16385 : i % 4 == 2 ? 40000 : 700;
    Vec3d p((i % period) * 0.5, period, 0);
    list.push_back(p);
    ASSERT_EQ(index.Append(p), i);
    if (i % 997 != 0) continue;
    for (int k = 0; k < 12; ++k) {
      const Vec3d& q = list[std::uniform_int_distribution<int>(0, i)(rng)];
      for (uint32_t limit : {100u, 10000u, 16383u, 16384u}) {
        ASSERT_EQ(index.Find(q, limit), FindPoint(list, q, limit)) << i << " limit " << limit;
      }
    }
  }
  // A wider limit widens the window; the answers stay those of the search.
  for (int k = 0; k < 50; ++k) {
    const Vec3d& q = list[std::uniform_int_distribution<int>(0, 59999)(rng)];
    for (uint32_t limit : {20000u, 16384u, 29999u, 30000u, kNoLimit, 10u})
      ASSERT_EQ(index.Find(q, limit), FindPoint(list, q, limit)) << "limit " << limit;
  }
}

// Long lists with the reader's limit and the window's width: values come
// back from just inside to far outside the windows of the first and the last
// entries, equal values with other bits (zeros of both signs), NaN among
// them. Past the first window most values are new, which the filter of the
// first positions passes by; the ones that do come back must be found.
TEST(PointIndexTest, LongListsWithRepeatsAroundBothWindows) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, 99);
  const size_t lags[] = {1, 700, 9999, 10000, 10001, 16383, 16384, 16385, 25000};
  std::vector<Vec3d> points(40000);
  for (size_t i = 0; i < points.size(); ++i) {
    const int r = pick(rng);
    const size_t lag = lags[r % 9];
    if (r < 5) {
      points[i] = RandomPoint<Vec3d>(rng);
    } else if (r < 40 || lag > i) {
      points[i] = Vec3d(i * 0.5, 1, i % 3 == 0 ? -0.0 : 0.0);
    } else {
      const Vec3d& q = points[i - lag];
      points[i] = r % 2 == 0 && q.z == 0 ? Vec3d(q.x, q.y, -q.z) : q;  // equal, maybe other bits
    }
  }
  for (uint32_t limit : {10000u, 16384u}) {
    std::vector<Vec3d> list;
    PointIndex<Vec3d> index;
    for (size_t i = 0; i < points.size(); ++i)
      ASSERT_EQ(index.FindOrAppend(points[i], limit), FindOrAppendPoint(list, points[i], limit)) << i;
    ASSERT_TRUE(SameBits(index.Points(), list));
  }
}

// Distinct values only, each entry found at most by its own position: the
// entries at the edges of both windows, searched with limits up to the
// window's width (a wider one would widen it), while the list grows past one
// and two windows.
TEST(PointIndexTest, EntriesAtTheEdgesOfBothWindows) {
  std::vector<Vec3d> list;
  PointIndex<Vec3d> index;
  for (size_t n : {16383u, 16384u, 16385u, 32767u, 32768u, 32769u, 33000u, 50000u}) {
    while (list.size() < n) {
      list.push_back(Vec3d(static_cast<double>(list.size()), -0.0, 1));
      index.Append(list.back());
    }
    for (size_t at : {size_t{0}, size_t{9999}, size_t{10000}, size_t{16382}, size_t{16383}, size_t{16384}, n / 2 - 1,
                      n / 2, n - 16385, n - 16384, n - 16383, n - 1}) {
      for (uint32_t limit : {10000u, 16383u, 16384u}) {
        const Vec3d q(static_cast<double>(at), 0.0, 1);
        ASSERT_EQ(index.Find(q, limit), FindPoint(list, q, limit)) << n << " entries, entry " << at << " limit " << limit;
      }
    }
  }
}

// The search's answers for lists too long for the linear search, from each
// value's first and last position (the rule the header explains, which the
// tests above hold against the linear search).
class FirstLastSearch {
 public:
  int Find(const Vec3d& p, uint32_t limit) const {
    if (!(p == p)) return -1;
    const auto it = seen_.find(Key(p));
    return it == seen_.end() ? -1 : Answer(it->second, limit);
  }
  int FindOrAppend(const Vec3d& p, uint32_t limit) {
    const int64_t n = size_;
    if (p == p) {
      const auto [it, fresh] = seen_.try_emplace(Key(p), n, n);
      if (!fresh) {
        if (const int found = Answer(it->second, limit); found >= 0) return found;
        it->second.second = n;  // appended again
      }
    }
    ++size_;
    return static_cast<int>(n);
  }

 private:
  using Bits3 = std::tuple<uint64_t, uint64_t, uint64_t>;
  static uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v + 0.0); }
  static Bits3 Key(const Vec3d& p) { return {Bits(p.x), Bits(p.y), Bits(p.z)}; }
  int Answer(std::pair<int64_t, int64_t> firstLast, uint32_t limit) const {
    const auto [first, last] = firstLast;
    const int64_t n = size_;
    const bool front = 2 * first < n && first < limit;
    const bool back = 2 * last >= n && n - 1 - last < limit;
    if (front && (!back || 2 * first < 2 * (n - 1 - last) + 1)) return static_cast<int>(first);
    return back ? static_cast<int>(last) : -1;
  }
  std::map<Bits3, std::pair<int64_t, int64_t>> seen_;
  int64_t size_ = 0;
};

// Long random lists: values from pools of some to many, with the reader's
// limit, the window's width and no limit; and a few values among very many
// NaN entries (never found), so that the values leave the window of the last
// entries and come back while the tables stay small and their probe runs
// wrap around.
TEST(PointIndexTest, LongRandomListsFollowTheFirstAndLastRule) {
  struct Case {
    int pool;
    int nanPerMille;
    int steps;
    std::vector<uint32_t> limits;
  } cases[] = {
      {5000, 5, 200000, {10000u, 16384u, kNoLimit}},
      {40000, 5, 200000, {10000u, 16384u, kNoLimit}},
      {150, 992, 1000000, {16384u}},
  };
  for (const Case& c : cases) {
    for (uint32_t limit : c.limits) {
      std::mt19937 rng(c.pool + limit);
      std::uniform_int_distribution<int> pick(0, c.pool - 1), perMille(0, 999);
      FirstLastSearch expected;
      PointIndex<Vec3d> index;
      for (int i = 0; i < c.steps; ++i) {
        const int k = pick(rng);
        const Vec3d p = perMille(rng) < c.nanPerMille ? Vec3d(NAN, 0, 0) : Vec3d(k * 0.5, k % 2 == 0 ? -0.0 : 0.0, 1);
        ASSERT_EQ(index.FindOrAppend(p, limit), expected.FindOrAppend(p, limit))
            << "pool " << c.pool << " limit " << limit << " step " << i;
      }
    }
  }
}

// Values leave the window of the last entries and give up their slots while
// the table stays small and nearly half full, so that probe runs wrap around
// its end: a new value every 585 entries among NaN entries, all appended
// without a search (limit 0), and searches of the recent values with the
// window's width.
TEST(PointIndexTest, ValuesLeavingTheWindowOfASmallTable) {
  FirstLastSearch expected;
  PointIndex<Vec3d> index;
  std::mt19937 rng(3);
  std::uniform_int_distribution<size_t> back(0, 40);
  std::vector<Vec3d> values;
  for (int i = 0; i < 1000000; ++i) {
    const Vec3d p = i % 585 == 0 ? values.emplace_back(values.size() * 0.5, 1, 1) : Vec3d(NAN, 0, 0);
    ASSERT_EQ(index.FindOrAppend(p, 0), expected.FindOrAppend(p, 0)) << i;
    if (i % 97 != 0) continue;
    const Vec3d& q = values[values.size() - 1 - std::min(values.size() - 1, back(rng))];
    ASSERT_EQ(index.Find(q, 16384), expected.Find(q, 16384)) << i;
  }
}

// FirstEqual against the pairwise comparison, on lists long enough for the
// look-ahead loads and with values that collide often.
template <class P>
void CheckFirstEqual(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<P> list(std::uniform_int_distribution<int>(0, 200)(rng));
  for (P& p : list) p = RandomPoint<P>(rng);
  const std::vector<int32_t> first = FirstEqual(list);
  ASSERT_EQ(first.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    int32_t expected = -1;
    for (size_t j = 0; j <= i && expected < 0; ++j)
      if (list[j] == list[i]) expected = static_cast<int32_t>(j);
    ASSERT_EQ(first[i], expected) << "seed " << seed << " entry " << i;
  }
}

TEST(FirstEqualTest, MatchesThePairwiseComparison) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    CheckFirstEqual<Vec3d>(seed);
    CheckFirstEqual<Vec2d>(seed);
    if (HasFatalFailure()) return;
  }
}

// Long lists are searched in shards on several threads: the same answer as
// one pass, checked through the definition (each answer is the first entry
// equal to it, and an entry that answers itself has no equal before it).
template <class P>
void CheckLongFirstEqual(uint32_t seed) {
  std::mt19937 rng(seed);
  // A quarter from a few values (zeros of both signs, NaN), the rest from
  // many, each met a few times.
  std::vector<P> list(200000);
  std::uniform_int_distribution<int> many(0, 60000);
  for (size_t i = 0; i < list.size(); ++i) {
    const int k = many(rng);
    list[i] = i % 4 == 0 ? RandomPoint<P>(rng) : Make(k % 251 * 0.5, k / 251 * 0.25, -k * 0.125, static_cast<const P*>(nullptr));
  }
  SetWorkerThreads(1);
  const std::vector<int32_t> single = FirstEqual(list);
  for (int threads : {2, 8}) {
    SetWorkerThreads(threads);
    ASSERT_TRUE(FirstEqual(list) == single) << threads << " threads, seed " << seed;
  }
  SetWorkerThreads(0);
  std::vector<int32_t> seen;  // the first entries met so far, by value
  for (size_t i = 0; i < list.size(); ++i) {
    const int32_t f = single[i];
    if (!(list[i] == list[i])) {
      ASSERT_EQ(f, -1);
      continue;
    }
    ASSERT_TRUE(f >= 0 && static_cast<size_t>(f) <= i && list[static_cast<size_t>(f)] == list[i]) << i;
    ASSERT_EQ(single[static_cast<size_t>(f)], f) << i;
  }
}

TEST(FirstEqualTest, LongListsGiveTheSameAnswerOnAnyNumberOfThreads) {
  CheckLongFirstEqual<Vec3d>(7);
  CheckLongFirstEqual<Vec2d>(8);
}

TEST(FirstEqualTest, NegativeZeroJoinsZeroAndNaNStaysAlone) {
  const std::vector<Vec3d> list = {{0, 0, 0}, {-0.0, 0, -0.0}, {NAN, 0, 0}, {NAN, 0, 0}, {1, 2, 3}, {1, 2, 3}};
  EXPECT_EQ(FirstEqual(list), (std::vector<int32_t>{0, 0, -1, -1, 4, 4}));
  EXPECT_TRUE(FirstEqual(std::vector<Vec2d>()).empty());
}

TEST(PointIndexTest, NegativeZeroAndNaN) {
  PointIndex<Vec3d> index;
  EXPECT_EQ(index.FindOrAppend(Vec3d(-0.0, 0, 0)), 0);
  EXPECT_EQ(index.FindOrAppend(Vec3d(0, -0.0, 0)), 0);
  EXPECT_EQ(index.FindOrAppend(Vec3d(NAN, 0, 0)), 1);
  EXPECT_EQ(index.FindOrAppend(Vec3d(NAN, 0, 0)), 2);
  EXPECT_EQ(index.Find(Vec3d(NAN, 0, 0)), -1);
  EXPECT_TRUE(std::signbit(index.Points()[0].x));
}

}  // namespace
