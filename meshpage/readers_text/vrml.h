// VRML reader: VRML 1.0, VRML 2.0 (VRML97) and classic-encoding X3D files
// (".wrl", ".x3dv") into a GonsA.
//
//   GonsA model = WRL_ToGonsA(context);   // no parts when nothing was read
//
// The header line decides the version: "utf8" in it ("#VRML V2.0 utf8",
// "#X3D V3.3 utf8") reads the file as VRML 2, any other header as VRML 1.
// The header is the first line beginning with "#VRML" or "#X3D" of the
// comments that open the file (so also one after a comment); without one
// the nodes decide: the first node of the file that only one version has
// (a Shape, Appearance or Coordinate; a Separator, Coordinate3 or Cube...)
// gives its version, VRML 1 when there is none.
// Three producers are known by a signature anywhere in the text:
//   none                        quarter turn about x, scale 1000, a part per shape
//   "Cobblewright", "VELKARN"   coordinates kept, sibling shapes merged
//   "K.Tessaron" alone          coordinates kept, a part per shape
// The comments ("#" outside strings) are cut, the rest becomes a block tree
// (openers "{[", brace_tree.h), a walker collects the parts (vrml_walkers.h,
// vrml_shape.h), and the model is turned (pi/2 about x) and then scaled as
// the rules say, named after the path, and its texture names resolved beside
// it (ResolveTexturePaths; of a list of alternatives, the first entry found
// beside it that is an image, texture_urls.h).
//
// Only coordinates, texture coordinates, faces, one colour, one texture and
// a name per part are read: normals, colour nodes, transforms, lights and
// viewpoints are not, nor what a PROTO's declaration holds (vrml_protos.h).
// Geometry of other kinds (Box, Text, IndexedLineSet, a PROTO's instance),
// face sets it cannot read, Inline nodes, the shapes that come by USE (a
// shape or group named again, a shape whose geometry is named) and the
// coordinates that do (a face set's: it gives nothing), the colour nodes
// and the materials, textures and texture coordinates by USE of shapes
// drawn, where the walk looks for shapes, and the transforms that would move, turn or scale a shape drawn
// (vrml_transforms.h) give one line with
// their counts (LeftOutNodes::Tell: once per conversion, or the reason a
// file the user chose gave no model). Blocks nested too deep (the file is
// read up to there) and dropped texture indices give one line in the debug
// dump.
// A vertex index outside its list names no vertex (kNoVertex): the conversion
// leaves the face out and says so.
#pragma once
#include <string_view>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_text/brace_tree.h"
#include "meshpage/readers_text/vrml_shape.h"

// How a file is read, from its decoded text. Without a header (header
// false), vrml2 is for the nodes to decide (NodesShowVrml2).
struct VrmlRules {
  bool vrml2 = false;
  bool turn = true;
  double scale = 1000.0;
  bool merge = false;
  bool header = true;
};
VrmlRules GetVrmlRules(std::string_view text);
// The first node of the tree, in the order of the text, that only one
// version has is a VRML 2 (or classic X3D) node; false for a VRML 1 node or
// none.
bool NodesShowVrml2(BlockNode root);

// What the reader leaves out, counted with the table of the version the
// rules read (X3D's for VRML 2 and classic X3D).
LeftOutNodes VrmlLeftOut(const VrmlRules& rules);

// The parts of a VRML tree by the walker the rules pick.
GonsA WalkVrmlTree(BlockNode root, const VrmlRules& rules, VrmlDropped* dropped = nullptr,
                   bool normalsRedone = false);

// The reader on the source reader selection hands it; with the context's
// normalsRedone the parts get no normals.
GonsA WRL_ToGonsA(const ReadContext& context);
