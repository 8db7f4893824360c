#include "meshpage/model/point_search.h"

namespace {

template <class P>
int FindLinear(const std::vector<P>& list, const P& p, uint32_t limit) {
  size_t n = list.size();
  for (size_t i = 0; i < n && i < limit; ++i) {
    if (list[i] == p) return static_cast<int>(i);
    size_t j = n - 1 - i;
    if (i >= j) break;
    if (list[j] == p) return static_cast<int>(j);
  }
  return -1;
}

template <class P>
int FindOrAppendLinear(std::vector<P>& list, const P& p, uint32_t limit) {
  int found = FindLinear(list, p, limit);
  if (found >= 0) return found;
  list.push_back(p);
  return static_cast<int>(list.size()) - 1;
}

}  // namespace

int FindPoint(const std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit) { return FindLinear(list, p, limit); }
int FindPoint(const std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit) { return FindLinear(list, p, limit); }
int FindOrAppendPoint(std::vector<Vec3d>& list, const Vec3d& p, uint32_t limit) {
  return FindOrAppendLinear(list, p, limit);
}
int FindOrAppendPoint(std::vector<Vec2d>& list, const Vec2d& p, uint32_t limit) {
  return FindOrAppendLinear(list, p, limit);
}

namespace {

template <class P>
std::vector<int32_t> FirstEqualHashed(const std::vector<P>& list) {
  using point_search_detail::Hash;
  const size_t n = list.size();
  std::vector<int32_t> out(n);
  // Sized once for the whole list: at most 4/5 full when all entries differ.
  size_t size = 16;
  while (size < n + n / 4) size *= 2;
  struct Slot {
    int32_t index;
    uint32_t tag;  // low bits of the hash
  };
  std::vector<Slot> slots(size, Slot{-1, 0});
  const size_t mask = size - 1;
  // The list is read in order, so the slots of entries a little ahead are
  // loaded while this one is looked up.
  constexpr size_t kAhead = 16;
  uint64_t hashes[kAhead];
  for (size_t i = 0; i < n && i < kAhead; ++i) hashes[i] = Hash(list[i]);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t h = hashes[i % kAhead];
    if (i + kAhead < n) {
      const uint64_t ahead = Hash(list[i + kAhead]);
      hashes[i % kAhead] = ahead;
      __builtin_prefetch(&slots[ahead & mask]);
    }
    const P& p = list[i];
    if (!(p == p)) {
      out[i] = -1;
      continue;
    }
    const uint32_t tag = static_cast<uint32_t>(h);
    size_t s = h & mask;
    while (slots[s].index >= 0 && (slots[s].tag != tag || !(list[slots[s].index] == p))) s = (s + 1) & mask;
    if (slots[s].index < 0) slots[s] = Slot{static_cast<int32_t>(i), tag};
    out[i] = slots[s].index;
  }
  return out;
}

}  // namespace

std::vector<int32_t> FirstEqual(const std::vector<Vec3d>& list) { return FirstEqualHashed(list); }
std::vector<int32_t> FirstEqual(const std::vector<Vec2d>& list) { return FirstEqualHashed(list); }
