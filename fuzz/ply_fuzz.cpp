// libFuzzer target for the PLY reader: any bytes, decoded as a model file's
// text is, go through the header, the elements' data lines, the parts and
// the conversion's merging and normals. Nothing may crash, hang or allocate
// by a declared count; every corner names a vertex of its part or none
// (kNoVertex: an index outside the vertices, a line cut short), and a normal
// and texture coordinate of its part or none. The data lines read
// in blocks of a few bytes on two threads must be what the line-by-line
// reading gives, bit for bit; odd-sized inputs are read as the conversion
// reads them (without normals).
//
// Run with scripts/fuzz.sh ply.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/same_parts.h"
#include "fuzz/support/coordinate_checks.h"
#include "fuzz/support/fuzz_folder.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_text/ply.h"
#include "meshpage/readers_text/ply_data.h"
#include "tests/support/ply_reference.h"

namespace {

using fuzzsupport::SameBits;

bool Same(const PlyData& a, const PlyData& b) {
  return SameBits(a.positions, b.positions) && SameBits(a.normals, b.normals) && a.colors == b.colors &&
         a.indices == b.indices && a.indexEnds == b.indexEnds && SameBits(a.texcoords, b.texcoords) &&
         a.texcoordEnds == b.texcoordEnds && a.texnumbers == b.texnumbers && a.faceLines == b.faceLines &&
         a.cutShort == b.cutShort && a.faceColors == b.faceColors && a.passed == b.passed;
}

// A vertex field of x, y or z that holds no number reads as NaN: each vertex
// line read again with such fields written as 7 gives 7 there, the rest the
// same. Lines of elements with lists, and lines with quotes, are passed over.
bool WordsReadAsNaN(std::string_view text, const PlyHeader& header, const PlyData& data) {
  const size_t element = PLY_FindElement(header, "vertex");
  if (element >= header.elements.size()) return true;
  DeclaredCount lines;
  for (size_t e = 0; e < element; ++e) lines += header.elements[e].count;
  const uint64_t begin = lines.value;
  const std::vector<PlyColumn> columns = PLY_VertexColumns(header.elements[element]);
  for (const PlyColumn& c : columns)
    if (c.list) return true;
  LineCursor cursor(text);
  std::string_view line;
  for (size_t i = 0; i < header.dataLine && cursor.Next(line); ++i) {
  }
  for (uint64_t k = 0, v = 0; v < data.positions.size() && cursor.Next(line);) {
    if (line.find_first_not_of(kBlankSeparators) == std::string_view::npos) continue;
    if (k++ < begin) continue;
    const size_t vertex = v++;
    if (line.find_first_of("\"'") != std::string_view::npos) continue;
    std::string seven;
    std::string_view rest = line, token;
    for (size_t c = 0; NextToken(rest, kBlankSet, token); ++c) {
      const bool position = c < columns.size() && (columns[c].role == PlyRole::kX || columns[c].role == PlyRole::kY ||
                                                   columns[c].role == PlyRole::kZ);
      seven += position && std::isnan(ReadCoordinate(token)) ? std::string_view("7") : token;
      seven += ' ';
    }
    if (!fuzzsupport::SameButSeven(data.positions[vertex], PLY_ReadVertex(columns, seven).position)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Texture references are looked for in the private folder only.
  static const Text path = Text(fuzzsupport::Folder().Work()) + "/model.ply";
  SetWorkerThreads(2);
  const bool normalsRedone = size % 2 == 1;
  return fuzz::RunTextReader(
      data, size,
      [normalsRedone](std::string_view text) {
        const PlyHeader header = PLY_ReadHeader(text);
        // The binary test reads the header by the same rule.
        if (PLY_IsBinaryHeader(text) && !header.binary) std::abort();
        const PlyData data = PLY_ReadData(text, header, true, 5);
        if (!Same(data, testsupport::PLY_ReadDataInOrder(text, header, true))) std::abort();
        fuzzsupport::Check(WordsReadAsNaN(text, header, data), "a PLY vertex field that holds no number reads as NaN");
        return PLY_TextToGonsA(text, path, ReadOptions{.normalsRedone = normalsRedone});
      },
      fuzz::Vertices::kInPartOrNone, fuzz::Vertices::kInPartOrNone);
}
