// The Wavefront OBJ reader with its MTL material library.
//
// Reads the statements "o", "g", "v", "vn", "vt", "f", "l" and "usemtl" of the
// OBJ text, "mtllib" to find the library, and "newmtl", "Kd" and "map_Kd" of
// the library (which, when missing, is looked for in the OBJ file itself).
// Every run of faces and polylines between two part breaks (object, group or
// material change) becomes one part with its material; parts without normals
// in the file get normals with a 30 degree crease angle; the model is named
// after the path and turned a quarter turn about X unless the file head
// carries a producer marker. The ".qmo" files of the OBJ writer read back
// through the same code.
//
//   GonsA model = OBJ_ToGonsA(path);   // empty model for a missing file
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

GonsA OBJ_ToGonsA(const Text& path);
// The same on reader selection's read-once source.
GonsA OBJ_ToGonsA(ModelSource& source);
// With options.normalsRedone the parts are left unpacked and without
// normals (unless a part's faces keep no vertex): the caller's PackAll,
// CalcNormals and PackAll then end with the same model, and the model's box
// is the same as without the option.
GonsA OBJ_ToGonsA(ModelSource& source, const ReadOptions& options);
// The same with the text read in blocks of lines of about blockBytes bytes
// (several threads read the blocks; every size gives the same model).
GonsA OBJ_ToGonsA(ModelSource& source, const ReadOptions& options, size_t blockBytes);

// The material library that the OBJ lines name (or the OBJ file itself).
std::vector<GonsMtl> ReadMTL(const TextList& objLines, const Text& objPath);

// One (vertex, normal, texture coordinate) triple per "v/vt/vn" token, 1-based
// as in the file, 0 for a missing index.
std::vector<Vec3i> ParseFaceCorners(const TextList& tokens);
Vec3i ParseFaceCorner(std::string_view token);
// One pair per two tokens (an odd last token is dropped).
std::vector<Vec2i> ParseLinePairs(const TextList& tokens);

// One part from the collected lists: the values its faces and polylines use,
// its name (group, else object), computed normals when the file has none,
// merged values (Pack).
Gons BuildGons(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
               const std::vector<Vec2d>& texCoords, const FaceList& faces, const PolylineList& lines,
               const Text& objectName, const Text& groupName);

// One of 16 colours: 128 per channel, 255 where bit 3 and the channel's bit are set.
int32_t PaletteColor16(int32_t index);
