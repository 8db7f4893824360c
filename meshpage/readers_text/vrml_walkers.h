// VRML tree walkers: the shapes of a VRML block tree (brace_tree.h) as parts.
//
//   GonsA parts = VRML2_Walk(tree.Root());
//
// VRML 2 shapes are the nodes whose type word is "Shape". VRML 1 shapes are
// "Separator" or "Group" blocks that hold geometry ("Coordinate3" or
// "IndexedFaceSet": per-shape walk) or a "Material" (merging walk) directly:
// as a block's body, when the body's own text after its last nested block is
// blank, or as one of the blocks right inside it.
//
//   VRML2_Walk   one part per Shape with something to draw, in pre-order;
//                the inside of a Shape is not searched for further shapes
//   VRML2_Merge  the Shapes that are children of one node become one part,
//                placed after the parts found below the node's other children
//   VRML1_Walk   one part per separator or group with geometry and something
//                to draw; what lies inside it is read with it, not on its own
//   VRML1_Merge  the separators or groups with a material that are children
//                of one node become one part, as in VRML2_Merge
//
// Merging: the first shape with faces gives the part its geometry, name,
// colour and texture; later shapes add their geometry (AppendGons; faces
// whose corners name no vertex, in a part without vertices, stay before
// them). A merged part without vertices is dropped, unless it has faces with
// corners (that name no vertex: the conversion says that it leaves them out).
//
// A PROTO's declaration (vrml_protos.h) is no scene content: the VRML 2
// walks pass it by. An instance of a PROTO declared in the file is walked
// into by the fields its body draws (the others are passed by), and said by
// the PROTO's name when its body would draw.
//
// With a VrmlDropped, the shape reader counts what it leaves out of each
// shape, and the walkers what they pass outside the shapes: the shapes the
// USEs stand for (vrml_defs.h: in the heads of the nodes they pass, a
// shape's own head, and the text after the root's last block), Inline
// (VRML 1: WWWInline) nodes, and in VRML 1 the nodes of geometry kinds
// (VRML 1 geometry stands anywhere; in VRML 2 only in a Shape). Last, the
// transforms that would change the shapes drawn (vrml_transforms.h).
//
// The walks descend one call per tree level; the tree is at most
// 2 x kMaxBlockDepth + 1 levels deep. Each level with ten children or more
// shows an "Import WRL ..." ("Import WRL 1 ..." when merging VRML 1) meter.
#pragma once
#include "meshpage/model/gons.h"
#include "meshpage/readers_text/brace_tree.h"
#include "meshpage/readers_text/vrml_shape.h"

// normalsRedone: the shapes are read without normals (VRML2_Shape).
GonsA VRML2_Walk(BlockNode node, VrmlDropped* dropped = nullptr, bool normalsRedone = false);
GonsA VRML2_Merge(BlockNode node, VrmlDropped* dropped = nullptr, bool normalsRedone = false);
GonsA VRML1_Walk(BlockNode node, VrmlDropped* dropped = nullptr, bool normalsRedone = false);
GonsA VRML1_Merge(BlockNode node, VrmlDropped* dropped = nullptr, bool normalsRedone = false);
