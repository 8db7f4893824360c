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
// through the same code. A line (of the OBJ text or the library) that ends in
// a backslash goes on in the next one. A face corner's index that names no
// value of the file (0, or outside the list as the part break sees it) is
// -1: for a vertex kNoVertex, whose face the conversion leaves out.
//
// The reading is split by what each piece holds: obj_blocks reads the text in
// blocks of lines on several threads, obj_parts builds the parts, and
// obj_materials finds and reads the library.
//
//   GonsA model = OBJ_ToGonsA(context);   // empty model for a missing file
#pragma once
#include <cstddef>

#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// The model of the context's source. With the options' normalsRedone the
// parts are left unpacked and without normals (unless a part's faces keep no
// vertex): the caller's PackAll, CalcNormals and PackAll then end with the
// same model, and the model's box is the same as without the option.
GonsA OBJ_ToGonsA(const ReadContext& context);
// The same with the text read in blocks of lines of about blockBytes bytes
// (several threads read the blocks; every size gives the same model).
GonsA OBJ_ToGonsA(const ReadContext& context, size_t blockBytes);
