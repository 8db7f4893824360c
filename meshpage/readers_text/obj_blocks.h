// The OBJ reader's block reading: the text is cut into blocks of lines and
// every block is read on a thread of its own, into its faces and polylines
// (indices resolved against the whole file), its part breaks and its
// material lines; the values go straight into the lists of the whole file.
// Reading the breaks in file order then makes the parts (obj.cpp).
//
//   obj::BlockReading reading;
//   obj::ReadBlocks(text, CutLineBlocks(text, 1 << 18), reading);
//   for (const obj::BlockResult& block : reading.results) ... block.breaks ...
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/parse/chars.h"
#include "lib/text/strings.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/vectors.h"
#include "meshpage/readers_text/obj_parts.h"

// One (vertex, normal, texture coordinate) triple for a "v/vt/vn" token,
// 1-based as in the file, 0 for a missing index.
Vec3i ParseFaceCorner(std::string_view token);

namespace obj {

// ---- Line views ----

// The text from character `from` on (0-based); empty when the text is shorter.
inline std::string_view From(std::string_view s, size_t from) {
  return from < s.size() ? s.substr(from) : std::string_view();
}

// ---- Block reading ----

enum class BreakKind { Object, Group, Material };

// A line that may end a part, with what stood before it.
struct BreakLine {
  BreakKind kind;
  std::string_view name;  // object or group name, the material wanted
  size_t line;            // 0-based line number in the file
  size_t faces, lines;    // faces and polylines of its block before it
  ValueCounts counts;     // values of the whole file before it
};

// What one block of lines holds.
struct BlockLines {
  size_t vertices = 0, normals = 0, texCoords = 0, faces = 0, lines = 0;
};

// One block's reading: its faces and polylines (indices already resolved
// against the whole file), its part breaks and its material lines. Its
// values go straight into the global lists.
struct BlockResult {
  BlockLines count;
  ValueCounts before;  // values of the blocks before it
  RunList<CornerIdx> faces;
  RunList<int32_t> lines;
  std::vector<BreakLine> breaks;
  bool hasLibrary = false;
  std::string_view library;                  // the first "mtllib" name
  std::vector<std::string_view> materialLines;  // "newmtl", "Kd", "map_Kd"
};

// The blocks' readings and the value lists of the whole file.
struct BlockReading {
  std::vector<BlockResult> results;  // one per block
  ValueLists lists;
  ValueCounts totals;
};

// Runs on several threads, block by block: first each block's values are
// counted, so that every block knows how many stand before it (relative
// indices count back from there), then each block is read.
void ReadBlocks(std::string_view text, const std::vector<LineBlock>& blocks, BlockReading& reading);

}  // namespace obj
