// Exact-match point search over point lists.
//
// FindPoint compares from both ends of a list towards the middle: entry 0,
// entry n-1, entry 1, entry n-2, ..., at most the first and the last `limit`
// entries, and returns the first exactly equal entry met (-0.0 equals 0.0,
// NaN equals nothing). It is linear; it stays as the reference for PointIndex.
//
// PointIndex owns a growing point list and answers the same searches through
// a hash of each distinct value's first and last position:
//
//   PointIndex<Vec3d> index;
//   index.Reserve(expected);
//   int i = index.FindOrAppend(p, 10000);   // same result as FindOrAppendPoint
//   std::vector<Vec3d> points = index.Release();
//
// Why first and last suffice: entry k is visited at step k from the front
// when 2k < n and k < limit, else at step n-1-k from the back when
// n-1-k < limit. Among equal entries the earliest front visit is the smallest
// position and the earliest back visit is the largest one.
#pragma once
#include <bit>
#include <cstdint>
#include <vector>

#include "meshpage/model/vectors.h"

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

int FindPoint(const std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit);
int FindPoint(const std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit);
// FindPoint, and when nothing is found p is appended and its index returned.
int FindOrAppendPoint(std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit);
int FindOrAppendPoint(std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit);

// For each entry, the position of the first entry equal to it (its own
// position when it is the first); -1 for entries with a NaN component, which
// equal nothing. One hashed pass over the list.
std::vector<int32_t> FirstEqual(const std::vector<Vec3d>& list);
std::vector<int32_t> FirstEqual(const std::vector<Vec2d>& list);

namespace point_search_detail {

// -0.0 and 0.0 compare equal, so both hash as 0.0.
inline uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v + 0.0); }
inline uint64_t Mix(uint64_t h, uint64_t b) {
  h = (h ^ b) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}
// Round values have all-zero low mantissa bits: the finalizer spreads the
// high bits into the low bits that pick the slot.
inline uint64_t Finish(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}
inline uint64_t Hash(const Vec3d& p) {
  return Finish(Mix(Mix(Mix(0x243F6A8885A308D3ull, Bits(p.x)), Bits(p.y)), Bits(p.z)));
}
inline uint64_t Hash(const Vec2d& p) { return Finish(Mix(Mix(0x243F6A8885A308D3ull, Bits(p.u)), Bits(p.v))); }

}  // namespace point_search_detail

template <class P>
class PointIndex {
 public:
  PointIndex() = default;
  // Takes over an existing list and indexes its entries.
  explicit PointIndex(std::vector<P> points) {
    std::vector<P> all = std::move(points);
    Reserve(all.size());
    for (const P& p : all) Append(p);
  }

  // Room for count points; the table itself grows with the distinct values.
  void Reserve(size_t count) { points_.reserve(count); }

  // Same result as FindPoint(Points(), p, limit).
  int Find(const P& p, uint32_t limit = kNoLimit) const {
    if (slots_.empty() || !(p == p)) return -1;
    const Slot& s = slots_[Locate(p, point_search_detail::Hash(p))];
    if (s.first < 0) return -1;
    uint64_t n = points_.size();
    uint64_t first = static_cast<uint64_t>(s.first), last = static_cast<uint64_t>(s.last);
    bool front = 2 * first < n && first < limit;
    bool back = 2 * last >= n && n - 1 - last < limit;
    if (front && back) return 2 * first < 2 * (n - 1 - last) + 1 ? s.first : s.last;
    return front ? s.first : back ? s.last : -1;
  }

  // Hints that p will be looked up soon: Prefetch starts loading its slot,
  // PrefetchMatch (a little later) the entry that slot names.
  void Prefetch(const P& p) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[point_search_detail::Hash(p) & (slots_.size() - 1)]);
  }
  void PrefetchMatch(const P& p) const {
    if (slots_.empty()) return;
    uint64_t h = point_search_detail::Hash(p);
    const Slot& s = slots_[h & (slots_.size() - 1)];
    if (s.first >= 0 && s.hash == static_cast<uint32_t>(h)) __builtin_prefetch(&points_[s.first]);
  }

  // Same result and list as FindOrAppendPoint(list, p, limit).
  int FindOrAppend(const P& p, uint32_t limit = kNoLimit) {
    int found = Find(p, limit);
    return found >= 0 ? found : Append(p);
  }

  // Appends p without a search; returns its index.
  int Append(const P& p) {
    int index = static_cast<int>(points_.size());
    points_.push_back(p);
    if (!(p == p)) return index;  // never found again
    if ((used_ + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
    uint64_t h = point_search_detail::Hash(p);
    Slot& s = slots_[Locate(p, h)];
    if (s.first < 0) {
      s.first = index;
      s.hash = static_cast<uint32_t>(h);
      ++used_;
    }
    s.last = index;
    return index;
  }

  const std::vector<P>& Points() const { return points_; }
  size_t Size() const { return points_.size(); }
  // Hands the list over; the index is empty afterwards.
  std::vector<P> Release() {
    std::vector<P> out = std::move(points_);
    points_.clear();
    slots_.clear();
    used_ = 0;
    return out;
  }

 private:
  struct Slot {
    int32_t first = -1, last = -1;
    uint32_t hash = 0;  // low bits of the value's hash: tables stay below 2^32 slots
  };

  // The slot holding p's value (hash h), or the empty slot where it belongs.
  size_t Locate(const P& p, uint64_t h) const {
    size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    const uint32_t tag = static_cast<uint32_t>(h);
    while (slots_[i].first >= 0 && (slots_[i].hash != tag || !(points_[slots_[i].first] == p))) i = (i + 1) & mask;
    return i;
  }

  void Rehash(size_t wanted) {
    size_t size = 16;
    while (size < wanted) size *= 2;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    const size_t mask = size - 1;
    for (const Slot& s : old) {
      if (s.first < 0) continue;
      size_t i = s.hash & mask;
      while (slots_[i].first >= 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<P> points_;
  std::vector<Slot> slots_;  // linear probing, power-of-two size, at most half full
  size_t used_ = 0;
};
