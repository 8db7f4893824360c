// libFuzzer target for the VRML reader's road from bytes to parts: decoding,
// the version and producer rules, comment cutting, the block tree (also with
// the four openers the MQO reader uses), all four walkers with the shape
// reader (with and without its normals), turn and scale. Any bytes give parts
// or none, never a crash, a hang or a face corner outside its part's lists
// (but for a vertex index that names none: kNoVertex). Both VRML 2 walks
// count the same geometry and transforms left out, and every walk reads the
// same parts whether it counts or not. A VRML 2 shape with "coord USE" in its
// text before its first Coordinate (a plain search of the text) gives
// nothing. The number lists read in small blocks are the lists read in one
// piece; texture url lists split as fuzz/support/texture_url_checks.h says.
// The text with its line ends written mixed reads to the same rules and parts.
// No label is both a PROTO's declaration and an instance, and the version a
// file without a header shows is read from its nodes.
// Run with scripts/fuzz.sh vrml.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/reader_fuzz_checks.h"
#include "fuzz/support/coordinate_checks.h"
#include "fuzz/support/line_ends.h"
#include "fuzz/support/same_parts.h"
#include "fuzz/support/texture_url_checks.h"
#include "lib/text/encoding.h"
#include "meshpage/io/number_blocks.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_text/brace_tree.h"
#include "meshpage/readers_text/vrml.h"
#include "meshpage/readers_text/vrml_protos.h"
#include "meshpage/readers_text/vrml_walkers.h"

namespace {

void CheckCorners(const GonsA& model) {
  fuzz::CheckDrawing(model);
  fuzz::CheckCorners(model, fuzz::Vertices::kInPartOrNone);
}

using fuzzsupport::SameBits;

// "coord" and then "USE", whole words with only blanks and commas between
// (so within one head of the tree), somewhere in the text.
bool NamesCoordByUse(std::string_view text) {
  std::string_view rest = text, word, previous;
  while (NextToken(rest, kCommaSet, word)) {
    if (word == "USE" && previous == "coord") return true;
    previous = word;
  }
  return false;
}

// Every VRML 2 shape the per-shape walk reads (a "Shape" not inside another):
// one whose text names its coordinates by USE before its first Coordinate
// (anywhere in it without one) gives nothing.
void CheckCoordinatesByUse(BlockNode node) {
  if (node.TypeWord() != "Shape") {
    for (BlockNode child : node.Children()) CheckCoordinatesByUse(child);
    return;
  }
  const std::string_view head = node.GetName(), body = node.GetChild(0).GetName();
  const char* from = head.data() + head.size();
  const BlockNode coordinate = node.Find("Coordinate");
  const std::string_view limit = coordinate.TypeWord() == "Coordinate" ? coordinate.GetName() : body;
  const char* to = limit.data() + limit.size();
  if (to <= from || !NamesCoordByUse(std::string_view(from, static_cast<size_t>(to - from)))) return;
  const Gons part = VRML2_Shape(node);
  if (!part.vertices.empty() || !part.faces.empty()) std::abort();
}

void CheckProtoLabels(BlockNode node, const VrmlProtos& protos) {
  for (BlockNode child : node.Children()) {
    if (child.IsLabel()) {
      fuzzsupport::Check(!protos.IsDeclaration(child) || !protos.InstanceOf(child),
                         "a PROTO's declaration is no instance");
      (void)FieldOf(child);
    }
    CheckProtoLabels(child, protos);
  }
}

void CheckNumberLists(std::string_view text, size_t blockBytes) {
  const std::vector<Vec3d> plain = ParseVec3dList(text, kCommaSeparators);
  if (!SameBits(ParseVec3dBlocks(text, kCommaSeparators, blockBytes), plain)) std::abort();
  // As coordinates: the same, but NaN for a token that holds no number (which reads as 0 otherwise).
  const std::vector<Vec3d> points = ParseVec3dList(text, kCommaSeparators, DecimalForms::kCoordinate);
  fuzzsupport::Check(SameBits(ParseVec3dBlocks(text, kCommaSeparators, DecimalForms::kCoordinate, blockBytes), points),
                     "coordinates read in blocks are those read in one piece");
  bool nanForNoNumber = points.size() == plain.size();
  for (size_t i = 0; nanForNoNumber && i < points.size(); ++i) {
    const double a[3] = {points[i].x, points[i].y, points[i].z}, b[3] = {plain[i].x, plain[i].y, plain[i].z};
    for (int k = 0; k < 3; ++k)
      nanForNoNumber = nanForNoNumber && (std::isnan(a[k]) ? b[k] == 0.0 : std::memcmp(&a[k], &b[k], 8) == 0);
  }
  fuzzsupport::Check(nanForNoNumber, "a coordinate is the number its token begins with, else NaN");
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
    fuzzsupport::CheckCoordinatesAreNumbers(text, model, "VRML vertices are the text's numbers or NaN");
    fuzzsupport::CheckSameParts(walk(root, nullptr, normalsRedone), model);
    if (rules.turn) model = RotateGonsA(std::move(model), Vec3d(std::numbers::pi / 2, 0, 0));
    model = ScaleGonsA(std::move(model), Vec3d(rules.scale, rules.scale, rules.scale));
    CheckCorners(model);
  }
  // Both VRML 2 walks read the same shapes.
  if (leftOut[0] != leftOut[1]) std::abort();
  CheckCoordinatesByUse(root);
  CheckProtoLabels(root, VrmlProtos(root));
  (void)NodesShowVrml2(root);
  CheckNumberLists(text, 1 + size % 13);
  fuzzsupport::CheckTextureUrl(text);
  // The text with its line ends mixed: the same rules and parts.
  const Text mixed = fuzzsupport::MixLineEnds(text, fuzzsupport::AsText(data, size));
  const VrmlRules mixedRules = GetVrmlRules(mixed);
  fuzzsupport::Check(mixedRules.vrml2 == rules.vrml2 && mixedRules.turn == rules.turn &&
                         mixedRules.scale == rules.scale && mixedRules.merge == rules.merge,
                     "a VRML text with its line ends mixed has the same rules");
  const BlockTree mixedTree(CutComments(mixed, "#"), "{[");
  for (GonsA (*walk)(BlockNode, VrmlDropped*, bool) : {VRML2_Walk, VRML1_Walk})
    fuzzsupport::Check(fuzzsupport::SameModel(walk(mixedTree.Root(), nullptr, normalsRedone),
                                              walk(root, nullptr, normalsRedone)),
                       "a VRML text with its line ends mixed reads to the same parts");
  // The same text cut with the openers of the MQO reader, searched.
  tree.Parse(std::string_view(text), "{[(<");
  for (const char* word : {"Object", "vertex", "V", "UV"}) {
    const BlockNode found = tree.Root().Find(word);
    if (!found.IsEmpty() && !found.IsNode(word)) std::abort();
    for (BlockNode child : found.Children()) (void)child.TypeWord();
  }
  return 0;
}
