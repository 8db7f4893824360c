// Exact-match point search over point lists.
//
// The search compares from both ends of a list towards the middle: entry 0,
// entry n-1, entry 1, entry n-2, ..., at most the first and the last `limit`
// entries, and returns the first exactly equal entry met (-0.0 equals 0.0,
// NaN equals nothing). The tests keep it as a plain linear search (FindPoint,
// FindOrAppendPoint) to check PointIndex against.
//
// PointIndex owns a growing point list and answers the searches through
// hashes of each distinct value's first and last position:
//
//   PointIndex<Vec3d> index;
//   index.Reserve(expected);
//   int i = index.FindOrAppend(p, 10000);   // the first equal entry the search meets, else appended
//   std::vector<Vec3d> points = index.Release();
//
// Why first and last suffice: entry k is visited at step k from the front
// when 2k < n and k < limit, else at step n-1-k from the back when
// n-1-k < limit. Among equal entries the earliest front visit is the smallest
// position and the earliest back visit is the largest one.
//
// A search with a limit only reaches the first and the last `limit` entries,
// so the index keeps a window: the first positions of the values among the
// first W entries, and the last positions among the last W entries (W is
// 16384, or the largest limit asked for so far; a search without a limit
// makes the window the whole list). The tables stay small and in the cache
// however long the list grows, and once the first W entries are in, a bit
// filter of their values spares most searches of the first positions.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "meshpage/model/vectors.h"

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

// For each entry, the position of the first entry equal to it (its own
// position when it is the first); -1 for entries with a NaN component, which
// equal nothing. One hashed pass over the list.
std::vector<int32_t> FirstEqual(std::span<const Vec3d> list);
std::vector<int32_t> FirstEqual(std::span<const Vec2d> list);

namespace point_search_detail {

// -0.0 and 0.0 compare equal, so both hash as 0.0.
inline uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v + 0.0); }
// The two halves of a full 64 x 64 bit product, folded: every input bit
// reaches the low bits that pick the slot, which matters since round values
// have all-zero low mantissa bits.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}
inline uint64_t Hash(const Vec3d& p) {
  const uint64_t h = Fold(Bits(p.x) ^ 0x243F6A8885A308D3ull, Bits(p.y) ^ 0x13198A2E03707344ull);
  return Fold(h ^ Bits(p.z), 0x9E3779B97F4A7C15ull);
}
inline uint64_t Hash(const Vec2d& p) {
  return Fold(Fold(Bits(p.u) ^ 0x243F6A8885A308D3ull, Bits(p.v) ^ 0x13198A2E03707344ull), 0x9E3779B97F4A7C15ull);
}

}  // namespace point_search_detail

template <class P>
class PointIndex {
 public:
  PointIndex() = default;
  // Takes over an existing list and indexes its entries.
  explicit PointIndex(std::vector<P> points) : points_(std::move(points)) { Rebuild(window_); }

  // Room for count points.
  void Reserve(size_t count) { points_.reserve(count); }

  // Same result as FindPoint(Points(), p, limit). A limit above the window
  // widens it first (the window is rebuilt, hence the mutable tables).
  int Find(const P& p, uint32_t limit = kNoLimit) const {
    if (!(p == p)) return -1;
    return FindHashed(p, point_search_detail::Hash(p), limit);
  }

  // Same result and list as FindOrAppendPoint(list, p, limit).
  int FindOrAppend(const P& p, uint32_t limit = kNoLimit) {
    if (!(p == p)) return Append(p);
    const uint64_t h = point_search_detail::Hash(p);
    const int found = FindHashed(p, h, limit);
    return found >= 0 ? found : AppendHashed(p, h);
  }

  // Appends p without a search; returns its index.
  int Append(const P& p) {
    if (p == p) return AppendHashed(p, point_search_detail::Hash(p));
    points_.push_back(p);  // NaN: never found again
    Slide();
    return static_cast<int>(points_.size()) - 1;
  }

  const std::vector<P>& Points() const { return points_; }
  size_t Size() const { return points_.size(); }
  // Hands the list over; the index is empty afterwards.
  std::vector<P> Release() {
    std::vector<P> out = std::move(points_);
    *this = PointIndex();
    return out;
  }

 private:
  static constexpr size_t kDefaultWindow = 16384;
  static constexpr size_t kWholeList = SIZE_MAX;

  // Open addressing over positions in points_, linear probing, power-of-two
  // size, at most half full.
  class Table {
   public:
    // The position stored for p's value (hash h), or -1.
    int32_t Find(const std::vector<P>& points, const P& p, uint64_t h) const {
      if (slots_.empty()) return -1;
      return slots_[Locate(points, p, h)].position;
    }
    // Stores position for p's value: always, or only when the value is new.
    void Set(const std::vector<P>& points, const P& p, uint64_t h, int32_t position, bool overwrite) {
      if ((used_ + 1) * 2 > slots_.size()) Grow();
      Slot& s = slots_[Locate(points, p, h)];
      if (s.position < 0) {
        s.tag = static_cast<uint32_t>(h);
        ++used_;
      } else if (!overwrite) {
        return;
      }
      s.position = position;
    }
    // Removes p's value when position is the one stored for it.
    void Erase(const std::vector<P>& points, const P& p, uint64_t h, int32_t position) {
      if (slots_.empty()) return;
      size_t i = Locate(points, p, h);
      if (slots_[i].position != position) return;
      // Later slots of the probe run move up unless their home lies
      // (cyclically) after the freed slot, so no search stops early.
      const size_t mask = slots_.size() - 1;
      for (size_t j = (i + 1) & mask; slots_[j].position >= 0; j = (j + 1) & mask) {
        const size_t home = slots_[j].tag & mask;
        const bool stays = i <= j ? i < home && home <= j : i < home || home <= j;
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
      }
      slots_[i] = Slot{};
      --used_;
    }
    void Clear() {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      used_ = 0;
    }

   private:
    struct Slot {
      int32_t position = -1;
      uint32_t tag = 0;  // low bits of the value's hash: tables stay below 2^32 slots
    };
    size_t Locate(const std::vector<P>& points, const P& p, uint64_t h) const {
      const size_t mask = slots_.size() - 1;
      const uint32_t tag = static_cast<uint32_t>(h);
      size_t i = h & mask;
      while (slots_[i].position >= 0 && (slots_[i].tag != tag || !(points[slots_[i].position] == p)))
        i = (i + 1) & mask;
      return i;
    }
    void Grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
      const size_t mask = slots_.size() - 1;
      for (const Slot& s : old) {
        if (s.position < 0) continue;
        size_t i = s.tag & mask;
        while (slots_[i].position >= 0) i = (i + 1) & mask;
        slots_[i] = s;
      }
    }
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };

  // Once the first window_ entries are all in (firsts_ is complete), a bit
  // per hash class of their values: a clear bit spares the search of
  // firsts_, which the later entries of a long list rarely meet again.
  static constexpr int kFilterBits = 17;
  bool MayBeAmongFirsts(uint64_t h) const {
    if (firstsFilter_.empty()) return true;
    const uint64_t bit = h >> (64 - kFilterBits);
    return (firstsFilter_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  void BuildFirstsFilter() const {
    firstsFilter_.assign((size_t{1} << kFilterBits) / 64, 0);
    for (size_t i = 0; i < window_; ++i) {
      const P& p = points_[i];
      if (!(p == p)) continue;
      const uint64_t bit = point_search_detail::Hash(p) >> (64 - kFilterBits);
      firstsFilter_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
  }

  int FindHashed(const P& p, uint64_t h, uint32_t limit) const {
    const uint64_t n = points_.size();
    if (n == 0) return -1;
    if (limit > window_) Rebuild(limit >= (1u << 30) ? kWholeList : std::max<size_t>(limit, 2 * window_));
    if (firstsFilter_.empty() && window_ != kWholeList && n >= window_) BuildFirstsFilter();
    const int32_t first = MayBeAmongFirsts(h) ? firsts_.Find(points_, p, h) : -1;
    int32_t last = lasts_.Find(points_, p, h);
    if (last >= 0 && n - 1 - static_cast<uint64_t>(last) >= window_) last = -1;  // slid out of the window
    const uint64_t f = static_cast<uint64_t>(first), l = static_cast<uint64_t>(last);
    const bool front = first >= 0 && 2 * f < n && f < limit;
    const bool back = last >= 0 && 2 * l >= n && n - 1 - l < limit;
    if (front && back) return 2 * f < 2 * (n - 1 - l) + 1 ? first : last;
    return front ? first : back ? last : -1;
  }

  int AppendHashed(const P& p, uint64_t h) {
    const int32_t index = static_cast<int32_t>(points_.size());
    points_.push_back(p);
    if (static_cast<size_t>(index) < window_) firsts_.Set(points_, p, h, index, false);
    lasts_.Set(points_, p, h, index, true);
    Slide();
    return index;
  }

  // After an append the entry window_ places back leaves the window of the
  // last entries: its value leaves the last-position table unless it came
  // again since. The table holds at most the window's values and the one
  // just appended.
  void Slide() const {
    const size_t n = points_.size();
    if (window_ == kWholeList || n <= window_) return;
    const size_t leaving = n - 1 - window_;
    const P& p = points_[leaving];
    if (p == p) lasts_.Erase(points_, p, point_search_detail::Hash(p), static_cast<int32_t>(leaving));
  }

  void RefillLasts() const {
    lasts_.Clear();
    const size_t n = points_.size();
    for (size_t i = n > window_ ? n - window_ : 0; i < n; ++i) {
      const P& p = points_[i];
      if (p == p) lasts_.Set(points_, p, point_search_detail::Hash(p), static_cast<int32_t>(i), true);
    }
  }

  void Rebuild(size_t window) const {
    window_ = window;
    firsts_.Clear();
    firstsFilter_.clear();
    const size_t n = std::min(points_.size(), window_);
    for (size_t i = 0; i < n; ++i) {
      const P& p = points_[i];
      if (p == p) firsts_.Set(points_, p, point_search_detail::Hash(p), static_cast<int32_t>(i), false);
    }
    RefillLasts();
  }

  std::vector<P> points_;
  mutable Table firsts_;  // values among the first window_ entries: first position
  mutable std::vector<uint64_t> firstsFilter_;  // empty until firsts_ is complete
  mutable Table lasts_;   // values among the last window_ entries: last position
  mutable size_t window_ = kDefaultWindow;
};
