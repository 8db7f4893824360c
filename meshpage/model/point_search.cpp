#include "meshpage/model/point_search.h"

#include "meshpage/model/parallel_blocks.h"

namespace {

// An open-addressing table of the first positions of the values met, sized
// once: at most 4/5 full when all entries differ.
template <class P>
class FirstTable {
 public:
  explicit FirstTable(size_t entries) {
    size_t size = 16;
    while (size < entries + entries / 4) size *= 2;
    slots_.assign(size, Slot{-1, 0});
    mask_ = size - 1;
  }
  void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  // The position of the first entry equal to list[i], given its hash; i
  // itself when none came before. Entries go in in list order.
  int32_t FirstOf(std::span<const P> list, size_t i, uint64_t hash) {
    const P& p = list[i];
    const uint32_t tag = static_cast<uint32_t>(hash);
    size_t s = hash & mask_;
    while (slots_[s].index >= 0 && (slots_[s].tag != tag || !(list[slots_[s].index] == p))) s = (s + 1) & mask_;
    if (slots_[s].index < 0) slots_[s] = Slot{static_cast<int32_t>(i), tag};
    return slots_[s].index;
  }

 private:
  struct Slot {
    int32_t index;
    uint32_t tag;  // low bits of the hash
  };
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

template <class P>
std::vector<int32_t> FirstEqualHashed(std::span<const P> list) {
  using point_search_detail::Hash;
  const size_t n = list.size();
  std::vector<int32_t> out(n);
  FirstTable<P> table(n);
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
      table.Prefetch(ahead);
    }
    out[i] = list[i] == list[i] ? table.FirstOf(list, i, h) : -1;
  }
  return out;
}

// Long lists, on several threads: the entries are dealt into shards by the
// top bits of their hash (equal entries always meet in one shard, in list
// order), and each shard is searched on its own as above. The answer is the
// one pass's answer, whatever the number of threads.
constexpr size_t kShardedFrom = size_t{1} << 16;
constexpr int kShardBits = 6;
constexpr size_t kShards = size_t{1} << kShardBits;
constexpr size_t kDealBlock = size_t{1} << 15;

template <class P>
size_t ShardOf(const P& p) {
  return static_cast<size_t>(point_search_detail::Hash(p) >> (64 - kShardBits));
}

template <class P>
std::vector<int32_t> FirstEqualSharded(std::span<const P> list) {
  using point_search_detail::Hash;
  const size_t n = list.size();
  const size_t blocks = (n + kDealBlock - 1) / kDealBlock;
  // Entries per block and shard; then where each block's share of a shard starts.
  std::vector<uint32_t> at(blocks * kShards, 0);
  ParallelFor(n, kDealBlock, [&](size_t begin, size_t end) {
    uint32_t* count = &at[begin / kDealBlock * kShards];
    for (size_t i = begin; i < end; ++i) ++count[ShardOf(list[i])];
  });
  std::vector<uint32_t> shardStart(kShards + 1);
  uint32_t position = 0;
  for (size_t s = 0; s < kShards; ++s) {
    shardStart[s] = position;
    for (size_t b = 0; b < blocks; ++b) {
      const uint32_t count = at[b * kShards + s];
      at[b * kShards + s] = position;
      position += count;
    }
  }
  shardStart[kShards] = position;
  std::vector<uint32_t> order(n);
  ParallelFor(n, kDealBlock, [&](size_t begin, size_t end) {
    uint32_t* next = &at[begin / kDealBlock * kShards];
    for (size_t i = begin; i < end; ++i) order[next[ShardOf(list[i])]++] = static_cast<uint32_t>(i);
  });

  std::vector<int32_t> out(n);
  ParallelFor(kShards, 1, [&](size_t shard, size_t) {
    const uint32_t first = shardStart[shard], last = shardStart[shard + 1];
    FirstTable<P> table(last - first);
    // A shard's entries lie far apart in the list: the ones a little ahead
    // are loaded while this one is looked up.
    constexpr uint32_t kAhead = 8;
    for (uint32_t k = first; k < last; ++k) {
      if (k + kAhead < last) __builtin_prefetch(&list[order[k + kAhead]]);
      const uint32_t i = order[k];
      out[i] = list[i] == list[i] ? table.FirstOf(list, i, Hash(list[i])) : -1;
    }
  });
  return out;
}

template <class P>
std::vector<int32_t> FirstEqualOf(std::span<const P> list) {
  return list.size() < kShardedFrom || WorkerThreads() == 1 ? FirstEqualHashed(list) : FirstEqualSharded(list);
}

}  // namespace

std::vector<int32_t> FirstEqual(std::span<const Vec3d> list) { return FirstEqualOf(list); }
std::vector<int32_t> FirstEqual(std::span<const Vec2d> list) { return FirstEqualOf(list); }
