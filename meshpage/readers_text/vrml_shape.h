// VRML shape reader: one shape of a VRML block tree (brace_tree.h) as one part.
//
//   Gons part = VRML2_Shape(shapeLabel);       // VRML 2.0 and classic X3D "Shape"
//   Gons part = VRML1_Shape(separatorLabel);   // VRML 1.0 "Separator" or "Group"
//
// Every item is looked up anywhere below the node, the first match in
// pre-order (BlockNode::Find), by these names:
//
//   role                      VRML 2              VRML 1
//   coordinates               Coordinate          Coordinate3
//   texture coordinates       TextureCoordinate   TextureCoordinate2
//   texture node / field      ImageTexture url    Texture2 filename
//   texture index list        texCoordIndex       textureCoordIndex
//   points, faces, colour     point, IndexedFaceSet coordIndex, Material diffuseColor
//
// Without coordinates the part stays empty (colour 0xC0C0C0), and so it does
// when they come by USE: a USE in the text before the coordinate node, of
// the "coord" field in VRML 2, of a node DEF'd as a Coordinate3 in VRML 1
// (known with VrmlDropped::defs), since the face set's indices are for that
// node's points. A "Shape" whose label holds "DEF name" is named so. The
// texture is the field's file name, quoted or not; a list of them in
// brackets gives the entry VrmlDropped::urls chooses (texture_urls.h; its
// first entry without one). A VRML 2 face set without texture indices
// takes its texture coordinates by its vertex indices. USE references are
// not followed (a colour by USE stays 0xC0C0C0, a texture or texture
// coordinates by USE give none; "diffuseColor IS c", a PROTO's field, reads
// as no colour), colour nodes ("Color") are not read,
// no transform is applied, and normals in the file are not read. What that
// leaves out of the shape is counted (VrmlDropped::nodes), and where a
// shape drawn stands is kept (VrmlDropped::read).
//
// Indices are checked against the lists: a vertex index outside the vertex
// list names no vertex (kNoVertex: the conversion leaves the face out and
// says so), a texture index outside the texture coordinates reads as none.
// A part with more than twice as many vertices as faces is packed (Pack keeps
// kNoVertex); every part gets normals at 30 degrees unless normalsRedone (the
// caller packs the model and computes its normals afresh).
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "meshpage/io/left_out_nodes.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_text/brace_tree.h"

class TextureUrls;
class VrmlDefs;

// What a read left out: texture indices for the reader's one line in the
// debug dump, geometry for its line to the user.
struct VrmlDropped {
  size_t texIndices = 0;  // texture indices outside the texture coordinates
  // Counted with the table given (VRML 1, or X3D for VRML 2 and classic
  // X3D; none counts no kind). In a VRML 2 shape: the kind of its geometry
  // (the first node below it of a kind of the table, or of another type in
  // its geometry field: a PROTO's instance) when it is not read; else the
  // shape when a "geometry USE" stands below it; else its coordinates when
  // they come by USE ("Coordinate by USE"); else a CoordinateDouble in place
  // of its face set's coordinates. In a VRML 1 shape: every node of a kind
  // not read below it and every WWWInline, the face sets after the one read,
  // the shapes of the nodes the USEs below it name (defs), and, when there
  // is no kind left out and the shape lacks coordinates or faces, its
  // Coordinate3 when that comes by USE, else the shape if a USE of a node
  // without shapes stands below it. A shape drawn also counts the node its
  // colour comes from by USE ("Material by USE", VRML 2 "Appearance by
  // USE"), the nodes its texture and texture coordinates come from by USE
  // (by the type of the node the DEF names: "ImageTexture by USE",
  // "TextureCoordinate by USE"; VRML 1 "Texture2 by USE",
  // "TextureCoordinate2 by USE") and its geometry's "Color" or "ColorRGBA". (The walkers count what
  // lies outside the shapes.)
  LeftOutNodes nodes;
  // The DEFs the USEs name; none when null. The walkers set it while they run.
  const VrmlDefs* defs = nullptr;
  // Where the shapes drawn (IsShapeDrawn: faces; points alone are not) stand
  // in the tree's text, in the order read: a VRML 2 shape's opening bracket,
  // a VRML 1 shape's face set's. The transforms around them are counted from
  // these (vrml_transforms.h).
  std::vector<const char*> read = {};
  // Chooses the texture of a url list, once per list (texture_urls.h); none:
  // a list gives its first entry. The reader's entry sets it.
  TextureUrls* urls = nullptr;
};

Gons VRML2_Shape(BlockNode node, VrmlDropped* dropped = nullptr, bool normalsRedone = false);
Gons VRML1_Shape(BlockNode node, VrmlDropped* dropped = nullptr, bool normalsRedone = false);

// The first file name of a texture field's value: the text between the first
// pair of double (or single) quotes, else the first word; blanks and commas
// before it are skipped, and an unclosed quote runs to the end.
std::string_view FirstFileName(std::string_view value);
