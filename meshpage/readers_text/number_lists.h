// Long lists of numbers in a text (a VRML point or index field, an MQO vertex
// chunk) read on several threads, with the lists ParseVec3dList,
// ParseVec2dList and ParseIntList give.
//
//   part.vertices = ParseVec3dListInBlocks(ListText(coordinates, "point"), kCommaSeparators);
//
// The text is cut at separators into blocks of a fixed size, whatever the
// number of threads; each block's tokens are counted, then read into their
// places in the list, so a list is the same to the bit on one core as on
// many. The list's size comes from the tokens present, never from a count
// in the file. A text holding a quote (a quoted token may run over
// separators) is read in one piece, as the plain helpers read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "meshpage/model/vectors.h"

// Texts up to blockBytes are read in one piece; the blocks are this size or
// a little larger (up to the next separator). Tests and fuzzing give small
// blocks to short texts.
inline constexpr size_t kNumberBlockBytes = size_t{1} << 18;

std::vector<Vec3d> ParseVec3dListInBlocks(std::string_view text, std::string_view separators,
                                          size_t blockBytes = kNumberBlockBytes);
std::vector<Vec2d> ParseVec2dListInBlocks(std::string_view text, std::string_view separators,
                                          size_t blockBytes = kNumberBlockBytes);
std::vector<int32_t> ParseIntListInBlocks(std::string_view text, std::string_view separators,
                                          size_t blockBytes = kNumberBlockBytes);
