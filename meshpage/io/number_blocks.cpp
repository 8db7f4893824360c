/*
 * Reads long number lists in parallel. CutBlocks cuts the text into blocks that end at separators.
 * A first ParallelFor counts each block's tokens, and a prefix sum turns the counts into each
 * block's first token number. A second ParallelFor then parses every token straight into its slot
 * of the output. Each public function picks the item width and a put function that stores one
 * token; a text holding a quote goes to the one-piece list parsers instead.
 */
#include "meshpage/io/number_blocks.h"

#include <algorithm>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/parallel_blocks.h"

namespace {

// The text cut at the first separator at or after every blockBytes: no
// token is split.
std::vector<std::string_view> CutBlocks(std::string_view text, const CharSet& separators, size_t blockBytes) {
  std::vector<std::string_view> blocks;
  // A block size of 0 would never advance, so it is treated as 1.
  blockBytes = std::max<size_t>(blockBytes, 1);
  for (size_t begin = 0; begin < text.size();) {
    size_t end = begin + blockBytes;
    // Worked: "12,345,6" with blockBytes 2 and separator ',' cuts into "12", ",345" and ",6": each
    // cut is moved on to the next separator, so a separator at the cut starts the next block and
    // ForEachRun skips it there.
    if (end >= text.size()) {
      end = text.size();
    } else {
      while (end < text.size() && !separators.Has(text[end])) ++end;
    }
    blocks.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return blocks;
}

// Calls token(view) for each run of bytes that are no separators, as
// NextToken cuts a text without quotes; stops when token returns false.
template <class Token>
void ForEachRun(std::string_view block, const CharSet& separators, Token token) {
  const size_t n = block.size();
  for (size_t i = 0;;) {
    while (i < n && separators.Has(block[i])) ++i;
    if (i >= n) return;
    const size_t from = i;
    while (i < n && !separators.Has(block[i])) ++i;
    // Returning false is how ReadInBlocks stops a block at the tokens past the last whole group.
    if (!token(block.substr(from, i - from))) return;
  }
}

bool HasQuote(std::string_view text) {
  return text.find('"') != std::string_view::npos || text.find('\'') != std::string_view::npos;
}

// The numbers of the text in groups of width tokens, one item per group;
// put(list, token number, token) stores one. Runs on several threads: the
// blocks' tokens are counted, then read into their places.
template <class Item, class Put>
std::vector<Item> ReadInBlocks(std::string_view text, const CharSet& separators, size_t blockBytes, size_t width,
                               Put put) {
  const std::vector<std::string_view> blocks = CutBlocks(text, separators, blockBytes);
  // start[b + 1] receives block b's count, so after the prefix sum start[b] is the number of block
  // b's first token and start.back() is the total; each block's thread writes only its own slot
  // here.
  std::vector<size_t> start(blocks.size() + 1, 0);
  ParallelFor(blocks.size(), 1, [&](size_t b, size_t) {
    size_t tokens = 0;
    ForEachRun(blocks[b], separators, [&tokens](std::string_view) { return ++tokens, true; });
    start[b + 1] = tokens;
  });
  for (size_t b = 0; b < blocks.size(); ++b) start[b + 1] += start[b];
  // Worked: 7 tokens in groups of 3 give 2 items and used = 6, so the 7th token is never parsed.
  std::vector<Item> out = ListTouchedOnAllCores<Item>(start.back() / width);
  const size_t used = out.size() * width;  // a rest of fewer than width tokens is left out
  ParallelFor(blocks.size(), 1, [&](size_t b, size_t) {
    // Blocks write disjoint token ranges; a group that spans two blocks gets its components from
    // both, each block writing different ones.
    size_t k = start[b];
    ForEachRun(blocks[b], separators, [&](std::string_view token) {
      if (k >= used) return false;
      put(out, k++, token);
      return true;
    });
  });
  return out;
}

}  // namespace

std::vector<Vec3d> ParseVec3dBlocks(std::string_view text, std::string_view separators, size_t blockBytes) {
  return ParseVec3dBlocks(text, separators, DecimalForms::kDigits, blockBytes);
}

std::vector<Vec3d> ParseVec3dBlocks(std::string_view text, std::string_view separators, DecimalForms forms,
                                    size_t blockBytes) {
  // A quote can join tokens across separators, so such a text is read whole by the list parser.
  if (HasQuote(text)) return ParseVec3dList(text, separators, forms);
  const auto put = [forms](std::vector<Vec3d>& out, size_t k, std::string_view t) {
    // k / 3 picks the point and k % 3 the coordinate: token 7 sets y of point 2.
    Vec3d& v = out[k / 3];
    const double d = ReadDecimal(t, forms);
    switch (k % 3) {
      case 0: v.x = d; break;
      case 1: v.y = d; break;
      default: v.z = d; break;
    }
  };
  return ReadInBlocks<Vec3d>(text, CharSet(separators), blockBytes, 3, put);
}

std::vector<Vec2d> ParseVec2dBlocks(std::string_view text, std::string_view separators, size_t blockBytes) {
  return ParseVec2dStrideBlocks(text, separators, 2, blockBytes);
}

std::vector<Vec2d> ParseVec2dStrideBlocks(std::string_view text, std::string_view separators, size_t stride,
                                          size_t blockBytes) {
  // A stride below 2 could not hold both u and v.
  if (stride < 2) return {};
  if (HasQuote(text)) {
    const std::vector<double> d = ParseDoubleList(text, separators);
    std::vector<Vec2d> out;
    out.reserve(d.size() / stride);
    // The loop runs while a whole group is left, so i never passes d.size(): with stride 3 and 7
    // numbers, points come from numbers 0–1 and 3–4, and the last number is dropped.
    for (size_t i = 0; d.size() - i >= stride; i += stride) out.push_back(Vec2d{d[i], d[i + 1]});
    return out;
  }
  const auto put = [stride](std::vector<Vec2d>& out, size_t k, std::string_view t) {
    // Components 2 and up of each group are passed over without being parsed.
    const size_t component = k % stride;
    if (component < 2) (component == 0 ? out[k / stride].u : out[k / stride].v) = ReadDouble(t);
  };
  return ReadInBlocks<Vec2d>(text, CharSet(separators), blockBytes, stride, put);
}

std::vector<int32_t> ParseIntBlocks(std::string_view text, std::string_view separators, size_t blockBytes) {
  if (HasQuote(text)) return ParseIntList(text, separators);
  // Width 1: every token is one item.
  const auto put = [](std::vector<int32_t>& out, size_t k, std::string_view t) { out[k] = ReadInt32(t); };
  return ReadInBlocks<int32_t>(text, CharSet(separators), blockBytes, 1, put);
}
