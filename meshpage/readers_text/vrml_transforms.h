// The transform nodes of a VRML tree (brace_tree.h) that would change a
// shape the reader draws, counted as left out: the reader applies none.
//
//   VRML2_Walk(tree.Root(), &dropped);          // notes where the shapes drawn stand
//   CountVrmlTransforms(tree.Root(), true, dropped.read, dropped.nodes);
//
// VRML 2 and classic X3D: a "Transform" places what its block holds. It
// counts when its translation, rotation or scale changes what it places
// (TransformChanges: an identity changes nothing) and a shape drawn (with
// faces: IsShapeDrawn; points alone are not) stands in its block.
//
// VRML 1: "Transform" (translation, rotation, scaleFactor), "Translation",
// "Rotation", "Scale" (scaleFactor) and "MatrixTransform" (matrix) place
// what follows them up to the end of the separator around them
// ("Separator", "TransformSeparator" or "WWWAnchor"; the end of the file
// outside any). One counts when its values change what it places and a
// shape drawn follows it there: its face set read follows the transform.
//
// A field is read from the node's own text: the first of the heads at its
// block's level ("translation 1 0 0 children", then the body's text after
// its last block) where the field's name stands as a word. A USE of a
// transform is not followed. One pass over the tree, one call per level
// (at most 2 x kMaxBlockDepth + 1), and a binary search among the shapes
// read per transform that changes something.
#pragma once
#include <span>

#include "meshpage/io/left_out_nodes.h"
#include "meshpage/readers_text/brace_tree.h"

// read: VrmlDropped::read of the walk over the same tree, in the order read
// (text order).
void CountVrmlTransforms(BlockNode root, bool vrml2, std::span<const char* const> read, LeftOutNodes& leftOut);
