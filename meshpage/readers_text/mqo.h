// Metasequoia text documents (".mqo") read into a GonsA.
//
//   GonsA model = MQO_ToGonsA(context);   // no parts when nothing was read
//
// The document is cut into chunks with the brace-block tree (opener "{"); a
// chunk is known by its keyword, the first token of the last line before its
// "{" ("Material 2 {", "Object \"body\" {", "vertex 8 {", "face 6 {"), so a
// name or another chunk that merely contains the word ("vertexattr") is not
// taken for it. The "Material" chunks give the material list, one material
// per line: a name, then fields written key(value), of which "col" (red,
// green, blue, alpha from 0 to 1) and "tex" (a quoted file name) are read.
// Each "Object" chunk gives one part per material its faces use, named
// object_material, and last a part "Undefined" (colour 0x00FFFF) for faces
// without a known material. A face line is a corner count and the fields
// "V" (vertex indices), "M" (material index) and "UV" (two numbers per
// corner); its corners go in reverse order, each with a texture coordinate of
// its own (u, 1 - v). A corner index that names no vertex of the object (at
// that point of the file) is kNoVertex: the conversion leaves the face out and
// says so. Material parts get normals at 30 degrees; the model is turned a
// quarter turn about X and named after the path, and its textures are found
// beside the model (each name looked up once). A "Material", "vertex" or
// "face" chunk that holds fewer entries than its count says is said once per
// file with how many of how many were read (the count is not otherwise used).
//
// An object's "mirror" (above 0: the file stores one half, Metasequoia draws
// it mirrored) is not applied: the half stored is drawn. Each object so
// mirrored that gives a part is counted and said once per file
// (TellLeftOut):
//
//   meshpage: left out (mirrored halves are not drawn): 1 object mirrored: <path>
//
// Each part holds the object's vertices that its faces use, in order of first
// use, not a copy of them all: many materials over a large object cost no
// more than one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_text/brace_tree.h"
#include "meshpage/readers_text/index_face.h"

// The colour of the part of faces without a known material.
constexpr int32_t kMqoUndefinedColor = 0x00FFFF;

// What the reader leaves out of a file: the objects whose mirrored half is
// not drawn (those that give a part).
struct MqoLeftOut {
  uint64_t mirrored = 0;
  // "left out (mirrored halves are not drawn): 2 objects mirrored"; empty
  // when none.
  Text Line() const;
};

// The reader on the source reader selection hands it; with the context's
// normalsRedone the parts get no normals. What is left out is said.
GonsA MQO_ToGonsA(const ReadContext& context);
// The reader over decoded text (its lines are cut as a text file's are); the
// path names the model. With leftOut, what is left out is counted there (and
// not said).
GonsA MQO_TextToGonsA(std::string_view text, const Text& path, const ReadOptions& options = {},
                      MqoLeftOut* leftOut = nullptr);

// The keyword of a chunk: the first token of the last line of its label head
// that holds a token; empty when none does.
std::string_view MQO_ChunkKeyword(std::string_view head);
// The materials of every "Material" chunk of the root, in file order; each
// chunk's count against the lines it holds goes to `counts` when given.
std::vector<GonsMtl> MQO_Materials(const BlockNode& root, DeclaredCounts* counts = nullptr);
// The parts of one "Object" chunk (its label node), before the model's turn.
// Material parts get normals unless normalsRedone. The counts of its "vertex"
// and "face" chunks against what they hold go to `counts` when given.
GonsA MQO_Object(const BlockNode& label, const std::vector<GonsMtl>& materials, bool normalsRedone = false,
                 DeclaredCounts* counts = nullptr);
// An object's "mirror" value (of its label node): the number of its last
// line "mirror <n>" outside its chunks; 0 without one.
int32_t MQO_Mirror(const BlockNode& label);
// One face line without its corner count: "V(0 1 2) M(0) UV(0 0 1 0 1 1)".
IndexFace MQO_Face(std::string_view text);
// red + 256 green + 65536 blue + 16777216 alpha from "col" values, each times
// 255 truncated to its low 8 bits; -1 with fewer than four values.
int32_t MQO_Color(std::string_view values);
