// The OBJ reader's plain reading paths, kept to check the block reading
// against: a model read from a path, the material library found from the
// OBJ lines and read from its file, the face corner and polyline tokens read
// from lists of texts, one part built from whole value lists. Tests, fuzz
// targets and benchmarks use them; the program reads through OBJ_ToGonsA.
//
//   GonsA model = ReadObjFile(path, {}, 4096);             // OBJ_ToGonsA in small blocks
//   std::vector<GonsMtl> mtl = ReadMTL(ReadTextLines(path), path);
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// OBJ_ToGonsA on the file at path (no archives around it) with the text read
// in blocks of lines of about blockBytes bytes.
GonsA ReadObjFile(const Text& path, const ReadOptions& options, size_t blockBytes);

// The material library that the OBJ lines name with "mtllib" (or the OBJ
// file itself), read from its file.
std::vector<GonsMtl> ReadMTL(const TextList& objLines, const Text& objPath);

// One (vertex, normal, texture coordinate) triple per "v/vt/vn" token, 1-based
// as in the file, 0 for a missing index.
std::vector<Vec3i> ParseFaceCorners(const TextList& tokens);
// One pair per two tokens (an odd last token is dropped).
std::vector<Vec2i> ParseLinePairs(const TextList& tokens);

// One part from the collected lists: the values its faces and polylines use,
// its name (group, else object), computed normals when the file has none,
// merged values (Pack).
Gons BuildGons(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
               const std::vector<Vec2d>& texCoords, const FaceList& faces, const PolylineList& lines,
               const Text& objectName, const Text& groupName);
