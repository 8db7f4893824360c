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
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/fuzz_folder.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_text/ply.h"
#include "meshpage/readers_text/ply_data.h"
#include "tests/support/ply_reference.h"

namespace {

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool Same(const PlyData& a, const PlyData& b) {
  return SameBits(a.positions, b.positions) && SameBits(a.normals, b.normals) && a.colors == b.colors &&
         a.indices == b.indices && a.indexEnds == b.indexEnds && SameBits(a.texcoords, b.texcoords) &&
         a.texcoordEnds == b.texcoordEnds && a.texnumbers == b.texnumbers && a.faceLines == b.faceLines &&
         a.cutShort == b.cutShort;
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
        if (!Same(PLY_ReadData(text, header, true, 5), testsupport::PLY_ReadDataInOrder(text, header, true))) std::abort();
        return PLY_TextToGonsA(text, path, ReadOptions{.normalsRedone = normalsRedone});
      },
      fuzz::Vertices::kInPartOrNone, fuzz::Vertices::kInPartOrNone);
}
