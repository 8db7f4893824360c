// The OBJ reader's block reading: the text is cut into blocks of lines and
// every block is read on a thread of its own, into its faces and polylines
// (indices resolved against the whole file), its part breaks and its
// material lines; the values go straight into the lists of the whole file.
// Reading the breaks in file order then makes the parts (obj.cpp).
//
//   obj::BlockReading reading;
//   obj::ReadBlocks(text, obj::CutBlocks(text, 1 << 18), reading);
//   for (const obj::BlockResult& block : reading.results) ... block.breaks ...
#pragma once
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <string>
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

// ---- Continued lines ----

// The lines of a cursor as the OBJ and MTL formats read them: a line whose
// last character is a backslash (a whole character: the second byte of a
// double-byte one is none) goes on in the next one (the backslash read as a
// blank), again while the line taken ends in one; the file's last line goes
// on into nothing (it ends before its backslash). Only lines that went on
// are copied, into a room of the cursor's own that holds until the next
// line; the others are views into the text.
class ContinuedLines {
 public:
  explicit ContinuedLines(LineCursor cursor) : cursor_(cursor) {}
  // The next line; fileLines gets the number of the file's lines it took
  // (more than one exactly when the line is a copy in the cursor's room).
  bool Next(std::string_view& line, size_t& fileLines) {
    if (!cursor_.Next(line)) return false;
    fileLines = 1;
    // Only a line that ends in the byte is looked at again.
    if (!line.empty() && line.back() == '\\') GoOn(line, fileLines);
    return true;
  }
  bool Next(std::string_view& line) {
    size_t fileLines = 0;
    return Next(line, fileLines);
  }

 private:
  // The line and those it goes on in, when it does.
  void GoOn(std::string_view& line, size_t& fileLines);

  LineCursor cursor_;
  std::string joined_;
};

// The text's lines in blocks of about `bytes` bytes as CutLineBlocks cuts
// them, a block joined to the next while its last line may go on: a block
// holds every line it starts whole.
std::vector<LineBlock> CutBlocks(std::string_view text, size_t bytes);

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
  // Copies of what the views above keep of lines that went on.
  std::forward_list<std::string> joined;
};

// The blocks' readings and the value lists of the whole file.
struct BlockReading {
  std::vector<BlockResult> results;  // one per block
  ValueLists lists;
  ValueCounts totals;
};

// Runs on several threads, block by block (as CutBlocks cut them): first
// each block's values are counted, so that every block knows how many stand
// before it (relative indices count back from there), then each block is
// read.
void ReadBlocks(std::string_view text, const std::vector<LineBlock>& blocks, BlockReading& reading);

}  // namespace obj
