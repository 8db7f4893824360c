// Long number lists read in fixed blocks of their text on several threads:
// the same lists as ParseVec3dList, ParseVec2dList and ParseIntList give,
// for the million-number attribute and element values of XML models.
//
//   part.vertices = ParseVec3dBlocks(pointText, kCommaSeparators);
//
// The text is cut after a separator at fixed byte steps (never inside a
// token), each block's tokens are counted, and then read straight into their
// places in the list; a rest of one or two numbers is ignored. A text holding
// a quote (which can join tokens across separators) is read in one piece.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "meshpage/model/vectors.h"

// Bytes per block; shorter texts are read in one block on the calling thread.
inline constexpr size_t kNumberBlockBytes = size_t{1} << 18;

std::vector<Vec3d> ParseVec3dBlocks(std::string_view text, std::string_view separators);
std::vector<Vec2d> ParseVec2dBlocks(std::string_view text, std::string_view separators);
std::vector<int32_t> ParseIntBlocks(std::string_view text, std::string_view separators);
