// Long number lists read in fixed blocks of their text on several threads:
// the same lists as ParseVec3dList, ParseVec2dList and ParseIntList give,
// for the million-number lists of X3D, COLLADA, VRML and MQO models.
//
//   part.vertices = ParseVec3dBlocks(pointText, kCommaSeparators);
//
// The text is cut after a separator at fixed byte steps (never inside a
// token), each block's tokens are counted, and then read straight into their
// places in the list; a rest of one or two numbers is ignored. The blocks
// are the same whatever the number of threads, and the list's size comes
// from the tokens present, never from a count in the file. A text holding a
// quote (which can join tokens across separators) is read in one piece.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/parse/numbers.h"
#include "meshpage/model/vectors.h"

// Bytes per block; shorter texts are read in one block on the calling thread.
// Tests and fuzzing give small blocks to short texts.
inline constexpr size_t kNumberBlockBytes = size_t{1} << 18;

std::vector<Vec3d> ParseVec3dBlocks(std::string_view text, std::string_view separators,
                                    size_t blockBytes = kNumberBlockBytes);
// The same in a form of ParseVec3dList's: a list of vertices takes
// DecimalForms::kCoordinate, so that a token that holds no number reads as NaN.
std::vector<Vec3d> ParseVec3dBlocks(std::string_view text, std::string_view separators, DecimalForms forms,
                                    size_t blockBytes = kNumberBlockBytes);
std::vector<Vec2d> ParseVec2dBlocks(std::string_view text, std::string_view separators,
                                    size_t blockBytes = kNumberBlockBytes);
// The first two numbers of each whole group of stride numbers (texture
// coordinates written with three or four components give their S and T); a
// rest shorter than the stride is ignored, so a stride longer than the list
// gives no points, and a stride below 2 none at all.
std::vector<Vec2d> ParseVec2dStrideBlocks(std::string_view text, std::string_view separators, size_t stride,
                                          size_t blockBytes = kNumberBlockBytes);
std::vector<int32_t> ParseIntBlocks(std::string_view text, std::string_view separators,
                                    size_t blockBytes = kNumberBlockBytes);
