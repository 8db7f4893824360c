// The OBJ reader with its material library: the input is cut at the first
// "#MTL#" into the model ("model.obj") and its library ("model.mtl"), which
// the model names with "mtllib model.mtl" (or finds in itself).
//
// The model is also read in small blocks of lines on two threads, which must
// give the model of the reading in one block, and read as the conversion reads
// it (left unpacked, without normals), which must give the same box and, once
// packed and given normals, the same model. The model and library written
// again with their line ends mixed read to the same model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/same_parts.h"
#include "fuzz/support/coordinate_checks.h"
#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/line_ends.h"
#include "lib/text/encoding.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_text/obj.h"
#include "meshpage/readers_text/obj_blocks.h"
#include "tests/support/meshpage/obj_reference.h"
#include "tests/support/read_file.h"

namespace {

void ExpectSame(const GonsA& a, const GonsA& b) {
  if (a.name != b.name || !fuzzsupport::SameModel(a, b)) std::abort();
}

GonsA Read(const std::string& path, bool lean, size_t blockBytes) {
  return ReadObjFile(path, ReadOptions{.normalsRedone = lean}, blockBytes);
}

GonsA Convert(GonsA model) { return CalcPackedNormals(PackAll(std::move(model)), 30); }

// The bytes are their own decoded text (so that the text rewritten is the file's).
bool DecodedAsTheyAre(std::string_view bytes) {
  const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  return DecodeText(Bytes(begin, begin + bytes.size())) == bytes;
}

// The model and library with their line ends mixed read to the model. Only
// for texts that decoding leaves as they are, and short enough that the head
// the reader looks for its markers in holds them whole however their line
// ends are written.
void CheckMixedLineEnds(std::string_view model, std::string_view library, std::string_view choices,
                        const GonsA& plain) {
  if (model.size() >= 8192 || !DecodedAsTheyAre(model) || !DecodedAsTheyAre(library)) return;
  const std::string mixed = fuzzsupport::MixLineEnds(model, choices);
  const std::string mixedLibrary = fuzzsupport::MixLineEnds(library, choices);
  if (!DecodedAsTheyAre(mixed) || !DecodedAsTheyAre(mixedLibrary)) return;
  fuzzsupport::FuzzFolder& folder = fuzzsupport::Folder();
  const std::string path = folder.Fresh("model.obj", mixed);
  folder.Write("model.mtl", mixedLibrary);
  fuzzsupport::Check(fuzzsupport::SameModel(testsupport::ReadFile(OBJ_ToGonsA, path), plain),
                     "an OBJ and its library with their line ends mixed read the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzFolder& folder = fuzzsupport::Folder();
  const auto [model, library] = fuzzsupport::SplitAt(fuzzsupport::AsText(data, size), "#MTL#");
  const std::string path = folder.Fresh("model.obj", model);
  folder.Write("model.mtl", library);
  const GonsA plain = testsupport::ReadFile(OBJ_ToGonsA, path);
  for (const Gons& part : plain)
    if (!HasDrawing(part)) std::abort();  // a part with nothing to draw is never kept
  ReadMTL(ReadTextLines(path), path);

  SetWorkerThreads(2);
  const size_t blockBytes = 1 + (size > 0 ? data[0] % 32 : 0);
  ExpectSame(Read(path, false, blockBytes), plain);
  const GonsA lean = Read(path, true, SIZE_MAX);
  ExpectSame(Read(path, true, blockBytes), lean);
  const Box3d a = GetBox(plain), b = GetBox(lean);
  if (std::memcmp(&a.min, &b.min, sizeof(Vec3d)) != 0 || std::memcmp(&a.max, &b.max, sizeof(Vec3d)) != 0) std::abort();
  ExpectSame(Convert(lean), Convert(plain));

  // A vertex field that holds no number reads as NaN, whatever else the line
  // holds: the text with such fields written as 7 gives the same vertex list
  // (as the lines give it, before the model is turned), but where it is NaN.
  const auto vertices = [blockBytes](std::string_view text) {
    obj::BlockReading reading;
    obj::ReadBlocks(text, obj::CutBlocks(text, blockBytes), reading);
    return std::move(reading.lists.vertices);
  };
  const std::vector<Vec3d> read = vertices(model), seven = vertices(fuzzsupport::WordsAsSeven(model, "v"));
  bool same = read.size() == seven.size();
  for (size_t k = 0; same && k < read.size(); ++k) same = fuzzsupport::SameButSeven(read[k], seven[k]);
  fuzzsupport::Check(same, "an OBJ vertex field that holds no number reads as NaN");
  CheckMixedLineEnds(model, library, fuzzsupport::AsText(data, size), plain);
  return 0;
}
