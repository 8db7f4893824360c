// ASCII PLY models read into a GonsA.
//
//   GonsA model = PLY_ToGonsA(context);   // no parts when nothing was read
//
// The header declares elements, each with a count and its properties in
// order; "comment TextureFile name" lines name textures (the name is the rest
// of the line, blanks at its ends trimmed). The data lines that
// hold a token (blank lines do not count) belong to the elements in declared
// order, as many to each as its count says: the "vertex" lines give positions,
// normals and colours, the "face" lines vertex index lists, per-corner
// texture coordinates ("texcoord") and a texture number ("texnumber"); the
// lines of any other element are passed over. Each line is read property by
// property as declared (a list is its count and that many values), so unknown
// properties of any type are skipped in place. Colours in integer types keep
// their low 8 bits; in float types they run from 0 to 1 and become bytes by
// times 255, truncated.
//
// Faces become parts in file order: a new part begins where the colour (of
// the face's first vertex) or the texture number changes; a face that names
// no vertex goes on in the part of the faces before it. Within a part,
// equal positions, normals and texture coordinates are shared. An index
// outside the vertices gives a corner that names no vertex (kNoVertex), and
// a face line whose list count is more than the values on it (or negative)
// gives a face of one such corner: the conversion leaves those faces out and
// says so. A face's texture is the one its texture number names; without a
// "texnumber" property (the common writers give one only to models of
// several textures), a face with texture coordinates has the first texture
// the header names, and one without has none. A part with a texture has no
// colour; parts without normals get them at 30 degrees. The model is not
// turned.
// What the file holds that is not read is said in one line (TellLeftOut):
// the entries of elements other than the vertex and face elements (a
// "tristrips" element with the strips of its lists, an "edge" element) and
// faces that give a colour of their own; the model is the same without them.
//   meshpage: left out (only vertex and face elements are read, face colours
//   are not read): 1 tristrips element of 2 strips, 3 edge elements, 12 face
//   colours: <path>
// A file that draws nothing else gives it as why no model was read.
// The header's counts only divide the lines: nothing is allocated by them,
// and they are said as written when the file holds fewer.
// The data lines are read on several threads (see ply_data.h); the parts
// are then made in file order on the calling thread.
#pragma once
#include <string_view>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_text/ply_lines.h"

// The reader on the source reader selection hands it. With the context's
// options.normalsRedone the parts get no normals (neither the file's nor
// computed ones): the caller makes them afresh.
GonsA PLY_ToGonsA(const ReadContext& context);
// The reader over decoded text; the path names the model and finds its
// textures. With leftOut, the line of what is left out goes there (empty
// when nothing is); with removed, the line of what took faces or lines away
// (the elements not read; face colours take nothing away).
GonsA PLY_TextToGonsA(std::string_view text, const Text& path, const ReadOptions& options = {},
                      Text* leftOut = nullptr, Text* removed = nullptr);
