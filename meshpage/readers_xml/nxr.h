// NXR files, a simple XML mesh format, read into a GonsA.
//
//   GonsA model = NXR_ToGonsA(context);   // no parts when nothing was read
//
// The root "nxr" holds "geometry" elements (at any depth); each with
// something to draw (faces or points: one with "coords") becomes one part
// named by its "name" attribute, from the first "coords", "normals",
// "texcoords" and "indices" below it, whose texts are numbers separated by
// blanks, tabs, CRs and LFs. Indices count from 1, three to a triangle, and
// each names the vertex, the normal and the texture coordinate of that number
// (0 names none). The format has no materials: parts keep the default colour.
// The model is turned a quarter turn about X, not scaled; a part without
// normals gets them at a 30 degree crease angle.
#pragma once
#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// The tree of the source's text; an empty model without name unless its root
// is "nxr", else the model named after the path.
GonsA NXR_ToGonsA(const ReadContext& context);
// The parts of every geometry below the root, turned; an empty model unless
// the root is "nxr".
GonsA NXR_TreeToGonsA(const Xml_E& root);
// One geometry's part; an element not named "geometry", or one without
// "coords", gives a part with nothing but the default colour.
Gons NXR_Geometry(const Xml_E& geometry);
// Appends the parts of the element (when it is a geometry) and of every
// geometry below it, those with something to draw.
void NXR_FindGeometry(GonsA& model, const Xml_E& element);
