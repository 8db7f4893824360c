// X3D files in their XML encoding, read into a GonsA.
//
//   GonsA model = X3D_FileToGonsA(context);   // no parts when nothing was read
//
// Every "Shape" element below "Scene", at any depth and in document order,
// becomes one part, unless it is no scene content (x3d_protos.h: it stands
// in a PROTO's declaration, in a field of an instance that its body does not
// draw, or in an HAnimHumanoid's list of its joints, segments, sites or
// viewpoints) or has nothing to draw (no faces, polylines or
// points: a shape without "Coordinate", or whose first "Coordinate" comes by
// USE, since its indices are for another node's points): the first
// "Coordinate", "Normal", "TextureCoordinate", "Material", "ImageTexture",
// "IndexedFaceSet" and "IndexedLineSet" anywhere below the shape give its
// vertices, normals (one per face), texture coordinates, colour, texture,
// faces and polylines; a face set without texCoordIndex takes its texture
// coordinates by its coordIndex. A url of several entries gives, from a file, the
// first of them found beside it that is an image, else its first entry
// (texture_urls.h); without a file, its first entry. The scene graph around
// the shapes (transforms, groups, "USE", lights, views) has no effect; the
// file entry says what that leaves out of the shapes, transforms that would
// move them included (X3D_LeftOut, LeftOutNodes::Tell). The model is turned
// a quarter turn about X and scaled from metres to millimetres; a part
// without normals gets them at a 30 degree crease angle.
//
// Number lists are split at commas, blanks, tabs, CRs and LFs, the colour
// too. A "Material" without "diffuseColor" gives the format's default 0.8
// gray, unless it takes it from a PROTO's field by IS: no colour then. Indices are not checked here: Pack deals with those outside the lists.
//
// The file entry reads the big lists (points, indices) where they lie in the
// file's text, in blocks on several threads, and with options.normalsRedone
// leaves out what the conversion makes afresh: a part with faces and
// vertices gets no normals, neither the file's nor computed ones.
#pragma once
#include <cstdint>
#include <string_view>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// diffuseColor 0.8 0.8 0.8, the colour of a "Material" that names none.
inline constexpr int32_t kX3dDefaultDiffuse = 0xCCCCCC;

// The tree of the source's text; an empty model unless its root is "X3D".
// The model is named after the path, its textures chosen among their urls'
// entries and resolved beside the file.
GonsA X3D_FileToGonsA(const ReadContext& context);
// The model of an X3D text (unnamed, textures as written: a url's first
// entry), its values of
// viewBytes bytes and more read where they lie in the text; with leftOut,
// what it leaves out too (X3D_LeftOut).
GonsA X3D_TextToGonsA(std::string_view text, const ReadOptions& options = {}, size_t viewBytes = size_t{1} << 16,
                      LeftOutNodes* leftOut = nullptr);
// What the reader leaves out below the root's "Scene" (nothing unless the
// root is "X3D"). Per shape: the kind of its geometry (the first element
// below it of a geometry kind, kX3dGeometry, or a "ProtoInstance" with
// containerField "geometry", counted by its name) when it is neither an
// "IndexedFaceSet" nor an "IndexedLineSet"; else the shape when it or that
// element names its node by USE; else its first "Coordinate" when that does
// ("Coordinate by USE"); else a "CoordinateDouble" where the shape has no
// "Coordinate"; and of a shape drawn, its first "Material", or an
// "Appearance" before it, when that names its node by USE ("Material by
// USE", "Appearance by USE"), its first "ImageTexture" and its first
// "TextureCoordinate", or another texture or texture coordinate node before
// them (kTextureNodes, kTextureCoordinateNodes), when that names its node by
// USE ("ImageTexture by USE", "TextureCoordinate by USE"), and its first
// "Color" or "ColorRGBA", which is not read. Outside the shapes: every
// instance of a PROTO declared in the file whose body draws, by the PROTO's
// name (X3dProtos), every "Inline", and every other element by USE, as the shapes of
// the last element of its DEF name that ended before it (the shapes below
// that have geometry or are by USE, those its own USEs stand for, and an
// instance's those of its PROTO's body); and
// every "Transform" (not by USE) whose translation, rotation or scale
// changes what it places (TransformChanges) and below which a shape drawn
// stands (IsShapeDrawn: faces or polylines; a part of points alone is kept,
// but places nothing said). What is no scene content (X3dProtos) counts
// nothing, but the DEFs in what is not drawn stay known.
LeftOutNodes X3D_LeftOut(const Xml_E& root);
// The parts of every shape of the scene content below the root's "Scene",
// turned and scaled; an empty model unless the root is "X3D".
GonsA X3D_ToGonsA(const Xml_E& root);
// One shape's part; a shape without "Coordinate", or whose first one is by
// USE, gives a part with nothing but the default colour.
Gons X3D_Shape(const Xml_E& shape);
// Appends the parts of the element (when it is a shape) and of every shape
// below it, those with something to draw, declarations or not.
void X3D_FindShapes(GonsA& model, const Xml_E& element);
