// libFuzzer target for the VRML reader's road from bytes to parts: decoding,
// the version and producer rules, comment cutting, the block tree (also with
// the four openers the MQO reader uses), all four walkers with the shape
// reader (with and without its normals), turn and scale. Any bytes give parts
// or none, never a crash, a hang or a face corner outside its part's lists
// (but for a vertex index that names none: kNoVertex). Both VRML 2 walks
// count the same geometry and transforms left out.
// The number lists read in small blocks are the lists read in one piece.
// Run with scripts/fuzz.sh vrml.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/reader_fuzz_checks.h"
#include "lib/text/encoding.h"
#include "meshpage/io/number_blocks.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_text/brace_tree.h"
#include "meshpage/readers_text/vrml.h"
#include "meshpage/readers_text/vrml_walkers.h"

namespace {

void CheckCorners(const GonsA& model) {
  fuzz::CheckDrawing(model);
  fuzz::CheckCorners(model, fuzz::Vertices::kInPartOrNone);
}

template <class P>
bool SameBits(const std::vector<P>& a, const std::vector<P>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(P)) == 0);
}

void CheckNumberLists(std::string_view text, size_t blockBytes) {
  if (!SameBits(ParseVec3dBlocks(text, kCommaSeparators, blockBytes), ParseVec3dList(text, kCommaSeparators)))
    std::abort();
  if (!SameBits(ParseVec2dBlocks(text, kBlankSeparators, blockBytes), ParseVec2dList(text, kBlankSeparators)))
    std::abort();
  if (ParseIntBlocks(text, kCommaSeparators, blockBytes) != ParseIntList(text, kCommaSeparators)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetWorkerThreads(2);  // the block checks run on a helper thread too, without a pool per core
  const Text text = DecodeText(Bytes(data, data + size));
  const VrmlRules rules = GetVrmlRules(text);
  BlockTree tree(CutComments(text, "#"), "{[");
  const BlockNode root = tree.Root();
  const bool normalsRedone = size % 2 == 1;
  Text leftOut[4];
  int k = 0;
  for (GonsA (*walk)(BlockNode, VrmlDropped*, bool) : {VRML2_Walk, VRML2_Merge, VRML1_Walk, VRML1_Merge}) {
    VrmlRules version = rules;
    version.vrml2 = k < 2;
    VrmlDropped dropped{.nodes = VrmlLeftOut(version)};
    GonsA model = walk(root, &dropped, normalsRedone);
    leftOut[k++] = dropped.nodes.Line();
    CheckCorners(model);
    if (rules.turn) model = RotateGonsA(std::move(model), Vec3d(std::numbers::pi / 2, 0, 0));
    model = ScaleGonsA(std::move(model), Vec3d(rules.scale, rules.scale, rules.scale));
    CheckCorners(model);
  }
  // Both VRML 2 walks read the same shapes.
  if (leftOut[0] != leftOut[1]) std::abort();
  CheckNumberLists(text, 1 + size % 13);
  // The same text cut with the openers of the MQO reader, searched.
  tree.Parse(std::string_view(text), "{[(<");
  for (const char* word : {"Object", "vertex", "V", "UV"}) {
    const BlockNode found = tree.Root().Find(word);
    if (!found.IsEmpty() && !found.IsNode(word)) std::abort();
    for (BlockNode child : found.Children()) (void)child.TypeWord();
  }
  return 0;
}
