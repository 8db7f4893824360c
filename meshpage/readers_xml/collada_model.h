// The COLLADA reader's entry, and the conversion of a read document into a model.
//
//   GonsA model = DAE_FileToGonsA(context);   // no parts when nothing was read
//
// Each instance of the visual scene drawn that names a geometry gives a copy
// of the geometry's parts placed by the instance's transform (its nodes'
// "matrix" elements). What the conversion leaves out of the scene drawn is
// said in one line by kind (DAE_LeftOut, TellLeftOut): the primitives and
// positions not read of the geometries it names, its instances not followed,
// what it and the materials its parts take name in other documents, the
// effects of other profiles than the common one that those materials take,
// and the other transform elements of the nodes around the instances placed
// that change what they place; a refusal gives only what took away what
// would be drawn (DAE_LeftOut::RemovedLine). A part whose
// material symbol the instance binds to a material of the document takes
// that material (with its effect's colour and texture image) and the
// geometry's id as its name; any other part keeps its own material (the
// symbol as name, the default colour). An image id that such a material's
// effect names but that names no image of the document is said once per
// conversion ("texture image not in the file: <id>: <path>"), and the part is
// drawn in its colour. The model is then turned a quarter
// turn about X unless the document's up axis is other than Y, and scaled
// from the document's unit to millimetres.
//
// The conversion writes the matrix of every placement that is not the
// identity and a summary of the document to the error stream, and dumps
// every placed part before and after such a placement and the finished model
// (DumpQMO); after kDaeMaxPlacementDumps such placements one line says that
// the rest are neither printed nor dumped. Geometries are found by id through
// an index, so work grows with the instances, not with instances x
// geometries. A document whose instances would build a model many times
// larger than its own geometries (a crafted file instancing a mesh millions
// of times) gives no model and one line in the debug dump.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/model/vectors.h"
#include "meshpage/readers_xml/collada_document.h"

// The document of the source's text converted; named after the path, with
// its textures resolved beside the file.
GonsA DAE_FileToGonsA(const ReadContext& context);
// What the conversion leaves out of the scene drawn, each element once
// however many instances place it: the primitives not read of the
// geometries its instances name (by the kinds of
// DAE_UnreadPrimitives::kKinds) and their positions not read (by stride),
// its instances not followed (DAE_UnfollowedInstances::kKinds), its
// references to other documents and those of the materials its parts take
// (each material once), the effects not read that those materials take (by
// profile, each effect once), and the transform elements not applied that
// would change its model (DAE_UnappliedTransforms::kKinds).
struct DAE_LeftOut {
  // The strides said each, the smallest first; those of the others together.
  static constexpr size_t kMaxStrides = 8;
  std::array<uint64_t, std::size(DAE_UnreadPrimitives::kKinds)> primitives{};
  std::map<int32_t, uint64_t> positionStrides;  // geometries whose positions are not read, by stride
  std::array<uint64_t, std::size(DAE_UnfollowedInstances::kKinds)> instances{};
  DAE_Elsewhere elsewhere;
  // Effects not read, by DAE_UnreadEffect::profile.
  std::array<uint64_t, DAE_UnreadEffect::kOther + 1> profiles{};
  std::array<uint64_t, std::size(DAE_UnappliedTransforms::kKinds)> transforms{};
  // "left out (only polylist and triangles are read, only positions of
  // stride 3 are read, instance_node and instance_controller are not
  // followed, other documents are not read, only profile_COMMON effects are
  // read, node transforms other than matrix are not applied): 1
  // instance_geometry of other.dae, 1 instance_node, 2 lines, 1 positions
  // source of stride 2, 1 profile_CG effect, 1 translate", the reasons of
  // the kinds counted only, the counts in alphabetical order of their kinds
  // (the positions' by stride); empty when nothing counted.
  Text Line() const;
  // The same of only what takes away what would be drawn: without the
  // transforms, the effects and the materials and effects of other
  // documents, which change where or in what colour it is drawn.
  Text RemovedLine() const;

 private:
  Text LineOf(bool removedOnly) const;
};

// The document's model (unnamed). A document the caller gives up lends its
// geometries' lists to the model instead of having them copied. With
// leftOut, what the model leaves out is counted there (nothing when the
// instances would build beyond the budget). With imagesNotFound, the image
// ids that the materials of the parts placed name but that name no image of
// the document go there, each once, in the order first placed: those parts
// are drawn in their colour.
GonsA to_GonsA(DAE_Document doc, DAE_LeftOut* leftOut = nullptr, TextList* imagesNotFound = nullptr);
// One material per document material, in order: its id as name, its
// effect's colour (0xFF4080C0 without effect) and image file
// (DAE_ImageFilePath) as texture. With imagesNotFound, one entry per
// material: the image id its effect names when that names no image of the
// document (the material has no texture), else empty.
std::vector<GonsMtl> DAE_MakeMaterials(const DAE_Document& doc, std::vector<Text>* imagesNotFound = nullptr);
// What is said, once per conversion, of an image id that a placed part's
// effect names but that names no image: this, the id, ": " and the model path.
inline constexpr const char* kDaeImageNotInFile = "texture image not in the file: ";
// Each point (x, y, z, 1) times the matrix's first three rows; nothing is divided.
std::vector<Vec3d> TransformPoints(const std::vector<Vec3d>& points, const Matrix4d& matrix);
// The matrix's four rows, one line each ("\r\n"), numbers tab-separated.
Text MatrixToText(const Matrix4d& matrix);
std::vector<Vec4d> MatrixRows(const Matrix4d& matrix);

// Corners, vertices, normals and texture coordinates of the parts: the
// measure of the conversion's budget.
size_t ModelValues(const GonsA& model);
// The most values the conversion builds for a document whose geometries hold
// that many: 16 times as many, and at least kDaeMinValueBudget.
size_t DaeValueBudget(size_t documentValues);
inline constexpr size_t kDaeMinValueBudget = size_t{1} << 25;
// The most placements that move a part whose matrix is printed and whose
// part is dumped, per conversion.
inline constexpr size_t kDaeMaxPlacementDumps = 1000;
