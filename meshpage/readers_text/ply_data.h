// The data lines of an ASCII PLY text: the vertex element's values and the
// face element's lists, read in file order.
//
//   const PlyHeader header = PLY_ReadHeader(text);
//   const PlyData data = PLY_ReadData(text, header, true);
//
// The lines that hold a token (blank lines do not count) belong to the
// elements in declared order, as many to each as its count says; lines past
// the last element are passed over, and so are the lines of other elements
// (only counted). PLY_ReadData cuts the text after the
// header into blocks of about blockBytes bytes at line starts and reads them
// on several threads; the blocks depend only on the text, so the result is
// the same on any number of threads. Lines are cut as LineCursor cuts them
// (CutLineBlocks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "meshpage/model/vectors.h"
#include "meshpage/readers_text/ply_lines.h"

struct PlyData {
  // One entry per vertex line read. Without normal (colour) properties, or
  // when normals were not asked for, normals (colors) is empty: all are
  // (0, 0, 0) (0xFFFFFFFF).
  std::vector<Vec3d> positions;
  std::vector<Vec3d> normals;
  std::vector<uint32_t> colors;
  // One entry per face line (one whose list is longer than its line has one
  // index, -1: see PLY_ReadFaceInto): face f's indices are
  // indices[indexEnds[f - 1] .. indexEnds[f]) (from 0 for the first face),
  // its texture coordinates likewise. Without a texcoord (texnumber)
  // property texcoordEnds (texnumbers) is empty.
  std::vector<int32_t> indices;
  std::vector<size_t> indexEnds;
  std::vector<Vec2d> texcoords;
  std::vector<size_t> texcoordEnds;
  std::vector<int32_t> texnumbers;
  // Face lines read, and those of them cut short (lists longer than the line).
  size_t faceLines = 0;
  size_t cutShort = 0;
  // What is there and not read, for the conversion to say: the face lines
  // that give a colour of their own, and, in file order, the data lines of
  // each element passed over (any but the vertex and face elements read),
  // with the strips in a "tristrips" element's lists (PLY_CountStrips).
  struct Passed {
    size_t element = 0;  // its place in the header
    uint64_t entries = 0, strips = 0;
    bool operator==(const Passed&) const = default;
  };
  size_t faceColors = 0;
  std::vector<Passed> passed;

  size_t FaceCount() const { return indexEnds.size(); }
  size_t IndexBegin(size_t f) const { return f == 0 ? 0 : indexEnds[f - 1]; }
  size_t TexcoordBegin(size_t f) const { return f == 0 || texcoordEnds.empty() ? 0 : texcoordEnds[f - 1]; }
  size_t TexcoordEnd(size_t f) const { return texcoordEnds.empty() ? 0 : texcoordEnds[f]; }
  int32_t Texnumber(size_t f) const { return texnumbers.empty() ? -1 : texnumbers[f]; }
  Vec3d Normal(size_t v) const { return normals.empty() ? Vec3d(0, 0, 0) : normals[v]; }
  uint32_t Color(size_t v) const { return colors.empty() ? 0xFFFFFFFF : colors[v]; }
};

inline constexpr size_t kPlyBlockBytes = size_t{1} << 18;

// normals: false leaves the vertices' normals out (they are not read).
PlyData PLY_ReadData(std::string_view text, const PlyHeader& header, bool normals,
                     size_t blockBytes = kPlyBlockBytes);
