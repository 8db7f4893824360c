#include "meshpage/readers_text/number_lists.h"

#include <algorithm>
#include <cstddef>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/parallel_blocks.h"

namespace {

struct NumberBlock {
  size_t begin = 0, end = 0;
  size_t first = 0;  // the list position of its first token
};

// The text cut into blocks that end at a separator (or the text's end), so
// no token is split; empty when the text is to be read in one piece.
std::vector<NumberBlock> CutBlocks(std::string_view text, const CharSet& separators, size_t blockBytes) {
  std::vector<NumberBlock> blocks;
  blockBytes = std::max<size_t>(blockBytes, 1);
  if (text.size() <= blockBytes || text.find_first_of("\"'") != std::string_view::npos) return blocks;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = std::min(begin + blockBytes, text.size());
    while (end < text.size() && !separators.Has(text[end])) ++end;
    blocks.push_back(NumberBlock{begin, end, 0});
    begin = end;
  }
  return blocks;
}

// Runs on several threads: counts the blocks' tokens and gives each block
// its first list position; returns the number of tokens.
size_t PlaceBlocks(std::string_view text, const CharSet& separators, std::vector<NumberBlock>& blocks) {
  std::vector<size_t> counts(blocks.size(), 0);
  ParallelFor(blocks.size(), 1, [&](size_t b, size_t) {
    size_t n = 0;
    bool inToken = false;
    for (size_t i = blocks[b].begin; i < blocks[b].end; ++i) {
      const bool separator = separators.Has(text[i]);
      n += !separator && !inToken;
      inToken = !separator;
    }
    counts[b] = n;
  });
  size_t total = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    blocks[b].first = total;
    total += counts[b];
  }
  return total;
}

// Runs on several threads: prepare(tokens) makes room for the text's tokens
// and gives read, then read(position, token) is called for every token,
// positions counted from 0 in text order. False (nothing read) when the text
// is to be read in one piece.
template <class Prepare>
bool ReadInBlocks(std::string_view text, std::string_view separatorChars, size_t blockBytes, Prepare&& prepare) {
  const CharSet separators(separatorChars);
  std::vector<NumberBlock> blocks = CutBlocks(text, separators, blockBytes);
  if (blocks.empty()) return false;
  auto read = prepare(PlaceBlocks(text, separators, blocks));
  ParallelFor(blocks.size(), 1, [&](size_t b, size_t) {
    std::string_view rest = text.substr(blocks[b].begin, blocks[b].end - blocks[b].begin), token;
    for (size_t k = blocks[b].first; NextToken(rest, separators, token); ++k) read(k, token);
  });
  return true;
}

// Groups of N numbers (a rest ignored), component by component.
template <class P, int N, class Set>
std::vector<P> ParseGroups(std::string_view text, std::string_view separators, size_t blockBytes, Set set,
                           std::vector<P> (*inOnePiece)(std::string_view, std::string_view)) {
  std::vector<P> out;
  const bool read = ReadInBlocks(text, separators, blockBytes, [&](size_t total) {
    out.resize(total / N);
    const size_t used = out.size() * N;
    return [&out, used, set](size_t k, std::string_view token) {
      if (k < used) set(out[k / N], static_cast<int>(k % N), ReadDouble(token));
    };
  });
  if (!read) return inOnePiece(text, separators);
  return out;
}

}  // namespace

std::vector<Vec3d> ParseVec3dListInBlocks(std::string_view text, std::string_view separators, size_t blockBytes) {
  const auto set = [](Vec3d& p, int c, double v) { (c == 0 ? p.x : c == 1 ? p.y : p.z) = v; };
  return ParseGroups<Vec3d, 3>(text, separators, blockBytes, set, ParseVec3dList);
}

std::vector<Vec2d> ParseVec2dListInBlocks(std::string_view text, std::string_view separators, size_t blockBytes) {
  const auto set = [](Vec2d& p, int c, double v) { (c == 0 ? p.u : p.v) = v; };
  return ParseGroups<Vec2d, 2>(text, separators, blockBytes, set, ParseVec2dList);
}

std::vector<int32_t> ParseIntListInBlocks(std::string_view text, std::string_view separators, size_t blockBytes) {
  std::vector<int32_t> out;
  const bool read = ReadInBlocks(text, separators, blockBytes, [&](size_t total) {
    out.resize(total);
    return [&out](size_t k, std::string_view token) { out[k] = ReadInt32(token); };
  });
  if (!read) return ParseIntList(text, separators);
  return out;
}
